#include "imaging/decode_picture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <turbojpeg.h>

namespace {

struct TjHandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjHandleCloser>;

bool refuse(std::string* reason, const std::string& text)
{
    if (reason)
        *reason = text;
    return false;
}

// Adobe's programs store CMYK inverted (0 full ink), so each colour is the
// stored value of its ink times the stored black, over 255.
void cmykToPixels(PixelStore& pixels)
{
    for (uint32_t& p : pixels) {
        const uint32_t c = p & 0xFF, m = (p >> 8) & 0xFF, y = (p >> 16) & 0xFF, k = p >> 24;
        p = (c * k + 127) / 255 << 16 | (m * k + 127) / 255 << 8 | (y * k + 127) / 255;
    }
}

} // namespace

bool decodePictureBytes(const uint8_t* bytes, size_t count, RowOrder order,
                        PixelStore& out, int32_t& width, int32_t& height,
                        std::string* reason, uint64_t maxPixels)
{
    if (!bytes || count == 0)
        return refuse(reason, "empty file");
    if (count < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return refuse(reason, "not a JPEG picture");
    if (count > static_cast<size_t>(~0ul))
        return refuse(reason, "picture too large");
    TjHandle handle(tjInitDecompress());
    if (!handle)
        return refuse(reason, "out of memory");
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes, static_cast<unsigned long>(count), &w, &h,
                            &subsampling, &colourspace) != 0)
        return refuse(reason, std::string("truncated or damaged JPEG: ") + tjGetErrorStr2(handle.get()));
    if (w <= 0 || h <= 0)
        return refuse(reason, "truncated or damaged JPEG: no picture size");
    if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > maxPixels)
        return refuse(reason, "picture too large: " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    const bool cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
    PixelStore decoded(static_cast<size_t>(w) * static_cast<size_t>(h));
    const int flags = order == RowOrder::bottomUp ? TJFLAG_BOTTOMUP : 0;
    if (tjDecompress2(handle.get(), bytes, static_cast<unsigned long>(count),
                      reinterpret_cast<unsigned char*>(decoded.data()), w, w * 4, h,
                      cmyk ? TJPF_CMYK : TJPF_BGRX, flags) != 0)
        return refuse(reason, std::string("truncated or damaged JPEG: ") + tjGetErrorStr2(handle.get()));
    if (cmyk) {
        cmykToPixels(decoded);
    } else {
        // The pad byte comes out as 0xFF; the pixel layout wants it 0.
        for (uint32_t& pixel : decoded)
            pixel &= 0x00FFFFFFu;
    }
    out.swap(decoded);
    width = w;
    height = h;
    return true;
}

bool decodePicture(const std::vector<uint8_t>& bytes, uint32_t* destination, size_t capacity,
                   int32_t& width, int32_t& height, int32_t maxRows, std::string* reason)
{
    // Decoding into a scratch store keeps the caller's store untouched on failure.
    PixelStore decoded;
    int32_t w = 0, h = 0;
    if (!decodePictureBytes(bytes.data(), bytes.size(), RowOrder::topDown, decoded, w, h, reason))
        return false;
    if (!destination || decoded.size() > capacity || h > maxRows)
        return refuse(reason, "picture too large: " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    std::memcpy(destination, decoded.data(), decoded.size() * 4);
    width = w;
    height = h;
    return true;
}

bool readFileBytes(const char* path, std::vector<uint8_t>& bytes, std::string* reason)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return refuse(reason, std::strerror(errno));
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
        std::fclose(file);
        return refuse(reason, S_ISDIR(status.st_mode) ? "a folder, not a file" : "not a regular file");
    }
    std::vector<uint8_t> data(static_cast<size_t>(status.st_size));
    const bool ok = std::fread(data.data(), 1, data.size(), file) == data.size();
    const int error = errno;
    std::fclose(file);
    if (!ok)
        return refuse(reason, error ? std::strerror(error) : "the file changed while it was read");
    bytes.swap(data);
    return true;
}
