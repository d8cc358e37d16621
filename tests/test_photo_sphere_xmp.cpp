/*
 * Checks that a panorama saved through savePanoramaJpeg carries its GPano properties in an XMP
 * packet right after APP0, that the rest of the file is unchanged by it, and that the plain JPEG
 * writers add no packet. savedPanorama fills the project, saves it and returns the file's bytes,
 * which the tests then take apart by segment. gpanoProperties turns the packet into a map that can
 * be compared whole. The last test hands the saved file to exiv2 where that is installed.
 */
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/panorama_project.h"
#include "engine/save_panorama.h"
#include "engine/stitcher.h"
#include "imaging/jpeg_encoder.h"
#include "imaging/jpeg_internals.h"
#include "tests/jpeg_segments.h"
#include "tests/natural_picture.h"
#include "tests/test_support.h"

namespace {

// The GPano properties of a packet, written as elements of one description.
std::map<std::string, std::string> gpanoProperties(const std::string& packet)
{
    std::map<std::string, std::string> properties;
    // The \1 makes the closing tag repeat the opening name. Properties written as attributes do
    // not match, so they would be missing from the map.
    const std::regex element("<GPano:(\\w+)>([^<]*)</GPano:\\1>");
    for (auto it = std::sregex_iterator(packet.begin(), packet.end(), element); it != std::sregex_iterator(); ++it)
        properties[(*it)[1]] = (*it)[2];
    return properties;
}

// A 2N x N panorama with a picture in it, saved through the save flow's JPEG writer.
std::vector<uint8_t> savedPanorama(Stitcher& stitcher, const ScratchFolder& folder, int n)
{
    PanoramaProject& project = stitcher.project;
    // This call sizes the panorama buffer, so it has to come before the 2n x n picture is copied
    // in.
    preparePanorama(stitcher, n, n);
    const std::vector<uint32_t> picture = makeNaturalPicture(2 * n, n);
    std::copy(picture.begin(), picture.end(), project.panorama.data());
    const std::string path = folder.file("pano.jpg");
    // EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(savePanoramaJpeg(stitcher, path, 90));
    return readBytes(path);
}

// Runs a shell command and returns what it wrote to standard output, or an empty string if the
// pipe could not be opened. The exit status is dropped, and error text is included when the
// command itself redirects it.
std::string commandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

} // namespace

TEST(PhotoSphereXmp, SavedPanoramaCarriesEveryPropertyRightAfterApp0)
{
    Stitcher stitcher;
    ScratchFolder folder;
    const std::vector<uint8_t> file = savedPanorama(stitcher, folder, 96);
    const std::vector<JpegSegment> segments = jpegSegmentsBeforeScan(file);
    // An ASSERT, because the next lines index entries 1 and 2. Entry 0 is the start-of-image
    // marker.
    ASSERT_GE(segments.size(), 3u);
    EXPECT_EQ(segments[1].marker, 0xE0);
    EXPECT_EQ(segments[2].marker, 0xE1);

    const std::string packet = xmpPacketOf(file);
    ASSERT_FALSE(packet.empty());
    // Searching backwards from position 0 can match only there, so this is a test for a prefix.
    EXPECT_EQ(packet.rfind("<?xpacket begin=", 0), 0u);
    EXPECT_NE(packet.find("xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\""), std::string::npos);
    // With N = 96 the panorama is 192 x 96. The cropped area equals the full one and starts at 0,
    // 0. Comparing whole maps also catches an extra property.
    const std::map<std::string, std::string> expected = {
        {"ProjectionType", "equirectangular"},  {"UsePanoramaViewer", "True"},
        {"CroppedAreaImageWidthPixels", "192"}, {"CroppedAreaImageHeightPixels", "96"},
        {"FullPanoWidthPixels", "192"},         {"FullPanoHeightPixels", "96"},
        {"CroppedAreaLeftPixels", "0"},         {"CroppedAreaTopPixels", "0"},
    };
    EXPECT_EQ(gpanoProperties(packet), expected);
}

TEST(PhotoSphereXmp, NothingElseOfTheFileChanges)
{
    Stitcher stitcher;
    PanoramaProject& project = stitcher.project;
    ScratchFolder folder;
    const std::vector<uint8_t> marked = savedPanorama(stitcher, folder, 64);
    std::vector<uint8_t> plain;
    // Encodes the pixels the save left in the project, with the same quality of 90, so the packet
    // is the one difference allowed.
    ASSERT_TRUE(encodeJpeg(project.panorama.data(), 128, 64, 32, 90, plain));

    // Cutting the APP1 segment out leaves exactly the file without it.
    const size_t app1 = 2 + 2 + 16; // SOI, then APP0 with its 16-byte body
    ASSERT_EQ(marked[app1 + 1], 0xE1);
    // The length is stored high byte first and counts its own two bytes but not the marker's two.
    // Bytes 0x01 0x2C would mean 300, and the cut would drop 302 bytes.
    const size_t length = size_t(marked[app1 + 2]) << 8 | marked[app1 + 3];
    std::vector<uint8_t> cut(marked.begin(), marked.begin() + long(app1));
    cut.insert(cut.end(), marked.begin() + long(app1 + 2 + length), marked.end());
    EXPECT_EQ(cut, plain);
}

TEST(PhotoSphereXmp, PlainJpegWritersLeaveItOut)
{
    Stitcher stitcher;
    ScratchFolder folder;
    const std::vector<uint32_t> picture = makeNaturalPicture(40, 20);
    const std::string path = folder.file("plain.jpg");
    ASSERT_EQ(JPEGMAIN(path.c_str(), picture.data(), 40, 20, 32, 90), 0);
    EXPECT_EQ(xmpPacketOf(readBytes(path)), "");

    const CommandResult converted = runCli(folder.path(), "convert plain.jpg converted.jpg");
    ASSERT_EQ(converted.status, 0) << converted.errors;
    const std::vector<uint8_t> convertedBytes = readBytes(folder.file("converted.jpg"));
    // An unreadable result would have no packet either, so the converted file must first prove to
    // have JPEG segments.
    EXPECT_FALSE(jpegSegmentsBeforeScan(convertedBytes).empty());
    EXPECT_EQ(xmpPacketOf(convertedBytes), "");
}

TEST(PhotoSphereXmp, StockXmpReaderAcceptsThePacket)
{
    Stitcher stitcher;
    if (std::system("command -v exiv2 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "exiv2 is not installed; the packet is checked by the other tests only";
    ScratchFolder folder;
    savedPanorama(stitcher, folder, 64);
    const std::string output = commandOutput("exiv2 -px '" + folder.file("pano.jpg") + "' 2>&1");
    // Each pattern gives the key, type, length in characters and value, with runs of spaces
    // between them: "equirectangular" has 15 characters, and N = 64 gives a width of 128, which
    // has 3.
    for (const char* line : {"Xmp.GPano.ProjectionType +XmpText +15 +equirectangular",
                             "Xmp.GPano.UsePanoramaViewer +XmpText +4 +True",
                             "Xmp.GPano.CroppedAreaImageWidthPixels +XmpText +3 +128",
                             "Xmp.GPano.CroppedAreaImageHeightPixels +XmpText +2 +64",
                             "Xmp.GPano.FullPanoWidthPixels +XmpText +3 +128",
                             "Xmp.GPano.FullPanoHeightPixels +XmpText +2 +64",
                             "Xmp.GPano.CroppedAreaLeftPixels +XmpText +1 +0",
                             "Xmp.GPano.CroppedAreaTopPixels +XmpText +1 +0"})
        EXPECT_TRUE(std::regex_search(output, std::regex(line))) << line << "\nin:\n" << output;
}
