#include "output/png_writer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "imaging/atomic_file.h"

namespace {

constexpr size_t kStoredBlockLimit = 65535;
// Pictures up to this many pixels; larger ones are not what this writer is for.
constexpr uint64_t kMaxPixels = uint64_t(1) << 26;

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
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = start; i < out.size(); ++i)
        crc = crcTable()[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
    putBig32(out, crc ^ 0xFFFFFFFFu);
}

// A zlib stream of stored blocks.
std::vector<uint8_t> storedZlib(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> out = {0x78, 0x01};
    out.reserve(raw.size() + raw.size() / kStoredBlockLimit * 5 + 16);
    size_t at = 0;
    do {
        const size_t count = std::min(kStoredBlockLimit, raw.size() - at);
        const bool last = at + count == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(count));
        out.push_back(static_cast<uint8_t>(count >> 8));
        out.push_back(static_cast<uint8_t>(~count));
        out.push_back(static_cast<uint8_t>(~count >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + count));
        at += count;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(out, b << 16 | a);
    return out;
}

} // namespace

int writePngFile(const std::string& fileName, const uint32_t* pixels, int32_t width, int32_t height,
                 std::string* reason)
{
    if (!pixels || width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kMaxPixels) {
        if (reason)
            *reason = "no picture of a size PNG files take";
        return 0;
    }
    // Each row: filter byte 0, then red, green, blue; PNG rows go top down.
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (1 + 3 * static_cast<size_t>(width)));
    for (int32_t row = height - 1; row >= 0; --row) {
        raw.push_back(0);
        const uint32_t* line = pixels + static_cast<size_t>(row) * width;
        for (int32_t x = 0; x < width; ++x) {
            raw.push_back(static_cast<uint8_t>(line[x] >> 16));
            raw.push_back(static_cast<uint8_t>(line[x] >> 8));
            raw.push_back(static_cast<uint8_t>(line[x]));
        }
    }
    std::vector<uint8_t> header;
    putBig32(header, static_cast<uint32_t>(width));
    putBig32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter choice, no interlace

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", storedZlib(raw));
    putChunk(file, "IEND", {});
    return writeFileAtomically(fileName, file.data(), file.size(), reason) ? 1 : 0;
}
