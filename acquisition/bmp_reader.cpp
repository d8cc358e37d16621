#include "acquisition/bmp_reader.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "imaging/decode_picture.h"

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kMinInfoBytes = 40;
constexpr uint32_t kUncompressed = 0;

uint32_t get32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
uint16_t get16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

} // namespace

bool readBmpFile(const std::string& path, PixelBuffer& picture, std::string* reason)
{
    std::vector<uint8_t> file;
    return readFileBytes(path.c_str(), file, reason) && readBmpBytes(file, picture, reason);
}

bool readBmpBytes(const std::vector<uint8_t>& file, PixelBuffer& picture, std::string* reason)
{
    const auto refuse = [&](const std::string& text) {
        if (reason)
            *reason = text;
        return false;
    };
    const uint8_t* h = file.data();
    if (file.size() < kFileHeaderBytes + kMinInfoBytes || h[0] != 'B' || h[1] != 'M')
        return refuse("not a BMP picture");
    const uint32_t offset = get32(h + 10);
    const uint32_t infoBytes = get32(h + 14);
    const int32_t width = static_cast<int32_t>(get32(h + 18));
    const int32_t rawHeight = static_cast<int32_t>(get32(h + 22));
    const uint16_t bits = get16(h + 28);
    if (infoBytes < kMinInfoBytes || get32(h + 30) != kUncompressed || (bits != 24 && bits != 32))
        return refuse("unsupported BMP: only uncompressed 24-bit and 32-bit pictures are read");
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
        return refuse("damaged BMP: no picture size");
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    if (uint64_t(width) * uint64_t(height) > kMaxPicturePixels)
        return refuse("picture too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    const uint64_t stride = (uint64_t(width) * bits / 8 + 3) / 4 * 4;
    if (offset < kFileHeaderBytes + infoBytes || offset > file.size() || (file.size() - offset) / stride < uint64_t(height))
        return refuse("truncated BMP: its pixel rows run past the end of the file");

    PixelBuffer read;
    read.allocate(width, height);
    const size_t bytesPerPixel = bits / 8;
    for (int32_t row = 0; row < height; ++row) {
        const int32_t fileRow = topDown ? height - 1 - row : row;
        const uint8_t* line = h + offset + static_cast<size_t>(fileRow) * stride;
        uint32_t* target = read.data() + static_cast<size_t>(row) * width;
        for (int32_t x = 0; x < width; ++x, line += bytesPerPixel)
            target[x] = packPixel(line[2], line[1], line[0]);
    }
    picture = std::move(read);
    return true;
}
