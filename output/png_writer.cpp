/*
 * Builds a complete PNG in memory and hands it to writeFileAtomically in one piece. writePngFile
 * walks the rows from the top of the picture, converts each to RGB bytes and lets
 * appendFilteredRow add it to one long buffer, which zlib then packs. putChunk frames the header,
 * the packed data and the end mark with length and checksum. The filter of a row needs the
 * unfiltered bytes of the row above, so the rows must be taken in order.
 */
#include "output/png_writer.h"

#include <algorithm>
#include <cstdlib>
#include <array>
#include <cstddef>
#include <vector>

#include <zlib.h>

#include "imaging/atomic_file.h"

namespace {

// Pictures up to this many pixels; larger ones are not what this writer is for.
constexpr uint64_t kMaxPixels = uint64_t(1) << 26;

// The CRC-32 table, built on the first call: each entry is the remainder of one byte value, low
// bit first.
const std::array<uint32_t, 256>& crcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

void putBig32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    putBig32(out, static_cast<uint32_t>(data.size()));
    // Taken after the length field, because the checksum covers type and data but not the length.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = start; i < out.size(); ++i)
        crc = crcTable()[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
    putBig32(out, crc ^ 0xFFFFFFFFu);
}

// PNG's Paeth predictor of a byte from its left, upper and upper-left neighbours.
uint8_t paeth(int left, int up, int upLeft)
{
    // The neighbour nearest to left + up - upLeft wins, ties going to left, then up: 10, 20 and 12
    // give p = 18 with distances 8, 2 and 6, so up.
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft);
}

// Appends one row with the filter (none, sub, up, average, Paeth) whose bytes,
// read as signed, sum to the least: libpng's heuristic, which lets deflate
// find far more repeats in photographs.
void appendFilteredRow(std::vector<uint8_t>& raw, const uint8_t* row, const uint8_t* above, size_t bytes)
{
    constexpr size_t kPixelBytes = 3;
    std::array<std::vector<uint8_t>, 5> tried;
    size_t best = 0;
    uint64_t bestSum = UINT64_MAX;
    for (size_t filter = 0; filter < tried.size(); ++filter) {
        std::vector<uint8_t>& out = tried[filter];
        out.resize(bytes);
        uint64_t sum = 0;
        for (size_t i = 0; i < bytes; ++i) {
            // Three bytes back is the same colour of the pixel to the left; outside the picture
            // every neighbour counts as 0.
            const int left = i >= kPixelBytes ? row[i - kPixelBytes] : 0;
            const int up = above ? above[i] : 0;
            const int upLeft = above && i >= kPixelBytes ? above[i - kPixelBytes] : 0;
            const int predicted = filter == 0 ? 0
                                  : filter == 1 ? left
                                  : filter == 2 ? up
                                  : filter == 3 ? (left + up) / 2
                                                : paeth(left, up, upLeft);
            // The difference wraps modulo 256, and the decoder's addition wraps back: 5 - 10 is
            // stored as 251 and weighs 5 in the sum, as the signed value -5.
            out[i] = static_cast<uint8_t>(row[i] - predicted);
            sum += static_cast<uint64_t>(std::abs(static_cast<int8_t>(out[i])));
        }
        // On a tie the lower filter number stays.
        if (sum < bestSum)
            bestSum = sum, best = filter;
    }
    raw.push_back(static_cast<uint8_t>(best));
    raw.insert(raw.end(), tried[best].begin(), tried[best].end());
}

} // namespace

bool writePngFile(const std::string& fileName, const uint32_t* pixels, int32_t width, int32_t height,
                  std::string* reason)
{
    // The pixel limit keeps the raw data at or below 4 * 2^26 = 268435456 bytes, so the 32-bit
    // chunk lengths hold.
    if (!pixels || width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kMaxPixels) {
        if (reason)
            *reason = "no picture of a size PNG files take";
        return false;
    }
    // Each row: its filter byte, then red, green, blue filtered; PNG rows go top down.
    const size_t rowBytes = 3 * static_cast<size_t>(width);
    std::vector<uint8_t> raw, previous, current(rowBytes);
    raw.reserve(static_cast<size_t>(height) * (1 + rowBytes));
    for (int32_t row = height - 1; row >= 0; --row) {
        const uint32_t* line = pixels + static_cast<size_t>(row) * width;
        for (int32_t x = 0; x < width; ++x) {
            current[3 * size_t(x)] = static_cast<uint8_t>(line[x] >> 16);
            current[3 * size_t(x) + 1] = static_cast<uint8_t>(line[x] >> 8);
            current[3 * size_t(x) + 2] = static_cast<uint8_t>(line[x]);
        }
        appendFilteredRow(raw, current.data(), previous.empty() ? nullptr : previous.data(), rowBytes);
        // After the first swap current is the empty vector, so it has to be resized before the
        // next row is written into it.
        previous.swap(current);
        current.resize(rowBytes);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) !=
        Z_OK) {
        if (reason)
            *reason = "out of memory";
        return false;
    }
    // compress2 has replaced the bound by the size really used.
    packed.resize(packedSize);
    std::vector<uint8_t> header;
    putBig32(header, static_cast<uint32_t>(width));
    putBig32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter choice, no interlace

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", packed);
    putChunk(file, "IEND", {});
    return writeFileAtomically(fileName, file.data(), file.size(), reason);
}
