#include "output/bmp_writer.h"

#include <cstring>
#include <vector>

#include "imaging/atomic_file.h"

namespace {

constexpr uint32_t kHeaderBytes = 54;

void put16(uint8_t* at, uint16_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

bool writeBmpFile(const std::string& fileName, const uint32_t* pixels, int32_t width, int32_t height,
                  std::string* reason)
{
    auto refuse = [reason](const char* text) {
        if (reason)
            *reason = text;
        return false;
    };
    if (width <= 0 || height <= 0 || !pixels)
        return refuse("no picture to write");
    const uint64_t pixelBytes = uint64_t(4) * uint64_t(width) * uint64_t(height);
    if (pixelBytes > 0xFFFFFFFFu - kHeaderBytes)
        return refuse("the picture is too large for a BMP file (4 GB at most)");
    std::vector<uint8_t> file(kHeaderBytes + pixelBytes);
    uint8_t* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, static_cast<uint32_t>(file.size()));
    put32(h + 10, kHeaderBytes);
    put32(h + 14, 40);
    put32(h + 18, static_cast<uint32_t>(width));
    put32(h + 22, static_cast<uint32_t>(height));
    put16(h + 26, 1);
    put16(h + 28, 32);
    // Pixel values are red * 65536 + green * 256 + blue: written little-endian
    // they come out blue, green, red, fourth byte. The fourth byte is written
    // 0 whatever the buffer holds there (the brightness offsets reach it too),
    // since viewers that read it as alpha would show the picture see-through.
    uint8_t* out = h + kHeaderBytes;
    for (uint64_t i = 0; i < uint64_t(width) * uint64_t(height); ++i, out += 4)
        put32(out, pixels[i] & 0x00FFFFFFu);
    return writeFileAtomically(fileName, file.data(), file.size(), reason);
}
