/*
 * Tests a JPEG encoder from its tables up to the file on disk, largely against independent
 * references: a DCT in double precision, an optimal prefix code, and the libjpeg and TurboJPEG
 * decoders. Pictures are made in memory; encode() turns one into file bytes, while transform()
 * stops at coefficients and symbol counts, so that one stage can be held against the other.
 * Further tests vary what must not change the bytes: chunk length, thread count, lent memory and
 * pixel depth. The last ones write real files and check that a failure leaves the old file as it
 * was.
 */
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <queue>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <turbojpeg.h>

#include "common/pixel_buffer.h"
#include "common/thread_pool.h"
#include "imaging/jpeg_encoder.h"
#include "imaging/jpeg_internals.h"
#include "tests/natural_picture.h"
#include "tests/test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Rows follow each other without padding, so the row y from the top starts at index (height - 1 -
// y) * width.
struct Picture {
    int32_t width;
    int32_t height;
    std::vector<uint32_t> pixels; // bottom row first
};

Picture flatPicture(int32_t width, int32_t height, uint32_t colour)
{
    return {width, height, std::vector<uint32_t>(size_t(width) * size_t(height), colour)};
}

// The same seed gives the same picture on every run. The mask clears the top byte and leaves 24
// random bits of colour.
Picture noisePicture(int32_t width, int32_t height, uint64_t seed)
{
    natural_picture::Random random{seed};
    Picture p{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
    for (uint32_t& pixel : p.pixels)
        pixel = random.next() & 0xFFFFFF;
    return p;
}

Picture naturalPicture(int32_t width, int32_t height)
{
    return {width, height, makeNaturalPicture(width, height)};
}

// A failed encoding is recorded by the EXPECT but does not stop the caller, because ASSERT cannot
// be used in a function that returns a value.
std::vector<uint8_t> encode(const Picture& p, int32_t quality)
{
    std::vector<uint8_t> file;
    EXPECT_TRUE(encodeJpeg(p.pixels.data(), p.width, p.height, 32, quality, file));
    return file;
}

struct Transformed {
    CoefficientStore store;
    SymbolCounts counts;
};

// Runs the quantiser tables and the block transform without the entropy coding. Coefficients in
// the store are in zigzag order, which callers must allow for when they compare with libjpeg's
// natural order.
std::unique_ptr<Transformed> transform(const Picture& p, int32_t quality)
{
    QuantTables tables;
    makeQuantTables(quality, tables);
    auto t = std::make_unique<Transformed>();
    transformPicture(p.pixels.data(), p.width, p.height, 32, tables, t->store, t->counts);
    return t;
}

// The textbook colour conversion and DCT in double precision, on the picture
// padded with black; coefficients divided by their quantiser, not rounded.
std::vector<double> exactCoefficients(const Picture& p, int component, int32_t quality)
{
    QuantTables tables;
    makeQuantTables(quality, tables);
    // Rounded up, so that a partly covered block counts: 13 pixels give (13 + 7) / 8 = 2 blocks.
    const int32_t blocksWide = (p.width + 7) / 8, blocksHigh = (p.height + 7) / 8;
    // Here y counts from the top, as in the JPEG file, while the pixels start with the bottom row;
    // hence the flipped row index. Positions outside the picture keep r, g and b at 0, which gives
    // -128 for luminance and 0 for both chrominance components.
    auto sample = [&](int x, int y) {
        double r = 0, g = 0, b = 0;
        if (x < p.width && y < p.height) {
            const uint32_t pixel = p.pixels[size_t(p.height - 1 - y) * size_t(p.width) + size_t(x)];
            r = pixelRed(pixel), g = pixelGreen(pixel), b = pixelBlue(pixel);
        }
        // Samples are centred on zero before the DCT. Luminance has 128 taken off; the chrominance
        // formulas leave out the usual offset of 128 and so are centred already.
        if (component == 0)
            return 0.299 * r + 0.587 * g + 0.114 * b - 128;
        if (component == 1)
            return -0.16874 * r - 0.33126 * g + 0.5 * b;
        return 0.5 * r - 0.41869 * g - 0.08131 * b;
    };
    std::vector<double> out;
    for (int by = 0; by < blocksHigh; ++by)
        for (int bx = 0; bx < blocksWide; ++bx) {
            std::vector<double> block(64);
            for (int u = 0; u < 8; ++u)
                for (int v = 0; v < 8; ++v) {
                    // The definition of the DCT summed term by term, 64 terms for each
                    // coefficient, with u the vertical and v the horizontal frequency. It is slow,
                    // but shares no shortcut with the transform under test.
                    double sum = 0;
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 8; ++x)
                            sum += sample(bx * 8 + x, by * 8 + y) * std::cos((2 * y + 1) * u * kPi / 16) *
                                   std::cos((2 * x + 1) * v * kPi / 16);
                    const double cu = u == 0 ? std::sqrt(0.5) : 1, cv = v == 0 ? std::sqrt(0.5) : 1;
                    const int zz = ZigzagIndex[u][v];
                    // The quantiser is looked up by the same zigzag index under which the result
                    // is stored. The quotient stays unrounded so that the caller can tell when it
                    // lies close to a half.
                    block[zz] = 0.25 * cu * cv * sum / tables.quantTable[component == 0 ? 0 : 1][zz];
                }
            out.insert(out.end(), block.begin(), block.end());
        }
    return out;
}

// Segments of a file up to EOI; the entropy-coded data after SOS goes to scan.
struct Segment {
    // The body leaves out the marker and the two length bytes; it is empty for SOI and EOI.
    uint8_t marker;
    std::vector<uint8_t> body;
};

// Returns no segments when a marker does not start with 0xFF or a length does not fit the file.
// The scan is assigned only once an SOS segment has been read.
std::vector<Segment> parseSegments(const std::vector<uint8_t>& file, std::vector<uint8_t>& scan)
{
    std::vector<Segment> segments;
    size_t i = 0;
    while (i + 1 < file.size()) {
        if (file[i] != 0xFF)
            return {};
        const uint8_t marker = file[i + 1];
        i += 2;
        // SOI and EOI stand alone, with no length field, so they must be handled before the length
        // is read.
        if (marker == 0xD8 || marker == 0xD9) {
            segments.push_back({marker, {}});
            if (marker == 0xD9)
                break;
            continue;
        }
        if (i + 2 > file.size())
            return {};
        // The length is big-endian and counts its own two bytes: anything below 2 is malformed,
        // and a length of 67 leaves a body of 65 bytes.
        const size_t length = size_t(file[i]) << 8 | file[i + 1];
        if (length < 2 || i + length > file.size())
            return {};
        segments.push_back({marker, std::vector<uint8_t>(file.begin() + long(i) + 2, file.begin() + long(i + length))});
        i += length;
        if (marker == 0xDA) {
            // Inside entropy-coded data a 0xFF byte is followed by a stuffed 0x00, so 0xFF with
            // anything else after it is the next marker. A stuffed pair is stepped over as one,
            // and its zero stays in the scan.
            const size_t start = i;
            while (i + 1 < file.size() && !(file[i] == 0xFF && file[i + 1] != 0x00))
                i += file[i] == 0xFF ? 2 : 1;
            scan.assign(file.begin() + long(start), file.begin() + long(i));
        }
    }
    EXPECT_EQ(i, file.size()) << "bytes after EOI";
    return segments;
}

// Reads the quantised coefficients back with libjpeg; false if it reported
// any error or warning (such as corrupt entropy-coded data).
struct DecodedCoefficients {
    int width = 0, height = 0;
    std::vector<std::vector<int16_t>> component; // natural order, blocks in raster order
};

// The manager has to stay the first member: libjpeg hands back only a pointer to it, which the
// handlers cast to the whole struct to reach the jump buffer.
struct StrictErrors {
    jpeg_error_mgr manager;
    jmp_buf failed;
};

bool readCoefficients(const std::vector<uint8_t>& file, DecodedCoefficients& out)
{
    jpeg_decompress_struct cinfo;
    StrictErrors errors;
    cinfo.err = jpeg_std_error(&errors.manager);
    // libjpeg requires that error_exit does not return, and the default one ends the process. The
    // jump goes back to the setjmp below instead, so a broken file fails one test and not the
    // whole run.
    errors.manager.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<StrictErrors*>(c->err)->failed, 1); };
    // Level -1 marks a warning, such as corrupt data that libjpeg would patch over and go on with.
    // Here it counts as a failure; trace messages, from level 0 up, are ignored.
    errors.manager.emit_message = [](j_common_ptr c, int level) {
        if (level < 0)
            longjmp(reinterpret_cast<StrictErrors*>(c->err)->failed, 1);
    };
    jpeg_create_decompress(&cinfo);
    // setjmp returns 0 when it is first called and 1 when a handler jumps back, so this branch is
    // the common way out for errors in the calls below.
    if (setjmp(errors.failed)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Undoes the entropy coding only. There is no dequantisation, inverse DCT or colour
    // conversion, so the values can be compared exactly.
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
    out.width = int(cinfo.image_width);
    out.height = int(cinfo.image_height);
    out.component.assign(size_t(cinfo.num_components), {});
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& info = cinfo.comp_info[c];
        for (JDIMENSION row = 0; row < info.height_in_blocks; ++row) {
            // Asks for one row of blocks at a time, read-only (FALSE). The pointer is good only
            // until the next access, so the values are copied out at once.
            JBLOCKARRAY blocks = cinfo.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c], row, 1, FALSE);
            for (JDIMENSION col = 0; col < info.width_in_blocks; ++col)
                out.component[size_t(c)].insert(out.component[size_t(c)].end(), blocks[0][col], blocks[0][col] + 64);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Peak signal-to-noise ratio in decibels between the picture and its decoded file, over the three
// colour channels. A higher value means a closer match.
double psnrAfterDecoding(const Picture& p, const std::vector<uint8_t>& file)
{
    tjhandle handle = tjInitDecompress();
    std::vector<uint32_t> decoded(p.pixels.size());
    // The layout asked for is that of Picture: bottom row first, blue in the lowest byte on a
    // little-endian machine, and a pitch of 0 for rows without padding. The accurate DCT keeps the
    // decoder's own error small.
    const int failed = tjDecompress2(handle, file.data(), static_cast<unsigned long>(file.size()),
                                     reinterpret_cast<unsigned char*>(decoded.data()), p.width, 0, p.height,
                                     TJPF_BGRX, TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT);
    tjDestroy(handle);
    EXPECT_EQ(failed, 0);
    double squared = 0;
    // Shifts of 0, 8 and 16 cover the colour bytes; the fourth byte is left out because its
    // decoded content is not defined.
    for (size_t i = 0; i < decoded.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const double e = double(p.pixels[i] >> shift & 0xFF) - double(decoded[i] >> shift & 0xFF);
            squared += e * e;
        }
    // This is 10 log10(255² / mean squared error), where the mean runs over three values a pixel.
    return 10 * std::log10(255.0 * 255.0 * 3 * double(decoded.size()) / squared);
}

} // namespace

// ---------------------------------------------------------------- tables

TEST(JpegTables, ZigzagWalksTheDiagonals)
{
    const uint8_t firstRow[8] = {0, 1, 5, 6, 14, 15, 27, 28};
    EXPECT_TRUE(std::equal(firstRow, firstRow + 8, ZigzagIndex[0]));
    int rowOf[64], columnOf[64];
    // -1 stands for an index not met yet. The 64 positions have to give 64 different indices below
    // 64, so after the loop no -1 is left for the neighbour check to read.
    std::fill(rowOf, rowOf + 64, -1);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            ASSERT_LT(ZigzagIndex[r][c], 64);
            ASSERT_EQ(rowOf[ZigzagIndex[r][c]], -1) << "index used twice";
            rowOf[ZigzagIndex[r][c]] = r;
            columnOf[ZigzagIndex[r][c]] = c;
        }
    // The larger of the row and column steps may be at most 1, which allows a move along an edge
    // or a diagonal.
    for (int i = 1; i < 64; ++i) // every step goes to a neighbouring position
        EXPECT_LE(std::max(std::abs(rowOf[i] - rowOf[i - 1]), std::abs(columnOf[i] - columnOf[i - 1])), 1) << i;
}

TEST(JpegTables, QualityScaling)
{
    // Entries at natural (row, column) of the luminance and chrominance tables:
    // round((s * base + 50) / 100), halves to even, with s = 200 - 2 quality.
    struct Entry {
        int32_t quality;
        int table, row, column;
        int32_t expected;
    };
    // Worked through for quality 95: s = 200 - 190 = 10, so base 10 gives (100 + 50) / 100 = 1.5,
    // which goes to the even 2. At quality 75, s is 50 and base 16 gives 850 / 100 = 8.5, which
    // goes down to 8. Halves in both directions tell this rounding from plain rounding up.
    const Entry entries[] = {
        {95, 0, 0, 0, 2},   // 16: 2.1
        {95, 0, 0, 1, 2},   // 11: 1.6
        {95, 0, 0, 2, 2},   // 10: 1.5, half to even
        {95, 0, 6, 5, 13},  // 121: 12.6
        {95, 0, 7, 7, 10},  // 99: 10.4
        {95, 1, 0, 0, 2},   // 17: 2.2
        {95, 1, 7, 7, 10},  // 99: 10.4
        {75, 0, 0, 0, 8},   // 16: 8.5, half to even
        {75, 0, 0, 1, 6},   // 11: 6
        {75, 0, 6, 5, 61},  // 121: 61
        {50, 0, 0, 0, 16},  // 16: 16.5
        {50, 0, 0, 1, 12},  // 11: 11.5
        {50, 0, 6, 5, 122}, // 121: 121.5
        {50, 1, 7, 7, 100}, // 99: 99.5
        {100, 0, 7, 7, 1},  // 0.5 rounds to 0, raised to 1
    };
    for (const Entry& e : entries) {
        QuantTables tables;
        makeQuantTables(e.quality, tables);
        EXPECT_EQ(tables.quantTable[e.table][ZigzagIndex[e.row][e.column]], e.expected)
            << "quality " << e.quality << " table " << e.table << " at " << e.row << "," << e.column;
    }

    // At quality 100, s is 0, so the base entry drops out and each quantiser comes to the lowest
    // allowed value.
    QuantTables q100;
    makeQuantTables(100, q100);
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(q100.quantTable[t][i], 1);

    QuantTables q75;
    makeQuantTables(75, q75);
    // Accepted qualities run from 50 to 100, and whatever lies outside gets 75 instead of the
    // nearest limit. 49 and 101 test both edges.
    for (int32_t outside : {49, 101, 0, -20, 1000}) {
        EXPECT_EQ(effectiveQuality(outside), 75);
        QuantTables tables;
        makeQuantTables(outside, tables);
        EXPECT_EQ(std::memcmp(tables.quantTable, q75.quantTable, sizeof tables.quantTable), 0) << outside;
    }
}

TEST(JpegTables, ReciprocalsUndoTheAanScaling)
{
    QuantTables tables;
    makeQuantTables(80, tables);
    for (int t = 0; t < 2; ++t)
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column) {
                // The AAN form of the DCT leaves each output multiplied by a factor that depends
                // on its row and column, and the reciprocal removes it in the same multiplication
                // that quantises. For k = 0 the cosine is that of 4π/16, so the DC factor is (1 /
                // (4 * 0.7071))² = 1/8, the usual scale for a sum of 64 samples.
                auto descale = [](int k) { return 1 / (4 * std::cos((k == 0 ? 4 : k) * kPi / 16)); };
                const int zz = ZigzagIndex[row][column];
                const double expected = descale(row) * descale(column) / tables.quantTable[t][zz];
                // The tolerance is relative, since the reciprocals differ widely in size between
                // low and high frequencies; 1e-7 is about the precision of a float.
                EXPECT_NEAR(tables.reciprocal[t][zz], expected, expected * 1e-7);
            }
}

// ---------------------------------------------------------------- Huffman tables

namespace {

// Checks what a decoder needs of a table and returns the number of bits the
// counted symbols take.
uint64_t expectUsableTable(const uint64_t frequency[256], const HuffmanTable& table, const std::string& name)
{
    SCOPED_TRACE(name);
    // bits[l] is the number of codes of length l, so their sum must equal the number of symbols
    // that occur. The reserved symbol is counted in neither.
    int coded = 0, sum = 0;
    for (int s = 0; s < 256; ++s)
        coded += frequency[s] != 0;
    for (int l = 1; l <= 16; ++l)
        sum += table.bits[l];
    EXPECT_EQ(table.count, coded);
    EXPECT_EQ(sum, coded);

    double kraft = 0;
    uint64_t cost = 0;
    for (int s = 0; s < 256; ++s) {
        const int length = table.length[s];
        if (frequency[s] == 0) {
            EXPECT_EQ(length, 0) << "symbol " << s;
            continue;
        }
        EXPECT_GE(length, 1) << "symbol " << s;
        EXPECT_LE(length, 16) << "symbol " << s;
        // JPEG does not allow a code made of ones only, because the ones that fill the last byte
        // of a scan could be taken for it.
        EXPECT_NE(table.code[s], (1u << length) - 1) << "all-ones code for symbol " << s;
        // Sums 2^-length over the codes. Above 1 the lengths could not belong to any prefix code.
        kraft += std::ldexp(1.0, -length);
        cost += frequency[s] * uint64_t(length);
        // Cuts each code of equal or greater length down to this one's length and compares. For
        // equal lengths nothing is cut, so this also shows that no two symbols share a code.
        for (int other = 0; other < 256; ++other) { // prefix-free
            if (other != s && frequency[other] != 0 && table.length[other] >= length) {
                EXPECT_NE(table.code[other] >> (table.length[other] - length), table.code[s])
                    << "code of " << s << " is a prefix of the code of " << other;
            }
        }
    }
    EXPECT_LE(kraft, 1.0);
    // HUFFVAL lists the symbols in the order of their codes.
    for (int k = 1; k < table.count; ++k) {
        // A decoder rebuilds the codes from the lengths and this order alone. So lengths must not
        // fall along the list, and within one length each code must be the previous one plus 1.
        const int a = table.huffval[k - 1], b = table.huffval[k];
        EXPECT_TRUE(table.length[a] < table.length[b] ||
                    (table.length[a] == table.length[b] && table.code[a] + 1 == table.code[b]));
    }
    return cost;
}

// Bits of an optimal prefix code for the symbols and the reserved one.
uint64_t optimalCost(const uint64_t frequency[256])
{
    // Huffman's method on weights alone: the two smallest are merged until one is left. Each merge
    // puts one more bit on every symbol beneath it, so the sum of the merged weights is the total
    // bit count. For the frequencies 2, 1, 1 and the reserved 1, the merges are 2, 3 and 5, which
    // makes 10 bits.
    std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> queue;
    for (int s = 0; s < 256; ++s)
        if (frequency[s] != 0)
            queue.push(frequency[s]);
    // The reserved symbol enters with frequency 1, as in the table builder, so its cost is part of
    // the result.
    queue.push(1);
    uint64_t cost = 0;
    while (queue.size() > 1) {
        const uint64_t a = queue.top();
        queue.pop();
        const uint64_t b = queue.top();
        queue.pop();
        cost += a + b;
        queue.push(a + b);
    }
    return cost;
}

int longestLength(const HuffmanTable& table)
{
    // Symbols that do not occur have length 0 and cannot raise the maximum.
    return *std::max_element(table.length, table.length + 256);
}

} // namespace

TEST(JpegHuffman, TiesGoToTheSymbolFoundLast)
{
    // With the reserved symbol (frequency 1): 256 and 2 merge first; then 1
    // and, of the two entries of frequency 2, the later one (the 256 branch).
    uint64_t frequency[256] = {};
    frequency[0] = 2;
    frequency[1] = 1;
    frequency[2] = 1;
    HuffmanTable table;
    buildHuffmanTable(frequency, table);
    // The other choice in the tie would give all four symbols two bits. Both trees cost 10 bits,
    // so a cost check could not tell them apart and only these lengths pin the rule. The reserved
    // symbol would have the second code of three bits, 111, which is left out of bits[3].
    EXPECT_EQ(table.bits[1], 1);
    EXPECT_EQ(table.bits[2], 1);
    EXPECT_EQ(table.bits[3], 1);
    ASSERT_EQ(table.count, 3);
    EXPECT_EQ(std::vector<int>(table.huffval, table.huffval + 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(table.code[0], 0b0);
    EXPECT_EQ(table.code[1], 0b10);
    EXPECT_EQ(table.code[2], 0b110);
    EXPECT_EQ(table.length[2], 3);
}

TEST(JpegHuffman, TablesAreUsableAndOptimalBelowSixteenBits)
{
    struct Case {
        const char* name;
        // Gives the count for each symbol from 0 to 255; 0 means that the symbol does not occur
        // and must get no code.
        std::function<uint64_t(int)> frequency;
        bool limited; // lengths beyond 16 had to be shortened
    };
    // Fixed seed, so the random tables are the same on every run. Adding 1 keeps each count above
    // zero, so that all 256 symbols are coded.
    natural_picture::Random random{99};
    std::vector<uint64_t> noise(256);
    for (auto& f : noise)
        f = 1 + random.next() % 5000;
    // Counts that grow as fast as powers of two or Fibonacci numbers make each merge take in the
    // tree built so far, so the code length rises by about one bit a symbol. Forty or thirty such
    // symbols go well past 16 bits. The last case adds hundreds of rare symbols that compete for
    // the long codes.
    const Case cases[] = {
        {"one symbol", [](int s) { return s == 7 ? 1000u : 0u; }, false},
        {"two symbols", [](int s) { return s == 0 ? 5u : s == 255 ? 1u : 0u; }, false},
        {"all symbols alike", [](int) { return 10u; }, false},
        {"random", [&](int s) { return noise[size_t(s)]; }, false},
        {"sparse random", [&](int s) { return s % 7 == 0 ? noise[size_t(s)] : 0; }, false},
        {"powers of two", [](int s) { return s < 40 ? uint64_t(1) << s : 0; }, true},
        {"Fibonacci", [](int s) {
             uint64_t a = 1, b = 1;
             // One Fibonacci step without a temporary: after b becomes a + b, the new b minus the
             // old a is the old b. The results for s = 0, 1, 2, 3 are 1, 1, 2, 3.
             for (int i = 0; i < s; ++i)
                 b = a + b, a = b - a;
             return s < 30 ? a : 0;
         }, true},
        {"Fibonacci among many rare symbols", [](int s) {
             uint64_t a = 1, b = 1;
             for (int i = 0; i < s; ++i)
                 b = a + b, a = b - a;
             return s < 25 ? a : 1;
         }, true},
    };
    for (const Case& c : cases) {
        uint64_t frequency[256];
        for (int s = 0; s < 256; ++s)
            frequency[s] = c.frequency(s);
        HuffmanTable table;
        buildHuffmanTable(frequency, table);
        const uint64_t cost = expectUsableTable(frequency, table, c.name);
        // A shortened table costs more than the free optimum, so for it only the longest length is
        // compared.
        if (c.limited) {
            EXPECT_EQ(longestLength(table), 16) << c.name;
        } else {
            // The reserved symbol had one of the longest codes.
            EXPECT_EQ(cost + uint64_t(longestLength(table)), optimalCost(frequency)) << c.name;
        }
    }

    // With no symbols at all the builder must still return, with a table of no codes.
    uint64_t none[256] = {};
    HuffmanTable empty;
    buildHuffmanTable(none, empty);
    EXPECT_EQ(empty.count, 0);
}

// ---------------------------------------------------------------- block transform

TEST(JpegTransform, CoefficientsMatchTheExactDct)
{
    struct Case {
        const char* name;
        Picture picture;
        int32_t quality;
    };
    // One pixel fills a corner of its 8x8 block and the other 63 are padding, which gives strong
    // edges in both directions.
    Picture white = flatPicture(1, 1, packPixel(255, 255, 255));
    const Case cases[] = {
        {"noise 8x8, unit quantisers", noisePicture(8, 8, 3), 100},
        {"noise 16x8", noisePicture(16, 8, 4), 75},
        {"one white pixel padded black", white, 95},
        {"natural 13x11 padded black right and below", naturalPicture(13, 11), 95},
        {"natural 40x24", naturalPicture(40, 24), 50},
        {"saturated blue, extreme Cb", flatPicture(24, 16, packPixel(0, 0, 255)), 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The size checks come first, because the loop below uses one index for both coefficient
        // arrays and both must have the same block count.
        const auto t = transform(c.picture, c.quality);
        ASSERT_EQ(t->store.blocksWide, (c.picture.width + 7) / 8);
        ASSERT_EQ(t->store.blocksHigh, (c.picture.height + 7) / 8);
        for (int component = 0; component < 3; ++component) {
            const std::vector<double> exact = exactCoefficients(c.picture, component, c.quality);
            ASSERT_EQ(exact.size(), t->store.blockCount() * 64);
            // Wrong values are counted and reported once per component, so that a general fault
            // does not print thousands of lines.
            int mismatches = 0;
            for (size_t i = 0; i < exact.size(); ++i) {
                // Both sides hold zigzag order, so the index needs no mapping. Near a half either
                // neighbour is accepted: an exact 2.497 allows 2 or 3, while 2.4 allows 2 alone.
                const int ours = t->store.component[component][i];
                // Single precision may tip values this close to a half.
                if (std::abs(std::abs(exact[i] - std::floor(exact[i])) - 0.5) < 0.01)
                    mismatches += ours != std::floor(exact[i]) && ours != std::ceil(exact[i]);
                else
                    mismatches += ours != std::nearbyint(exact[i]);
            }
            EXPECT_EQ(mismatches, 0) << "component " << component;
        }
    }
}

TEST(JpegTransform, FlatPictureHasOnlyDcDifferencesOfZeroAndEob)
{
    const auto t = transform(flatPicture(24, 16, packPixel(200, 100, 50)), 90);
    const size_t blocks = t->store.blockCount();
    // 24 x 16 pixels are 3 x 2 blocks.
    ASSERT_EQ(blocks, 6u);
    int firstDcCategory[3];
    for (int c = 0; c < 3; ++c) {
        const int16_t* first = t->store.block(c, 0);
        // A DC of zero would fall in category 0, upset the counts below and give __builtin_clz an
        // argument for which it is undefined.
        ASSERT_NE(first[0], 0);
        // The category is the number of bits in the magnitude: for 5, clz gives 29 and 32 - 29 =
        // 3.
        firstDcCategory[c] = 32 - __builtin_clz(unsigned(std::abs(first[0])));
        for (size_t b = 0; b < blocks; ++b) {
            const int16_t* block = t->store.block(c, b);
            EXPECT_EQ(block[0], first[0]);
            EXPECT_TRUE(std::all_of(block + 1, block + 64, [](int16_t v) { return v == 0; }));
        }
    }
    const SymbolCounts& n = t->counts;
    // DC values are coded as differences from the block before, and the first block's from 0. So
    // one block carries the full value and the other five a difference of 0.
    EXPECT_EQ(n.dc[0][0], blocks - 1);
    EXPECT_EQ(n.dc[0][firstDcCategory[0]], 1u);
    EXPECT_EQ(n.ac[0][0x00], blocks);
    // Cb and Cr share table 1, so its counts are the sum over two components: 10 zero differences
    // and 12 EOBs.
    EXPECT_EQ(n.dc[1][0], 2 * (blocks - 1));
    EXPECT_EQ(n.ac[1][0x00], 2 * blocks);
    uint64_t total = 0;
    for (int t2 = 0; t2 < 2; ++t2)
        for (int s = 0; s < 256; ++s)
            total += n.ac[t2][s] + n.dc[t2][s];
    // Six blocks in three components, each with one DC and one AC symbol, make 36.
    EXPECT_EQ(total, 6 * blocks) << "symbols other than the DC categories and EOB";

    // Decoded back, every block is the same colour again.
    DecodedCoefficients decoded;
    // Every block must come back with the same DC, which also shows that the decoder's running sum
    // of differences does not drift.
    ASSERT_TRUE(readCoefficients(encode(flatPicture(24, 16, packPixel(200, 100, 50)), 90), decoded));
    for (const auto& component : decoded.component)
        for (size_t b = 0; b < blocks; ++b)
            EXPECT_EQ(component[b * 64], component[0]);
}

TEST(JpegTransform, Grey128GivesAllZeroCoefficients)
{
    // Grey 128 becomes 0 once luminance is centred, and equal channels give no chrominance, so
    // there is nothing left to code.
    const Picture grey = flatPicture(8, 8, packPixel(128, 128, 128));
    const auto t = transform(grey, 100);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(std::all_of(t->store.block(c, 0), t->store.block(c, 0) + 64, [](int16_t v) { return v == 0; }))
            << "component " << c;
    EXPECT_EQ(t->counts.dc[0][0], 1u);

    // Each table holds one symbol with the one-bit code 0: six 0 bits for DC
    // category 0 and EOB of three blocks, then the byte is filled with ones.
    std::vector<uint8_t> scan;
    // Only the scan is of interest here; the list of segments is dropped.
    parseSegments(encode(grey, 100), scan);
    EXPECT_EQ(scan, std::vector<uint8_t>{0x03});
}

// ---------------------------------------------------------------- the file

TEST(JpegFile, SegmentsInOrder)
{
    // A width above 255 makes both bytes of its field matter, and a height of 21 is not a multiple
    // of 8, so the header must give the true size and not the padded one.
    const Picture p = naturalPicture(300, 21);
    const std::vector<uint8_t> file = encode(p, 90);
    std::vector<uint8_t> scan;
    const std::vector<Segment> s = parseSegments(file, scan);
    std::vector<int> markers;
    for (const Segment& segment : s)
        markers.push_back(segment.marker);
    // An ASSERT, because the checks below pick segments by their position in this list.
    ASSERT_EQ(markers, (std::vector<int>{0xD8, 0xE0, 0xFE, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA, 0xD9}));

    // The JFIF header: version 1.1, density 1 x 1 without a unit, and no thumbnail.
    EXPECT_EQ(s[1].body, (std::vector<uint8_t>{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(std::string(s[2].body.begin(), s[2].body.end()), kJpegComment);
    EXPECT_FALSE(s[2].body.empty());

    QuantTables tables;
    makeQuantTables(90, tables);
    for (int t = 0; t < 2; ++t) {
        // One byte for precision and table number, then 64 quantisers of one byte each in zigzag
        // order.
        ASSERT_EQ(s[3 + t].body.size(), 65u);
        EXPECT_EQ(s[3 + t].body[0], t);
        for (int zz = 0; zz < 64; ++zz)
            EXPECT_EQ(s[3 + t].body[1 + zz], tables.quantTable[t][zz]);
    }

    // Eight bits a sample, height 21, width 0x012C = 300, three components. Sampling 0x11 for each
    // means that chrominance is not reduced; the byte after it selects the quantiser table, 0 for
    // luminance and 1 for the others.
    EXPECT_EQ(s[5].body, (std::vector<uint8_t>{8, 0, 21, 0x01, 0x2C, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1}));

    // The high half of the byte is 0 for DC and 1 for AC, the low half the table number. Luminance
    // has both its tables before chrominance.
    const uint8_t classes[4] = {0x00, 0x10, 0x01, 0x11};
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint8_t>& body = s[6 + i].body;
        ASSERT_GE(body.size(), 17u);
        EXPECT_EQ(body[0], classes[i]);
        int count = 0;
        for (int l = 1; l <= 16; ++l)
            count += body[size_t(l)];
        // The class byte, 16 counts, then one byte for each symbol counted, with nothing after it.
        EXPECT_EQ(body.size(), 17u + size_t(count));
    }

    // Component 1 uses DC and AC table 0, the other two use table 1. The closing 0, 63, 0 says
    // that this single scan carries all coefficients at full precision.
    EXPECT_EQ(s[10].body, (std::vector<uint8_t>{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));

    ASSERT_FALSE(scan.empty());
    // The increment inside the check steps over the stuffed zero, so that it is not looked at as
    // data of its own.
    for (size_t i = 0; i < scan.size(); ++i)
        if (scan[i] == 0xFF) {
            ASSERT_LT(i + 1, scan.size());
            EXPECT_EQ(scan[++i], 0x00) << "unstuffed 0xFF at " << i;
        }
}

// Coefficients from transform() are held against those libjpeg reads from the finished file, so
// whatever the entropy coder loses or shifts shows up as a mismatch. This says nothing of the
// transform itself, which is tested above.
TEST(JpegFile, DecodesToTheCoefficientsStored)
{
    struct Case {
        const char* name;
        Picture picture;
        int32_t quality;
    };
    // Sizes that are no multiple of 8 test the padding on the right and below. Noise at quality
    // 100 leaves large coefficients and a wide spread of symbols.
    const Case cases[] = {
        {"1 x 1", flatPicture(1, 1, packPixel(10, 200, 30)), 75},
        {"13 x 11", naturalPicture(13, 11), 100},
        {"2 x 300", naturalPicture(2, 300), 60},
        {"natural 301 x 203", naturalPicture(301, 203), 95},
        {"noise, long codes", noisePicture(64, 64, 8), 100},
        {"2048 x 1024, a store of several megabytes", naturalPicture(2048, 1024), 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = transform(c.picture, c.quality);
        DecodedCoefficients decoded;
        ASSERT_TRUE(readCoefficients(encode(c.picture, c.quality), decoded));
        EXPECT_EQ(decoded.width, c.picture.width);
        EXPECT_EQ(decoded.height, c.picture.height);
        ASSERT_EQ(decoded.component.size(), 3u);
        for (int comp = 0; comp < 3; ++comp) {
            // All three components must have the full block count, as chrominance is stored at
            // full resolution.
            ASSERT_EQ(decoded.component[comp].size(), t->store.blockCount() * 64);
            int mismatches = 0;
            for (size_t b = 0; b < t->store.blockCount(); ++b)
                for (int row = 0; row < 8; ++row)
                    for (int column = 0; column < 8; ++column)
                        mismatches += decoded.component[comp][b * 64 + size_t(row * 8 + column)] !=
                                      t->store.block(comp, b)[ZigzagIndex[row][column]];
            EXPECT_EQ(mismatches, 0) << "component " << comp;
        }
    }
}

TEST(JpegFile, NaturalPictureSurvivesQuality95)
{
    const Picture p = naturalPicture(256, 192);
    // 42 dB corresponds to a mean squared error of about 4.1, or roughly two levels out of 255 for
    // each colour value.
    EXPECT_GT(psnrAfterDecoding(p, encode(p, 95)), 42.0);
}

// The scan is coded in chunks that start at any bit of a byte and are joined
// afterwards; the file is the one a single chunk gives, for any chunk length
// and thread count. The noise picture at quality 100 codes to many 0xFF
// bytes, so that joins that make one occur too.
TEST(JpegFile, ChunksJoinToTheBytesOfOneScan)
{
    // The thread count is shared by the whole process, so it is put back at the end for the tests
    // that follow.
    const int previousThreads = workerThreadCount();
    for (const Picture& p : {naturalPicture(203, 77), noisePicture(512, 256, 3)})
        for (int32_t quality : {75, 100}) {
            std::vector<uint8_t> single;
            setWorkerThreadCount(1);
            // SIZE_MAX blocks a chunk puts the whole scan into one chunk, so nothing is joined.
            // This file is the reference for each combination below.
            ASSERT_TRUE(encodeJpeg(p.pixels.data(), p.width, p.height, 32, quality, single, SIZE_MAX));
            for (size_t chunkBlocks : {size_t(1), size_t(2), size_t(7), size_t(100)})
                for (int threads : {1, 4}) {
                    setWorkerThreadCount(threads);
                    std::vector<uint8_t> chunked;
                    ASSERT_TRUE(encodeJpeg(p.pixels.data(), p.width, p.height, 32, quality, chunked, chunkBlocks));
                    // Compares to a bool, so that a failure prints the parameters and not two
                    // whole files.
                    EXPECT_TRUE(chunked == single) << p.width << " x " << p.height << ", quality " << quality
                                                   << ", chunks of " << chunkBlocks << ", " << threads << " threads";
                }
        }
    setWorkerThreadCount(previousThreads);
}

// Memory lent for the coefficients holds whatever it held before; the file
// is the one fresh stores give. A piece is used for one component when it
// holds a whole one (blocks x 64 coefficients of two bytes) and is aligned
// for them, and otherwise left untouched.
TEST(JpegFile, LentMemoryGivesTheSameBytes)
{
    const Picture p = naturalPicture(203, 77);
    // For 203 x 77 pixels this is 26 * 10 blocks * 64 coefficients * 2 bytes = 33280 bytes.
    const size_t component = size_t((203 + 7) / 8) * size_t((77 + 7) / 8) * 64 * sizeof(int16_t);
    const std::vector<uint8_t> fresh = encode(p, 90);
    struct Case {
        const char* name;
        std::vector<size_t> sizes; // one piece each
        size_t misalign;           // bytes the pieces start past an aligned start
        int used;                  // pieces the encoder writes
    };
    // In the case a byte short, the first piece has to be passed over and the second still used,
    // so an unfit piece must not end the search. Of four fitting pieces one stays untouched, as
    // there are just three components.
    const Case cases[] = {
        {"none", {}, 0, 0},
        {"one of a component", {component}, 0, 1},
        {"three of a component", {component, component, component}, 0, 3},
        {"more than three, larger", {component + 99, component * 2, component, component}, 0, 3},
        {"a byte short", {component - 1, component}, 0, 1},
        {"odd start", {component, component}, 1, 0},
    };
    // A known fill makes use visible: a piece with any other byte in it afterwards has been
    // written to.
    constexpr uint8_t kOld = 0xA5;
    for (const Case& c : cases) {
        std::vector<std::vector<uint8_t>> pieces;
        std::vector<LentMemory> lent;
        for (size_t size : c.sizes) {
            // The extra 8 bytes lie outside the size that is lent, and show a write past the end.
            // Growing the outer vector moves the inner ones without moving their buffers, so the
            // pointers already in lent stay valid.
            pieces.emplace_back(size + c.misalign + 8, kOld);
            lent.push_back({pieces.back().data() + c.misalign, size});
        }
        CoefficientStore store;
        std::vector<uint8_t> file;
        ASSERT_TRUE(encodeJpeg(p.pixels.data(), p.width, p.height, 32, 90, JpegMetadata::none, CarriedMetadata{},
                               lent, file, store));
        // Had the encoder relied on lent memory being zero, the old fill would show up here as
        // different bytes.
        EXPECT_TRUE(file == fresh) << c.name;
        int used = 0;
        for (const auto& piece : pieces)
            used += std::any_of(piece.begin(), piece.end(), [](uint8_t b) { return b != kOld; });
        EXPECT_EQ(used, c.used) << c.name;
        for (const auto& piece : pieces) // never past the component's end
            EXPECT_TRUE(std::all_of(piece.begin() + std::min(c.misalign + component, piece.size()), piece.end(),
                                    [](uint8_t b) { return b == kOld; }))
                << c.name;
    }
}

TEST(JpegFile, TwentyFourBitInputMatchesThirtyTwo)
{
    const Picture p = naturalPicture(13, 9);
    // Rows of 24-bit pixels are padded to a multiple of four bytes: 13 * 3 = 39 becomes 40.
    const size_t rowBytes = (13 * 3 + 3) & ~size_t(3);
    std::vector<uint32_t> packed((rowBytes * 9 + 3) / 4, 0xDEADBEEF); // row padding left as garbage
    auto* bytes = reinterpret_cast<uint8_t*>(packed.data());
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) {
            const uint32_t pixel = p.pixels[size_t(y * 13 + x)];
            // Copies the low three bytes of the pixel, which on a little-endian machine are its
            // colour bytes; the unused top byte is dropped.
            std::memcpy(bytes + size_t(y) * rowBytes + size_t(x) * 3, &pixel, 3);
        }
    std::vector<uint8_t> file24;
    ASSERT_TRUE(encodeJpeg(packed.data(), 13, 9, 24, 80, file24));
    // Equality also shows that the garbage in the padding byte of each row is not taken for
    // pixels.
    EXPECT_EQ(file24, encode(p, 80));
}

// ---------------------------------------------------------------- JPEGMAIN

TEST(JpegMain, WritesTheEncodedFile)
{
    ScratchFolder folder;
    const std::string path = folder.file("out.jpg");
    writeBytes(path, std::vector<uint8_t>(100000, 7)); // a longer file is replaced whole
    Picture p = naturalPicture(50, 30);
    ASSERT_EQ(JPEGMAIN(path.c_str(), p.pixels.data(), p.width, p.height, 32, 88), 0);
    EXPECT_EQ(readBytes(path), encode(p, 88));
    // One entry in the folder means that no helper file was left beside the result.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "files left behind";
}

TEST(JpegMain, FailureIsReportedAndLeavesTheOldFile)
{
    ScratchFolder folder;
    const std::string existing = folder.file("old.jpg");
    const std::vector<uint8_t> oldBytes = {'o', 'l', 'd'};
    writeBytes(existing, oldBytes);
    writeBytes(folder.file("plain"), {1});
    std::filesystem::create_directory(folder.file("folder"));
    // Holds 256 pixels, far fewer than some of the sizes below claim, so those sizes must be
    // refused before any pixel is read.
    Picture p = naturalPicture(16, 16);

    struct Case {
        const char* name;
        std::string path;
        const uint32_t* pixels;
        int32_t width, height, bitsPerPixel;
    };
    // The first four cases fail because of the path, the others because of the picture. The latter
    // aim at the existing file, which must keep its bytes although its name could be written to.
    const Case cases[] = {
        {"folder missing", folder.file("missing/out.jpg"), p.pixels.data(), 16, 16, 32},
        {"under a plain file", folder.file("plain/out.jpg"), p.pixels.data(), 16, 16, 32},
        {"name of a folder", folder.file("folder"), p.pixels.data(), 16, 16, 32},
        {"empty name", "", p.pixels.data(), 16, 16, 32},
        {"16 bits per pixel", existing, p.pixels.data(), 16, 16, 16},
        {"8 bits per pixel", existing, p.pixels.data(), 16, 16, 8},
        {"zero width", existing, p.pixels.data(), 0, 16, 32},
        {"negative height", existing, p.pixels.data(), 16, -1, 32},
        {"width beyond 65535", existing, p.pixels.data(), 65536, 1, 32},
        {"width beyond what decoders read", existing, p.pixels.data(), 65501, 1, 32},
        {"no pixels", existing, nullptr, 16, 16, 32},
    };
    for (const Case& c : cases) {
        EXPECT_NE(JPEGMAIN(c.path.c_str(), c.pixels, c.width, c.height, c.bitsPerPixel, 90), 0) << c.name;
        EXPECT_EQ(readBytes(existing), oldBytes) << c.name;
    }
    EXPECT_NE(JPEGMAIN(nullptr, p.pixels.data(), 16, 16, 32, 90), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("folder")));

    // The reasons a caller can show.
    const std::pair<Case, const char*> reasons[] = {
        {cases[0], "No such file or directory"},
        {cases[1], "Not a directory"},
        {cases[2], "Is a directory"},
        {cases[9], "a picture of 65501 x 1 pixels is too large for JPEG readers (at most 65500 pixels a side)"},
    };
    for (const auto& [c, why] : reasons) {
        std::string reason;
        EXPECT_FALSE(writeJpegFile(c.path.c_str(), c.pixels, c.width, c.height, c.bitsPerPixel, 90, &reason));
        EXPECT_EQ(reason, why) << c.name;
    }
    // The three entries are old.jpg, plain and folder, all made by the test itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3) << "files left behind";
}

TEST(JpegMain, WriteThatFailsHalfwayLeavesTheOldFile)
{
    ScratchFolder folder;
    const std::string existing = folder.file("old.jpg");
    const std::vector<uint8_t> oldBytes(64, 'o');
    writeBytes(existing, oldBytes);
    Picture p = naturalPicture(64, 64);

    // A file size limit makes the write stop part of the way through.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write reports an error instead and the encoder has to deal with it.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without privileges.
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit and the signal handler are restored,
    // because the limit holds for the whole process and would also cut off a test report written
    // to a file.
    const int result = JPEGMAIN(existing.c_str(), p.pixels.data(), p.width, p.height, 32, 90);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);

    EXPECT_NE(result, 0);
    EXPECT_EQ(readBytes(existing), oldBytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "files left behind";
}
