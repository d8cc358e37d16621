/*
 * Saves a small panorama as a BMP and checks the header fields, the pixel order, the zeroed fourth
 * byte and that spare rows are left out. A second case makes writing fail and checks that the
 * failure is returned, that an existing file keeps its content and that the busy flag is clear
 * afterwards. The le helpers rebuild header numbers from the bytes read back.
 */
#include <gtest/gtest.h>

#include "engine/panorama_project.h"
#include "engine/save_panorama.h"
#include "engine/stitcher.h"
#include "output/bmp_writer.h"
#include "tests/test_support.h"

namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    // The top byte is widened first: as an int, a value of 128 or more shifted by 24 would reach
    // the sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

} // namespace

TEST(BmpWriter, PanoramaLayoutNadirRowFirst)
{
    Stitcher stitcher;
    PanoramaProject& project = stitcher.project;
    preparePanorama(stitcher, 16, 12);
    PixelBuffer& panorama = project.panorama;
    // Red carries the row and green the column, so the saved bytes tell where a pixel came from:
    // {200, 24, 12, 0} is row 12, column 24.
    for (int r = 1; r <= 12; ++r)
        for (int c = 1; c <= 24; ++c)
            panorama.at(c, r) = 0xA0000000u | packPixel(r, c, 200);
    panorama.at(1, 13) = 0x12345678; // a spare row: never saved

    ScratchFolder folder;
    const std::string path = folder.file("pano.bmp");
    ASSERT_TRUE(savePanoramaBmp(stitcher, path));
    const std::vector<uint8_t> bytes = readBytes(path);
    ASSERT_EQ(bytes.size(), 54u + 4u * 24u * 12u);

    struct Field { size_t offset; uint32_t value; };
    for (const Field f : {Field{2, 54 + 4 * 24 * 12}, {6, 0}, {10, 54}, {14, 40}, {18, 24}, {22, 12}, {30, 0},
                          {34, 0}, {38, 0}, {42, 0}, {46, 0}, {50, 0}})
        EXPECT_EQ(le32(bytes, f.offset), f.value) << "offset " << f.offset;
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(le16(bytes, 26), 1);
    EXPECT_EQ(le16(bytes, 28), 32);

    // The first pixel is the nadir row's first column: blue, green, red, and
    // 0 for the fourth byte, whatever the buffer held there.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 54, bytes.begin() + 58)), (std::vector<uint8_t>{200, 1, 1, 0}));
    const size_t lastPixel = bytes.size() - 4;
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + lastPixel, bytes.end())), (std::vector<uint8_t>{200, 24, 12, 0}));
    for (size_t at = 54 + 3; at < bytes.size(); at += 4)
        ASSERT_EQ(bytes[at], 0) << "byte " << at;
}

TEST(BmpWriter, FailedWriteReportsAndKeepsTheOldFile)
{
    Stitcher stitcher;
    PanoramaProject& project = stitcher.project;
    preparePanorama(stitcher, 16, 12);
    ScratchFolder folder;
    EXPECT_FALSE(savePanoramaBmp(stitcher, folder.file("no/such/folder/pano.bmp")));

    const std::string path = folder.file("kept.bmp");
    writeBytes(path, {1, 2, 3});
    // Null pixels must be refused before the old file is replaced, or its three bytes would be
    // lost.
    EXPECT_FALSE(writeBmpFile(path, nullptr, 24, 12));
    EXPECT_EQ(readBytes(path), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(project.busyFlag, 0);
}
