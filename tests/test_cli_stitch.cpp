/*
 * Runs the stitch and logo commands on a small rendered set of three pictures and judges them by
 * exit status, error text and the files they leave. The set is rendered once into a scratch folder
 * that the whole suite shares, and the commands run inside it, so output names must differ between
 * tests. Successful runs are checked down to header fields and pixels. Failing runs must give one
 * line of error text and leave no output behind.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/decode_picture.h"
#include "imaging/jpeg_encoder.h"
#include "tests/fresh_state.h"
#include "tests/jpeg_segments.h"
#include "tests/synth_fixture.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// The first newline must also be the last character, so "a\n" passes while "a" and "a\nb\n" fail.
// The empty check is needed because find() returns npos and size() - 1 wraps round to the same
// value.
bool oneLine(const std::string& text)
{
    return !text.empty() && text.find('\n') == text.size() - 1;
}

// Counts direct entries only, and a subfolder counts as one. The partial sets lying inside the
// shared folder therefore add one each, however many pictures they hold.
size_t fileCount(const fs::path& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++count;
    return count;
}

// The top byte is widened before its shift, since a byte of 128 or more moved up by 24 would not
// fit a signed int. The caller must make sure that at + 3 lies inside the vector.
uint32_t little32(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

class CliStitchTest : public FreshStateTest {
protected:
    static void SetUpTestSuite()
    {
        folder = new ScratchFolder;
        renderDefaultCutSet(folder->path().string(), 512, 384, 1, 90, nullptr);
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    // A folder beside the set holding copies of the given members.
    static fs::path partialSet(const std::string& name, std::initializer_list<int> members)
    {
        // The file name is built with three fixed zeros, so members must be single digits: 2 gives
        // set0002.jpg. An existing folder or file of the same name is reused or overwritten.
        const fs::path target = folder->path() / name;
        fs::create_directory(target);
        for (int k : members) {
            const std::string file = "set000" + std::to_string(k) + ".jpg";
            fs::copy_file(folder->path() / file, target / file, fs::copy_options::overwrite_existing);
        }
        return target;
    }
    static ScratchFolder* folder;
};
ScratchFolder* CliStitchTest::folder = nullptr;

} // namespace

TEST_F(CliStitchTest, WritesTheWholePanoramaAsJpegOrBmp)
{
    const CommandResult jpeg = runCli(folder->path(), "stitch set0001.jpg -o pano.jpg");
    ASSERT_EQ(jpeg.status, 0) << jpeg.errors;
    EXPECT_EQ(jpeg.errors, "");
    const std::vector<uint8_t> jpegBytes = readBytes(folder->file("pano.jpg"));
    PixelStore decoded;
    int32_t width = 0, height = 0;
    // Bottom-up order puts the lowest row first, as in the BMP below, so that one index i
    // addresses the same pixel in both.
    ASSERT_TRUE(decodePictureBytes(jpegBytes.data(), jpegBytes.size(), RowOrder::bottomUp, decoded, width, height));
    EXPECT_EQ(width, 768);
    EXPECT_EQ(height, 384);
    const std::string xmp = xmpPacketOf(jpegBytes);
    EXPECT_NE(xmp.find("<GPano:FullPanoWidthPixels>768</GPano:FullPanoWidthPixels>"), std::string::npos) << xmp;
    EXPECT_NE(xmp.find("<GPano:FullPanoHeightPixels>384</GPano:FullPanoHeightPixels>"), std::string::npos) << xmp;

    const CommandResult bmp = runCli(folder->path(), "stitch set0001.jpg -o pano.bmp");
    ASSERT_EQ(bmp.status, 0) << bmp.errors;
    const std::vector<uint8_t> bmpBytes = readBytes(folder->file("pano.bmp"));
    // The 14-byte file header and the 40-byte info header make 54, and rows of 4-byte pixels need
    // no padding: 54 + 1179648 = 1179702 bytes.
    ASSERT_EQ(bmpBytes.size(), 54u + 4u * 768 * 384);
    EXPECT_EQ(bmpBytes[0], 'B');
    EXPECT_EQ(bmpBytes[1], 'M');
    EXPECT_EQ(little32(bmpBytes, 2), bmpBytes.size());
    EXPECT_EQ(little32(bmpBytes, 10), 54u);
    EXPECT_EQ(little32(bmpBytes, 18), 768u);
    EXPECT_EQ(little32(bmpBytes, 22), 384u); // positive: bottom row first
    EXPECT_EQ(bmpBytes[28], 32);

    // Both hold the same panorama, the JPEG within its coding loss.
    ASSERT_EQ(decoded.size(), size_t(768) * 384);
    double squares = 0;
    for (size_t i = 0; i < decoded.size(); ++i)
        for (int channel = 0; channel < 3; ++channel) {
            const double d = double((decoded[i] >> (8 * channel)) & 255) - bmpBytes[54 + 4 * i + channel];
            squares += d * d;
        }
    // A PSNR of 35 dB allows a mean squared error of about 20.6, or roughly 4.5 levels per
    // channel.
    EXPECT_GT(10 * std::log10(255.0 * 255.0 * 3 * decoded.size() / squares), 35.0);
}

TEST_F(CliStitchTest, FailuresWriteNothing)
{
    const fs::path missing = partialSet("missing", {1, 2});
    const fs::path garbage = partialSet("garbage", {1, 3});
    writeBytes((garbage / "set0002.jpg").string(), {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
    // For the two "nowhere" cases output is the folder and not the picture, so a run that created
    // the folder before failing is caught as well.
    struct Case {
        fs::path folder;
        const char* arguments;
        const char* named; // what the message names
        const char* output;
    };
    const Case cases[] = {
        {missing, "stitch set0001.jpg -o out.jpg", "set0003.jpg", "out.jpg"},
        {garbage, "stitch set0001.jpg -o out.bmp", "set0002.jpg", "out.bmp"},
        {folder->path(), "stitch set0001.jpg -o nowhere/out.jpg", "nowhere/out.jpg", "nowhere"},
        {folder->path(), "stitch set0001.jpg -o nowhere/out.bmp", "nowhere/out.bmp", "nowhere"},
    };
    for (const Case& c : cases) {
        // Comparing the counts also finds leftovers under another name, such as a temporary file,
        // which the check on c.output alone would miss.
        const size_t filesBefore = fileCount(c.folder);
        const CommandResult result = runCli(c.folder, c.arguments);
        EXPECT_EQ(result.status, 1) << c.arguments;
        EXPECT_TRUE(oneLine(result.errors)) << c.arguments << ": " << result.errors;
        EXPECT_NE(result.errors.find(c.named), std::string::npos) << result.errors;
        EXPECT_FALSE(fs::exists(c.folder / c.output)) << c.arguments;
        EXPECT_EQ(fileCount(c.folder), filesBefore) << c.arguments;
    }
}

TEST_F(CliStitchTest, LogoRefusesAPictureThatIsNot500By500)
{
    // The picture is a readable JPEG, so the refusal can only come from its size.
    const std::vector<uint32_t> grey(640 * 480, 0x808080u);
    ASSERT_EQ(JPEGMAIN(folder->file("small.jpg").c_str(), grey.data(), 640, 480, 32, 90), 0);
    const CommandResult result = runCli(folder->path(), "logo small.jpg strip.jpg");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(oneLine(result.errors)) << result.errors;
    EXPECT_NE(result.errors.find(" Inadmissible size of the image: 640x480\n"), std::string::npos) << result.errors;
    EXPECT_FALSE(fs::exists(folder->file("strip.jpg")));
}

TEST_F(CliStitchTest, BlendMultiBandChangesOnlyTheSeams)
{
    const CommandResult crossFade = runCli(folder->path(), "stitch set0001.jpg -o crossfade.bmp --blend crossfade");
    ASSERT_EQ(crossFade.status, 0) << crossFade.errors;
    const CommandResult multiBand = runCli(folder->path(), "stitch set0001.jpg -o multiband.bmp --blend multiband");
    ASSERT_EQ(multiBand.status, 0) << multiBand.errors;
    const CommandResult plain = runCli(folder->path(), "stitch set0001.jpg -o plain.bmp");
    ASSERT_EQ(plain.status, 0) << plain.errors;
    const std::vector<uint8_t> a = readBytes(folder->file("crossfade.bmp"));
    const std::vector<uint8_t> b = readBytes(folder->file("multiband.bmp"));
    EXPECT_EQ(readBytes(folder->file("plain.bmp")), a); // the cross-fade is the default
    ASSERT_EQ(a.size(), b.size());
    // The middle of part 1 (panorama columns 0 to 40 and 728 to 767) is the same.
    size_t differing = 0;
    for (size_t row = 0; row < 384; ++row)
        for (size_t x = 0; x < 768; ++x) {
            // Both files share one layout, so the row order does not matter here. Row 1, column 2
            // starts at 54 + 4 * 770 = 3134; only its three colour bytes are compared.
            const size_t at = 54 + 4 * (row * 768 + x);
            const bool same = std::equal(a.begin() + at, a.begin() + at + 3, b.begin() + at);
            if (x < 40 || x >= 728) {
                EXPECT_TRUE(same) << x << ", " << row;
            }
            differing += same ? 0 : 1;
        }
    EXPECT_GT(differing, 1000u);

    const CommandResult refused = runCli(folder->path(), "stitch set0001.jpg -o other.bmp --blend pyramid");
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.errors.find("crossfade or multiband"), std::string::npos) << refused.errors;
    EXPECT_FALSE(fs::exists(folder->path() / "other.bmp"));
}
