/*
 * Tests the TIFF and JPEG readers on files built byte by byte, by libtiff or by libjpeg-turbo, and
 * compares the decoded pixels with the formulas that made them. currentPicture is stored bottom
 * row first, while the decodePicture form that fills a caller's store puts the top row first.
 * Refusals are checked against a known 2 x 2 picture: givePreviousPicture sets it and
 * expectPreviousPicture proves that a failed read left it alone. After a successful read the
 * picture has to be set again before the next refusal can be checked.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "acquisition/current_picture.h"
#include "imaging/decode_picture.h"
#include "tests/fresh_state.h"
#include "tests/test_support.h"
#include "tests/tiff_writing.h"

#include <turbojpeg.h>

namespace {

// A small crafted TIFF: header, optional pixel block, directory.
struct TiffLayout {
    bool bigEndian = false;
    uint32_t width = 3, height = 2;
    // In TIFF terms the defaults mean three samples per pixel, no compression, RGB, and samples
    // interleaved in one plane.
    uint16_t samples = 3, compression = 1, photometric = 2, planar = 1;
    // Chooses which block comes first. Both orders are legal, since a TIFF finds its directory and
    // its pixels through offsets.
    bool directoryAfterPixels = false;
    int64_t stripOffsetShift = 0; // moves the strip offset away from the pixels
    // Limits the rows written, not the height declared, so a file can claim more than it holds.
    // The default is above any height and cuts nothing.
    uint32_t truncateRowsTo = ~0u;
};

// Appends numbers in the byte order chosen at construction. put32 goes back to fill in an offset
// that was not known when its place was written.
class ByteWriter {
public:
    explicit ByteWriter(bool bigEndian) : big_(bigEndian) {}
    void u8(uint8_t v) { bytes.push_back(v); }
    // 0x0102 is written as 01 02 in big-endian order and as 02 01 in little-endian order.
    void u16(uint16_t v) { big_ ? (u8(v >> 8), u8(v & 0xFF)) : (u8(v & 0xFF), u8(v >> 8)); }
    // Both the halves and the bytes within them swap: 0x01020304 in little-endian order becomes 04
    // 03 02 01.
    void u32(uint32_t v) { big_ ? (u16(v >> 16), u16(v & 0xFFFF)) : (u16(v & 0xFFFF), u16(v >> 16)); }
    // Overwrites four bytes that must already exist; it does not lengthen the buffer. The
    // temporary writer gives them the same byte order as the rest.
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

// Builds the file front to back: an 8-byte header, three bit depths, then pixels and directory in
// either order. Two offsets are written as 0 and patched once known: the directory's at byte 4 and
// the strip's inside its entry. For the default 3 x 2 picture the directory starts at 14, or at 14
// + 18 = 32 if the pixels come first.
std::vector<uint8_t> makeTiff(const TiffLayout& s)
{
    ByteWriter w(s.bigEndian);
    w.u8(s.bigEndian ? 'M' : 'I');
    w.u8(s.bigEndian ? 'M' : 'I');
    w.u16(42);
    w.u32(0); // directory offset, filled in below
    // Three 16-bit depths need 6 bytes and do not fit an entry's 4-byte value field, so entry 258
    // holds this offset, which is 8.
    const uint32_t bitsOffset = static_cast<uint32_t>(w.bytes.size());
    for (int i = 0; i < 3; ++i)
        w.u16(8);
    // Writes the rows top first and returns where they start. It runs once, either before or after
    // the directory.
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
    // The directory begins at the current end, so this has to follow the optional pixel block and
    // precede the entry count.
    w.put32(4, static_cast<uint32_t>(w.bytes.size()));
    struct Entry { uint16_t tag, type; uint32_t count, value; };
    // TIFF wants entries in ascending tag order. There is no samples-per-pixel entry (277), whose
    // default is 1; the number of samples shows only in the count of entry 258. Type 3 is a 16-bit
    // value, type 4 a 32-bit one.
    const Entry entries[] = {
        {255, 4, 1, 1},           {256, 4, 1, s.width},       {257, 3, 1, s.height},
        {258, 3, s.samples, s.samples == 1 ? 8 : bitsOffset}, {259, 3, 1, s.compression}, {262, 3, 1, s.photometric},
        {273, 4, 1, 0},           {284, 3, 1, s.planar},
    };
    w.u16(static_cast<uint16_t>(std::size(entries)));
    size_t stripField = 0;
    for (const Entry& e : entries) {
        w.u16(e.tag);
        w.u16(e.type);
        w.u32(e.count);
        // Tag, type and count are already out, so the end of the buffer is now the position of
        // this entry's value field.
        if (e.tag == 273)
            stripField = w.bytes.size();
        // Full 32 bits are needed for type 4 and for entry 258 when its depths lie elsewhere and
        // the field holds their offset.
        if (e.type == 4 || (e.tag == 258 && e.count > 2)) {
            w.u32(e.value);
        } else {
            // A short value sits in the first two bytes of the field in both byte orders. Written
            // as 32 bits in a big-endian file, a height of 2 would land in the last two and read
            // as 0. The cast keeps the low 16 bits.
            w.u16(static_cast<uint16_t>(e.value));
            w.u16(0);
        }
    }
    // A next-directory offset of 0 ends the chain: the file has one picture.
    w.u32(0);
    if (!s.directoryAfterPixels)
        pixelStart = writePixels();
    w.put32(stripField, static_cast<uint32_t>(pixelStart + s.stripOffsetShift));
    return w.bytes;
}

class PictureReadersTest : public FreshStateTest {
protected:
    ScratchFolder folder;

    // Puts the known picture in place before each test, so a test that begins with a refusal can
    // check it directly.
    void SetUp() override { givePreviousPicture(); }
    void givePreviousPicture()
    {
        currentPicture.allocate(2, 2);
        // Four different values, so a resize, a wipe or a partial overwrite would each be noticed.
        currentPicture.pixels = {1, 2, 3, 4};
    }
    void expectPreviousPicture()
    {
        EXPECT_EQ(currentPicture.width, 2);
        EXPECT_EQ(currentPicture.height, 2);
        EXPECT_EQ(currentPicture.pixels, (PixelStore{1, 2, 3, 4}));
    }
    // Returns the path, so that a file can be written and read within one expression.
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
            // Red tells top from bottom and blue tells left from right, so a flip in either
            // direction changes the corners. JPEG is lossy, hence the tests on this picture use
            // wide margins.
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
            // For example, pixel (2, 0) has red 20, green 102 and blue 200, and is expected at
            // index (1 - 0) * 3 + 2 = 5.
            ASSERT_TRUE(readTiffPicture(currentPicture, save("p.tif", makeTiff(layout))));
            ASSERT_EQ(currentPicture.width, 3);
            ASSERT_EQ(currentPicture.height, 2);
            // The file's top row is the store's last row.
            for (uint32_t y = 0; y < 2; ++y)
                for (uint32_t x = 0; x < 3; ++x)
                    EXPECT_EQ(currentPicture.pixels[(1 - y) * 3 + x], tiffPixel(x, y))
                        << bigEndian << directoryAfterPixels << " at " << x << "," << y;
        }
}

TEST_F(PictureReadersTest, RefusedTiffsLeaveThePreviousPictureAndSayWhy)
{
    struct Case { const char* what; TiffLayout layout; const char* reason; };
    std::vector<Case> cases(5);
    // Compression 5 is LZW. The reason speaks of 1 sample because makeTiff writes no entry 277 and
    // 1 is its default.
    cases[0] = {"compressed, no samples per pixel", {}, "unsupported TIFF layout: samples per pixel 1"};
    cases[0].layout.compression = 5;
    cases[1] = {"zero width", {}, "the TIFF gives no picture size"};
    cases[1].layout.width = 0;
    cases[2] = {"absurd size", {}, "picture too large: 70000 x 4464 pixels"};
    cases[2].layout.width = 70000;
    cases[2].layout.height = 70000; // a SHORT field: 4464
    // Without this makeTiff would write 70000 x 70000 x 3 bytes, about 14.7 GB; the size check
    // needs the declared numbers alone.
    cases[2].layout.truncateRowsTo = 0;
    cases[3] = {"directory past the end", {}, "truncated or damaged TIFF: its directory lies past the end of the file"};
    cases[4] = {"zero height", {}, "the TIFF gives no picture size"};
    cases[4].layout.height = 0;
    for (const Case& c : cases) {
        auto bytes = makeTiff(c.layout);
        // Bytes 4 and 5 are the low half of the little-endian directory offset, which becomes
        // 0x7F7F = 32639 in a file of 134 bytes.
        if (std::string(c.what) == "directory past the end")
            bytes[4] = bytes[5] = 0x7F;
        std::string reason;
        EXPECT_FALSE(readTiffPicture(currentPicture, save("bad.tif", bytes), &reason)) << c.what;
        // Compares the beginning, so a reason may go on with further detail.
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.what << ": " << reason;
        expectPreviousPicture();
    }
    // In turn: a wrong byte-order mark, a version other than 42, a header cut after three bytes,
    // and no bytes at all.
    const std::pair<std::vector<uint8_t>, const char*> headers[] = {
        {{'I', 'X', 42, 0, 8, 0, 0, 0}, "not a TIFF file"},
        {{'I', 'I', 41, 0, 8, 0, 0, 0}, "not a TIFF file"},
        {{'I', 'I', 42}, "not a TIFF file"},
        {{}, "empty file"},
    };
    for (const auto& [header, why] : headers) {
        std::string reason;
        EXPECT_FALSE(readTiffPicture(currentPicture, save("bad.tif", header), &reason));
        EXPECT_EQ(reason, why);
        expectPreviousPicture();
    }
    std::string reason;
    EXPECT_FALSE(readTiffPicture(currentPicture, folder.file("missing.tif"), &reason));
    // This is the system's own text for a file that does not exist.
    EXPECT_EQ(reason, "No such file or directory");
    expectPreviousPicture();
}

// A TIFF in another colour space is never read as a black picture: libtiff
// converts what it knows, the rest is refused with the reason.
TEST_F(PictureReadersTest, TiffOfAnotherColourSpaceIsConvertedOrRefused)
{
    TiffLayout layout;
    layout.photometric = 6; // YCbCr, stored as if it were RGB triples
    std::string reason;
    EXPECT_FALSE(readTiffPicture(currentPicture, save("ycc.tif", makeTiff(layout)), &reason));
    EXPECT_EQ(reason, "damaged TIFF: Invalid td_samplesperpixel value");
    expectPreviousPicture();

    // Four inks with LZW, written by libtiff, so unlike the crafted file above this one declares
    // its samples properly.
    LibraryTiff cmyk;
    cmyk.samples = 4;
    cmyk.photometric = PHOTOMETRIC_SEPARATED;
    cmyk.compression = COMPRESSION_LZW;
    ASSERT_TRUE(writeLibraryTiff(folder.file("cmyk.tif"), cmyk));
    ASSERT_TRUE(readTiffPicture(currentPicture, folder.file("cmyk.tif"), &reason)) << reason;
    ASSERT_EQ(currentPicture.width, int32_t(cmyk.width));
    ASSERT_EQ(currentPicture.height, int32_t(cmyk.height));
    for (uint32_t y = 0; y < cmyk.height; ++y)
        for (uint32_t x = 0; x < cmyk.width; ++x) {
            // Ink c of 255 - K: colour = (255 - ink) x (255 - K) / 255.
            const int k = 255 - tiffSampleByte(x, y, 3);
            // Inks count upwards from 0, no ink. With K = 155, k is 100, and an ink of 55 gives
            // 100 * 200 / 255 = 78 after integer division.
            const auto colour = [&](int c) { return k * (255 - tiffSampleByte(x, y, c)) / 255; };
            ASSERT_EQ(currentPicture.pixels[(cmyk.height - 1 - y) * cmyk.width + x],
                      packPixel(colour(0), colour(1), colour(2)))
                << x << "," << y;
        }
}

// Rows missing from the file are found before the picture is sized, so a
// damaged height field asks for no memory.
TEST_F(PictureReadersTest, TiffWhoseRowsAreMissingIsRefusedBeforeItIsSized)
{
    TiffLayout layout;
    // The height entry still says 2. The pixels are the last block in this layout, so the 9 bytes
    // of the second row would lie past the end of the file.
    layout.truncateRowsTo = 1; // only the top row is in the file
    std::string reason;
    EXPECT_FALSE(readTiffPicture(currentPicture, save("short.tif", makeTiff(layout)), &reason));
    EXPECT_EQ(reason, "truncated TIFF: its pixel rows run past the end of the file");
    expectPreviousPicture();

    layout = TiffLayout{};
    // Moves the strip 1 GiB beyond its true place, far outside the file but still within a 32-bit
    // offset.
    layout.stripOffsetShift = 1 << 30;
    EXPECT_FALSE(readTiffPicture(currentPicture, save("far.tif", makeTiff(layout)), &reason));
    expectPreviousPicture();

    // 2.4 KB that claim 12 x 65560 pixels.
    const std::string regression =
        std::string(VELMORA_SOURCE_DIR) + "/tests/fuzz/regression/fuzz_tiff_reader/rows_missing_65560.tif";
    EXPECT_FALSE(readTiffPicture(currentPicture, regression, &reason));
    EXPECT_EQ(reason, "truncated TIFF: its pixel rows run past the end of the file");
    expectPreviousPicture();
}

// Strips and tiles are bounded by the picture before their buffer is made:
// 1.7 KB declaring 65520 x 65520 tiles for 64 x 48 pixels asked for 12.9 GB.
TEST_F(PictureReadersTest, TilesFarBeyondThePictureAreRefused)
{
    std::string reason;
    // At three bytes a pixel one such tile takes 65520 x 65520 x 3 bytes, the 12.9 GB named above.
    // The file comes from the source tree.
    EXPECT_FALSE(readTiffPicture(currentPicture,
                                 std::string(VELMORA_SOURCE_DIR) +
                                     "/tests/fuzz/regression/fuzz_tiff_reader/tiles_65520_for_64x48.tif",
                                 &reason));
    EXPECT_EQ(reason, "damaged TIFF: tiles of 65520 x 65520 pixels for a picture of 64 x 48");
    expectPreviousPicture();

    // Usual tiles larger than a small picture are read.
    LibraryTiff small;
    // TIFF tile sides are multiples of 16, so small pictures often have tiles larger than
    // themselves. The limit must let a 256-pixel tile pass for 20 x 10 pixels.
    small.tileSide = 256;
    small.width = 20;
    small.height = 10;
    ASSERT_TRUE(writeLibraryTiff(folder.file("small.tif"), small));
    EXPECT_TRUE(readTiffPicture(currentPicture, folder.file("small.tif"), &reason)) << reason;
    EXPECT_EQ(currentPicture.width, 20);
}

// A JPEG that lacks only its end marker holds the whole picture and decodes;
// one cut in its scan is still refused.
TEST_F(PictureReadersTest, JpegWithoutItsEndMarkerDecodes)
{
    const std::vector<uint8_t> whole = makeJpeg(32, 24);
    ASSERT_TRUE(decodePicture(currentPicture, whole));
    const PixelStore expected = currentPicture.pixels;
    // Without this reset the comparison below would hold even if the second decode wrote nothing,
    // since the first result would still be there.
    givePreviousPicture();
    std::string reason;
    // The last two bytes are the end-of-image marker, FF D9.
    EXPECT_TRUE(decodePicture(currentPicture, std::vector<uint8_t>(whole.begin(), whole.end() - 2), &reason)) << reason;
    EXPECT_EQ(currentPicture.pixels, expected);

    givePreviousPicture();
    // Takes away the marker and 38 bytes before it, so compressed picture data is lost too.
    EXPECT_FALSE(decodePicture(currentPicture, std::vector<uint8_t>(whole.begin(), whole.end() - 40), &reason));
    EXPECT_EQ(reason.rfind("truncated or damaged JPEG: ", 0), 0u) << reason;
    expectPreviousPicture();
}

TEST_F(PictureReadersTest, JpegDecodesBottomUpWithZeroFourthByte)
{
    const auto jpeg = makeJpeg(32, 24);
    ASSERT_TRUE(decodePicture(currentPicture, jpeg));
    ASSERT_EQ(currentPicture.width, 32);
    ASSERT_EQ(currentPicture.height, 24);
    // Index 23 * 32 begins the last stored row, which is the picture's top: red was drawn as 250
    // and blue as 20.
    const uint32_t topLeft = currentPicture.pixels[23 * 32];
    EXPECT_GT(pixelRed(topLeft), 200);
    EXPECT_LT(pixelBlue(topLeft), 60);
    // Index 31 ends the first stored row, the bottom of the picture, where red was 10 and blue
    // 220.
    const uint32_t bottomRight = currentPicture.pixels[31];
    EXPECT_LT(pixelRed(bottomRight), 60);
    EXPECT_GT(pixelBlue(bottomRight), 180);
    for (uint32_t p : currentPicture.pixels)
        ASSERT_EQ(p >> 24, 0u);
}

TEST_F(PictureReadersTest, TopDownFormRespectsTheCallersCapacity)
{
    const auto jpeg = makeJpeg(16, 8);
    // Four spare elements hold a marker value, so a write beyond the 128 pixels would show. The
    // decoder is told the full capacity of 132.
    std::vector<uint32_t> store(16 * 8 + 4, 0xDEADBEEF);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(decodePicture(jpeg, store.data(), store.size(), w, h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    EXPECT_GT(pixelRed(store[0]), 200) << "row 0 is the top row";
    EXPECT_EQ(store[16 * 8], 0xDEADBEEFu) << "nothing written past W x H";

    // One element short of 128. The refusal has to come before the first write: the store keeps
    // its sevens and the sizes stay 0.
    std::vector<uint32_t> small(16 * 8 - 1, 7);
    w = h = 0;
    EXPECT_FALSE(decodePicture(jpeg, small.data(), small.size(), w, h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(small, std::vector<uint32_t>(16 * 8 - 1, 7));
    // Neither call may touch currentPicture, so it still holds what SetUp put there.
    expectPreviousPicture();
}

TEST_F(PictureReadersTest, BadJpegsLeaveThePreviousPicture)
{
    const auto jpeg = makeJpeg(64, 64);
    std::vector<uint8_t> corrupt = jpeg;
    // Starts after the 20 bytes of SOI and APP0, so the file still looks like a JPEG, and then
    // damages every seventh byte.
    for (size_t i = 20; i < corrupt.size(); i += 7)
        corrupt[i] ^= 0x5A;
    std::vector<uint8_t> hugeHeader = jpeg;
    // The SOF0 height and width fields, set to 65535 each.
    for (size_t i = 2; i + 9 < hugeHeader.size(); ++i)
        if (hugeHeader[i] == 0xFF && hugeHeader[i + 1] == 0xC0) {
            // After the 2-byte marker come a 2-byte length and 1 byte of precision, so height and
            // width fill offsets 5 to 8. The loop bound above keeps these writes inside the file.
            for (size_t k = i + 5; k < i + 9; ++k)
                hugeHeader[k] = 0xFF;
            break;
        }
    const std::vector<std::vector<uint8_t>> cases = {
        {}, {0xFF, 0xD8}, std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), corrupt,
        hugeHeader, std::vector<uint8_t>(1000, 0x42)};
    for (size_t i = 0; i < cases.size(); ++i) {
        // The result is not asserted here. A decode that went through would replace the 2 x 2
        // picture and fail the next check.
        decodePicture(currentPicture, cases[i]);
        expectPreviousPicture();
    }
}

TEST_F(PictureReadersTest, LoadPictureFileChoosesTheReaderByName)
{
    save("PIC0001.TIF", makeTiff(TiffLayout{}));
    // The blanks around the path must be ignored, and the upper-case .TIF must select the TIFF
    // reader.
    EXPECT_TRUE(loadPictureFile(currentPicture, "  " + folder.file("PIC0001.TIF") + " "));
    EXPECT_EQ(currentPicture.width, 3);

    givePreviousPicture();
    save("pic0001.tiff", makeTiff(TiffLayout{}));
    EXPECT_FALSE(loadPictureFile(currentPicture, folder.file("pic0001.tiff"))) << "a .tiff name goes to the JPEG decoder";
    expectPreviousPicture();

    save("pic0002.jpg", makeJpeg(8, 8));
    EXPECT_TRUE(loadPictureFile(currentPicture, folder.file("pic0002.jpg")));
    EXPECT_EQ(currentPicture.width, 8);

    givePreviousPicture();
    // A file that cannot be opened is a plain failure, and the picture set just before must
    // survive it.
    EXPECT_FALSE(loadPictureFile(currentPicture, folder.file("nothing.jpg")));
    expectPreviousPicture();
}

// TIFFs as raw converters and editors write them go through libtiff; 16-bit
// samples give their high byte in both byte orders.
TEST_F(PictureReadersTest, LibraryTiffsOfEveryCommonLayout)
{
    struct Case { const char* what; LibraryTiff layout; };
    std::vector<Case> cases;
    // Starts every case from the default layout and lets the lambda change what the case is about,
    // so changes do not pile up from case to case.
    auto add = [&cases](const char* what, auto change) {
        LibraryTiff layout;
        change(layout);
        cases.push_back({what, layout});
    };
    add("several strips", [](LibraryTiff&) {});
    add("LZW", [](LibraryTiff& t) { t.compression = COMPRESSION_LZW; });
    add("Deflate", [](LibraryTiff& t) { t.compression = COMPRESSION_ADOBE_DEFLATE; });
    add("PackBits", [](LibraryTiff& t) { t.compression = COMPRESSION_PACKBITS; });
    add("16 bits, little-endian", [](LibraryTiff& t) { t.bits = 16; t.rowsPerStrip = 5; });
    add("16 bits, big-endian, LZW", [](LibraryTiff& t) { t.bits = 16; t.bigEndian = true; t.compression = COMPRESSION_LZW; });
    add("planar", [](LibraryTiff& t) { t.planar = PLANARCONFIG_SEPARATE; });
    add("planar, 16 bits", [](LibraryTiff& t) { t.planar = PLANARCONFIG_SEPARATE; t.bits = 16; });
    // 37 x 20 pixels need 3 x 2 tiles of 16, which cover 48 x 32, so the padding in the right and
    // bottom tiles must not reach the picture.
    add("tiles", [](LibraryTiff& t) { t.tileSide = 16; t.width = 37; t.height = 20; });
    // With a height of 17 the second row of tiles holds a single pixel row, here with each colour
    // in tiles of its own.
    add("tiles, planar, Deflate", [](LibraryTiff& t) {
        t.tileSide = 16; t.width = 20; t.height = 17; t.planar = PLANARCONFIG_SEPARATE;
        t.compression = COMPRESSION_ADOBE_DEFLATE;
    });
    add("RGB and alpha", [](LibraryTiff& t) { t.samples = 4; });
    add("grey", [](LibraryTiff& t) { t.samples = 1; t.photometric = PHOTOMETRIC_MINISBLACK; });
    // Stored values run the other way here, 0 being white, so they have to be inverted as well as
    // cut to their high byte.
    add("grey, white is zero, 16 bits", [](LibraryTiff& t) {
        t.samples = 1; t.photometric = PHOTOMETRIC_MINISWHITE; t.bits = 16;
    });
    for (const Case& c : cases) {
        // The cases share one file name and often one size. The reset keeps the previous case's
        // pixels from passing for this one's.
        givePreviousPicture();
        const std::string path = folder.file("lib.tif");
        ASSERT_TRUE(writeLibraryTiff(path, c.layout)) << c.what;
        std::string reason;
        ASSERT_TRUE(readTiffPicture(currentPicture, path, &reason)) << c.what << ": " << reason;
        const LibraryTiff& t = c.layout;
        ASSERT_EQ(currentPicture.width, int32_t(t.width)) << c.what;
        ASSERT_EQ(currentPicture.height, int32_t(t.height)) << c.what;
        for (uint32_t y = 0; y < t.height; ++y)
            for (uint32_t x = 0; x < t.width; ++x)
                ASSERT_EQ(currentPicture.pixels[(t.height - 1 - y) * t.width + x], expectedLibraryTiffPixel(t, x, y))
                    << c.what << " at " << x << "," << y;
    }
}

TEST_F(PictureReadersTest, TiffsNeitherReaderTakesAreRefusedWithTheReason)
{
    struct Case { const char* what; LibraryTiff layout; const char* reason; };
    std::vector<Case> cases(4);
    cases[0] = {"12 bits", {}, "unsupported TIFF depth: 12 bits per sample (8 and 16 are read)"};
    cases[0].layout.bits = 12;
    // The words in brackets are libtiff's own message, so this expectation depends on the
    // library's wording.
    cases[1] = {"CMYK of three inks", {}, "unsupported TIFF layout: CMYK (Sorry, can not handle separated image with Samples/pixel=3)"};
    cases[1].layout.photometric = PHOTOMETRIC_SEPARATED;
    cases[1].layout.compression = COMPRESSION_LZW;
    cases[2] = {"two samples of grey", {}, "unsupported TIFF layout: samples per pixel 2"};
    cases[2].layout.samples = 2;
    cases[3] = {"1 bit", {}, "unsupported TIFF depth: 1 bits per sample (8 and 16 are read)"};
    cases[3].layout.samples = 1;
    cases[3].layout.bits = 1;
    cases[3].layout.photometric = PHOTOMETRIC_MINISBLACK;
    for (const Case& c : cases) {
        const std::string path = folder.file("odd.tif");
        ASSERT_TRUE(writeLibraryTiff(path, c.layout)) << c.what;
        std::string reason;
        EXPECT_FALSE(readTiffPicture(currentPicture, path, &reason)) << c.what;
        // Unlike the prefix checks elsewhere, this compares the whole reason.
        EXPECT_EQ(reason, c.reason) << c.what;
        expectPreviousPicture();
    }
    // A strip of a compressed file cut off.
    LibraryTiff layout;
    layout.compression = COMPRESSION_LZW;
    ASSERT_TRUE(writeLibraryTiff(folder.file("lzw.tif"), layout));
    std::vector<uint8_t> bytes = readBytes(folder.file("lzw.tif"));
    std::string reason;
    // 40 bytes keep the 8-byte header, so the file is still recognised as a TIFF and the reason
    // speaks of damage, not of a foreign format.
    EXPECT_FALSE(readTiffPicture(currentPicture, save("cut.tif", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40)), &reason));
    EXPECT_EQ(reason.rfind("truncated or damaged TIFF", 0), 0u) << reason;
    expectPreviousPicture();
}

// Adobe's CMYK JPEGs store the inks inverted: red = C x K / 255 and so on.
TEST_F(PictureReadersTest, CmykJpegBecomesRgb)
{
    const int w = 16, h = 8;
    std::vector<uint8_t> cmyk(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &cmyk[(size_t(y) * w + x) * 4];
            p[0] = x < w / 2 ? 255 : 40; // cyan's stored value; 255 no ink
            p[1] = 200;
            p[2] = y < h / 2 ? 30 : 250;
            // A stored 128 for black scales each colour to about half, so a reader that ignored
            // black would miss the expected values.
            p[3] = 128;
        }
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Quality 100 without chroma subsampling keeps the loss small enough for the narrow tolerance
    // below. The pitch of 0 means tightly packed rows.
    ASSERT_EQ(tjCompress2(compressor, cmyk.data(), w, 0, h, TJPF_CMYK, &jpeg, &size, TJSAMP_444, 100, 0), 0);
    // Copied before tjFree, because libjpeg-turbo allocated the buffer and the pointer is dead
    // afterwards.
    const std::vector<uint8_t> bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(compressor);

    ASSERT_TRUE(decodePicture(currentPicture, bytes));
    ASSERT_EQ(currentPicture.width, w);
    auto near = [](int actual, int expected) { return std::abs(actual - expected) <= 3; };
    // The top left has stored inks 255, 200 and 30 with black 128, which gives red 128, green 100
    // and blue 15.
    const uint32_t topLeft = currentPicture.pixels[size_t(h - 1) * w];
    EXPECT_TRUE(near(pixelRed(topLeft), 255 * 128 / 255)) << pixelRed(topLeft);
    EXPECT_TRUE(near(pixelGreen(topLeft), 200 * 128 / 255)) << pixelGreen(topLeft);
    EXPECT_TRUE(near(pixelBlue(topLeft), 30 * 128 / 255)) << pixelBlue(topLeft);
    // At the bottom right the stored cyan is 40 and yellow 250, so red is 40 * 128 / 255 = 20 and
    // blue 125.
    const uint32_t bottomRight = currentPicture.pixels[w - 1];
    EXPECT_TRUE(near(pixelRed(bottomRight), 40 * 128 / 255)) << pixelRed(bottomRight);
    EXPECT_TRUE(near(pixelBlue(bottomRight), 250 * 128 / 255)) << pixelBlue(bottomRight);
    // The source has four channels, yet the fourth byte of a stored pixel must stay 0 as it does
    // for an RGB JPEG.
    EXPECT_EQ(topLeft >> 24, 0u);
}

TEST_F(PictureReadersTest, JpegRefusalsSayWhy)
{
    const auto jpeg = makeJpeg(64, 64);
    // The reason depends on how the bytes begin: text without a JPEG start is named as foreign,
    // while the three bytes FF D8 FF already count as a JPEG that was cut short.
    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        {{}, "empty file"},
        {{'h', 'e', 'l', 'l', 'o', '\n'}, "not a JPEG picture"},
        {std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), "truncated or damaged JPEG: "},
        {{0xFF, 0xD8, 0xFF}, "truncated or damaged JPEG: "},
    };
    for (const auto& [bytes, why] : cases) {
        std::string reason;
        EXPECT_FALSE(decodePicture(currentPicture, bytes, &reason));
        // A prefix check, because the reasons for damaged files end in a colon and may continue
        // with the decoder's detail.
        EXPECT_EQ(reason.rfind(why, 0), 0u) << reason;
        expectPreviousPicture();
    }
}
