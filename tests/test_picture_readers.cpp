#include <cstdlib>

#include <gtest/gtest.h>

#include "acquisition/current_picture.h"
#include "acquisition/decode_picture.h"
#include "tests/fresh_state.h"
#include "tests/test_support.h"

namespace {

// A small crafted TIFF: header, optional pixel block, directory.
struct TiffLayout {
    bool bigEndian = false;
    uint32_t width = 3, height = 2;
    uint16_t samples = 3, compression = 1, photometric = 2, planar = 1;
    bool directoryAfterPixels = false;
    int64_t stripOffsetShift = 0; // moves the strip offset away from the pixels
    uint32_t truncateRowsTo = ~0u;
};

class ByteWriter {
public:
    explicit ByteWriter(bool bigEndian) : big_(bigEndian) {}
    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v) { big_ ? (u8(v >> 8), u8(v & 0xFF)) : (u8(v & 0xFF), u8(v >> 8)); }
    void u32(uint32_t v) { big_ ? (u16(v >> 16), u16(v & 0xFFFF)) : (u16(v & 0xFFFF), u16(v >> 16)); }
    void put32(size_t at, uint32_t v)
    {
        ByteWriter w(big_);
        w.u32(v);
        std::copy(w.bytes.begin(), w.bytes.end(), bytes.begin() + at);
    }
    std::vector<uint8_t> bytes;

private:
    bool big_;
};

// Pixel (x, y from the top) has red 10x + y, green 100 + x, blue 200 + y.
uint32_t tiffPixel(uint32_t x, uint32_t y) { return packPixel(10 * x + y, 100 + x, 200 + y); }

std::vector<uint8_t> makeTiff(const TiffLayout& s)
{
    ByteWriter w(s.bigEndian);
    w.u8(s.bigEndian ? 'M' : 'I');
    w.u8(s.bigEndian ? 'M' : 'I');
    w.u16(42);
    w.u32(0); // directory offset, filled in below
    auto writePixels = [&] {
        const size_t start = w.bytes.size();
        for (uint32_t y = 0; y < std::min(s.height, s.truncateRowsTo); ++y)
            for (uint32_t x = 0; x < s.width; ++x) {
                const uint32_t p = tiffPixel(x, y);
                w.u8(pixelRed(p));
                w.u8(pixelGreen(p));
                w.u8(pixelBlue(p));
            }
        return start;
    };
    size_t pixelStart = s.directoryAfterPixels ? writePixels() : 0;
    w.put32(4, static_cast<uint32_t>(w.bytes.size()));
    struct Entry { uint16_t tag, type; uint32_t count, value; };
    const Entry entries[] = {
        {255, 4, 1, 1},           {256, 4, 1, s.width},       {257, 3, 1, s.height},
        {258, 3, s.samples, 0},   {259, 3, 1, s.compression}, {262, 3, 1, s.photometric},
        {273, 4, 1, 0},           {284, 3, 1, s.planar},
    };
    w.u16(static_cast<uint16_t>(std::size(entries)));
    size_t stripField = 0;
    for (const Entry& e : entries) {
        w.u16(e.tag);
        w.u16(e.type);
        w.u32(e.count);
        if (e.tag == 273)
            stripField = w.bytes.size();
        if (e.type == 4) {
            w.u32(e.value);
        } else {
            w.u16(static_cast<uint16_t>(e.value));
            w.u16(0);
        }
    }
    w.u32(0);
    if (!s.directoryAfterPixels)
        pixelStart = writePixels();
    w.put32(stripField, static_cast<uint32_t>(pixelStart + s.stripOffsetShift));
    return w.bytes;
}

class PictureReadersTest : public FreshStateTest {
protected:
    ScratchFolder folder;

    void SetUp() override { givePreviousPicture(); }
    void givePreviousPicture()
    {
        currentPicture.allocate(2, 2);
        currentPicture.pixels = {1, 2, 3, 4};
    }
    void expectPreviousPicture()
    {
        EXPECT_EQ(currentPicture.width, 2);
        EXPECT_EQ(currentPicture.height, 2);
        EXPECT_EQ(currentPicture.pixels, (std::vector<uint32_t>{1, 2, 3, 4}));
    }
    std::string save(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        writeBytes(folder.file(name), bytes);
        return folder.file(name);
    }
};

// A JPEG of w x h pixels made by libjpeg-turbo, top row first, colours per row.
std::vector<uint8_t> makeJpeg(int w, int h)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = y < h / 2 ? 250 : 10; // red on the top half
            p[1] = 40;
            p[2] = x < w / 2 ? 20 : 220; // blue on the right half
        }
    return compressRgbJpeg(rgb, w, h, 98);
}

} // namespace

TEST_F(PictureReadersTest, TiffInBothByteOrders)
{
    for (const bool bigEndian : {false, true})
        for (const bool directoryAfterPixels : {false, true}) {
            TiffLayout layout;
            layout.bigEndian = bigEndian;
            layout.directoryAfterPixels = directoryAfterPixels;
            ASSERT_EQ(readTiffPicture(save("p.tif", makeTiff(layout))), 1);
            ASSERT_EQ(currentPicture.width, 3);
            ASSERT_EQ(currentPicture.height, 2);
            // The file's top row is the store's last row.
            for (uint32_t y = 0; y < 2; ++y)
                for (uint32_t x = 0; x < 3; ++x)
                    EXPECT_EQ(currentPicture.pixels[(1 - y) * 3 + x], tiffPixel(x, y))
                        << bigEndian << directoryAfterPixels << " at " << x << "," << y;
        }
}

TEST_F(PictureReadersTest, RejectedTiffsLeaveThePreviousPicture)
{
    struct Case { const char* what; TiffLayout layout; };
    std::vector<Case> cases(7);
    cases[0] = {"compressed", {}};
    cases[0].layout.compression = 5;
    cases[1] = {"planar", {}};
    cases[1].layout.planar = 2;
    cases[2] = {"one sample", {}};
    cases[2].layout.samples = 1;
    cases[3] = {"zero width", {}};
    cases[3].layout.width = 0;
    cases[4] = {"absurd size", {}};
    cases[4].layout.width = 70000;
    cases[4].layout.height = 70000;
    cases[4].layout.truncateRowsTo = 0;
    cases[5] = {"directory past the end", {}};
    cases[6] = {"zero height", {}};
    cases[6].layout.height = 0;
    for (const Case& c : cases) {
        auto bytes = makeTiff(c.layout);
        if (std::string(c.what) == "directory past the end")
            bytes[4] = bytes[5] = 0x7F;
        EXPECT_EQ(readTiffPicture(save("bad.tif", bytes)), 0) << c.what;
        expectPreviousPicture();
    }
    for (const std::vector<uint8_t>& header :
         {std::vector<uint8_t>{'I', 'X', 42, 0, 8, 0, 0, 0}, std::vector<uint8_t>{'I', 'I', 43, 0, 8, 0, 0, 0},
          std::vector<uint8_t>{'I', 'I', 42}}) {
        EXPECT_EQ(readTiffPicture(save("bad.tif", header)), 0);
        expectPreviousPicture();
    }
    EXPECT_EQ(readTiffPicture(folder.file("missing.tif")), 0);
    expectPreviousPicture();
}

TEST_F(PictureReadersTest, TiffWithUnreadablePhotometricIsBlack)
{
    TiffLayout layout;
    layout.photometric = 6;
    EXPECT_EQ(readTiffPicture(save("ycc.tif", makeTiff(layout))), 1);
    EXPECT_EQ(currentPicture.width, 3);
    EXPECT_EQ(currentPicture.height, 2);
    EXPECT_EQ(currentPicture.pixels, std::vector<uint32_t>(6, 0u));
}

TEST_F(PictureReadersTest, TiffStripOutsideTheFileKeepsTheRowsRead)
{
    TiffLayout layout;
    layout.truncateRowsTo = 1; // only the top row is in the file
    EXPECT_EQ(readTiffPicture(save("short.tif", makeTiff(layout))), 0);
    ASSERT_EQ(currentPicture.width, 3);
    EXPECT_EQ(currentPicture.pixels[3], tiffPixel(0, 0)) << "top row read";
    EXPECT_EQ(currentPicture.pixels[0], 0u) << "missing row zero";

    layout = TiffLayout{};
    layout.stripOffsetShift = 1 << 30;
    EXPECT_EQ(readTiffPicture(save("far.tif", makeTiff(layout))), 0);
    EXPECT_EQ(currentPicture.pixels, std::vector<uint32_t>(6, 0u));
}

TEST_F(PictureReadersTest, JpegDecodesBottomUpWithZeroFourthByte)
{
    const auto jpeg = makeJpeg(32, 24);
    ASSERT_TRUE(decodePicture(jpeg));
    ASSERT_EQ(currentPicture.width, 32);
    ASSERT_EQ(currentPicture.height, 24);
    const uint32_t topLeft = currentPicture.pixels[23 * 32];
    EXPECT_GT(pixelRed(topLeft), 200);
    EXPECT_LT(pixelBlue(topLeft), 60);
    const uint32_t bottomRight = currentPicture.pixels[31];
    EXPECT_LT(pixelRed(bottomRight), 60);
    EXPECT_GT(pixelBlue(bottomRight), 180);
    for (uint32_t p : currentPicture.pixels)
        ASSERT_EQ(p >> 24, 0u);
}

TEST_F(PictureReadersTest, TopDownFormRespectsTheCallersCapacity)
{
    const auto jpeg = makeJpeg(16, 8);
    std::vector<uint32_t> store(16 * 8 + 4, 0xDEADBEEF);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(decodePicture(jpeg, store.data(), store.size(), w, h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    EXPECT_GT(pixelRed(store[0]), 200) << "row 0 is the top row";
    EXPECT_EQ(store[16 * 8], 0xDEADBEEFu) << "nothing written past W x H";

    std::vector<uint32_t> small(16 * 8 - 1, 7);
    w = h = 0;
    EXPECT_FALSE(decodePicture(jpeg, small.data(), small.size(), w, h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(small, std::vector<uint32_t>(16 * 8 - 1, 7));
    expectPreviousPicture();
}

TEST_F(PictureReadersTest, BadJpegsLeaveThePreviousPicture)
{
    const auto jpeg = makeJpeg(64, 64);
    std::vector<uint8_t> corrupt = jpeg;
    for (size_t i = 20; i < corrupt.size(); i += 7)
        corrupt[i] ^= 0x5A;
    std::vector<uint8_t> hugeHeader = jpeg;
    // The SOF0 height and width fields, set to 65535 each.
    for (size_t i = 2; i + 9 < hugeHeader.size(); ++i)
        if (hugeHeader[i] == 0xFF && hugeHeader[i + 1] == 0xC0) {
            for (size_t k = i + 5; k < i + 9; ++k)
                hugeHeader[k] = 0xFF;
            break;
        }
    const std::vector<std::vector<uint8_t>> cases = {
        {}, {0xFF, 0xD8}, std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), corrupt,
        hugeHeader, std::vector<uint8_t>(1000, 0x42)};
    for (size_t i = 0; i < cases.size(); ++i) {
        decodePicture(cases[i]);
        expectPreviousPicture();
    }
}

TEST_F(PictureReadersTest, LoadPictureFileChoosesTheReaderByName)
{
    save("PIC0001.TIF", makeTiff(TiffLayout{}));
    EXPECT_TRUE(loadPictureFile("  " + folder.file("PIC0001.TIF") + " "));
    EXPECT_EQ(currentPicture.width, 3);

    givePreviousPicture();
    save("pic0001.tiff", makeTiff(TiffLayout{}));
    EXPECT_FALSE(loadPictureFile(folder.file("pic0001.tiff"))) << "a .tiff name goes to the JPEG decoder";
    expectPreviousPicture();

    save("pic0002.jpg", makeJpeg(8, 8));
    EXPECT_TRUE(loadPictureFile(folder.file("pic0002.jpg")));
    EXPECT_EQ(currentPicture.width, 8);

    givePreviousPicture();
    EXPECT_FALSE(loadPictureFile(folder.file("nothing.jpg")));
    expectPreviousPicture();
}
