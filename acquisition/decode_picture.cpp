/*
 * Decompresses JPEG bytes with TurboJPEG into 32-bit pixels and reads whole files into memory.
 * decodePictureBytes sizes its own store from the header; decodePicture builds on it to fill a
 * caller's fixed block, top row first. Outputs are written after the last check has passed, so a
 * false return leaves them as they were.
 */
#include "acquisition/decode_picture.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <turbojpeg.h>

namespace {

struct TjHandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjHandleCloser>;

} // namespace

bool decodePictureBytes(const uint8_t* bytes, size_t count, RowOrder order,
                        std::vector<uint32_t>& out, int32_t& width, int32_t& height)
{
    // TurboJPEG takes the length as unsigned long, which has 32 bits on some platforms; the casts
    // below would cut a larger count.
    if (!bytes || count == 0 || count > static_cast<size_t>(~0ul))
        return false;
    TjHandle handle(tjInitDecompress());
    if (!handle)
        return false;
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes, static_cast<unsigned long>(count), &w, &h,
                            &subsampling, &colourspace) != 0)
        return false;
    // Checked before the allocation, because the header alone decides how much memory is asked
    // for.
    if (w <= 0 || h <= 0 || static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > kMaxPicturePixels)
        return false;
    std::vector<uint32_t> decoded(static_cast<size_t>(w) * static_cast<size_t>(h));
    const int flags = order == RowOrder::bottomUp ? TJFLAG_BOTTOMUP : 0;
    if (tjDecompress2(handle.get(), bytes, static_cast<unsigned long>(count),
                      reinterpret_cast<unsigned char*>(decoded.data()), w, w * 4, h, TJPF_BGRX, flags) != 0)
        return false;
    // The pad byte comes out as 0xFF; the pixel layout wants it 0.
    for (uint32_t& pixel : decoded)
        pixel &= 0x00FFFFFFu;
    out.swap(decoded);
    width = w;
    height = h;
    return true;
}

bool decodePicture(const std::vector<uint8_t>& bytes, uint32_t* destination, size_t capacity,
                   int32_t& width, int32_t& height, int32_t maxRows)
{
    // Decoding into a scratch store keeps the caller's store untouched on failure.
    std::vector<uint32_t> decoded;
    int32_t w = 0, h = 0;
    if (!decodePictureBytes(bytes.data(), bytes.size(), RowOrder::topDown, decoded, w, h))
        return false;
    // capacity counts pixels, not bytes: a 640 x 480 picture needs 307200, and maxRows of at least
    // 480.
    if (!destination || decoded.size() > capacity || h > maxRows)
        return false;
    std::memcpy(destination, decoded.data(), decoded.size() * 4);
    width = w;
    height = h;
    return true;
}

bool readFileBytes(const char* path, std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    std::vector<uint8_t> data;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        data.resize(static_cast<size_t>(size));
        // A short read fails. An empty file passes with 0 of 0 bytes, and decodePictureBytes then
        // refuses the zero count.
        ok = std::fread(data.data(), 1, data.size(), file) == data.size();
    }
    std::fclose(file);
    if (ok)
        bytes.swap(data);
    return ok;
}
