/*
 * Turns JPEG bytes into 32-bit pixels through TurboJPEG and reads regular files into memory. Both
 * decoding functions run readJpegSize first, so a header declaring too many pixels is refused
 * before pixel memory is allocated. decodePicture then hands the work to decodePictureBytes and
 * copies the finished pixels into the caller's store. Results go to the caller's variables only as
 * the last steps, after the checks have passed, and failures leave through refuse. No state is
 * kept between calls.
 */
#include "imaging/decode_picture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <turbojpeg.h>

namespace {

// Lets unique_ptr free the decoder on every early return; unique_ptr does not call it for a null
// handle.
struct TjHandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjHandleCloser>;

// Always returns false, so a caller can set the reason and fail in one statement. A null reason is
// allowed.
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
        // The store holds the bytes C, M, Y, K in memory order, so a little-endian read puts cyan
        // lowest and black highest. Adding 127 before dividing rounds to nearest: c = 201 with k =
        // 128 gives 25728 / 255 = 100.9, stored as 101. Results stay within 0 to 255, so the
        // shifted colours cannot overlap, and the top byte ends as 0.
        const uint32_t c = p & 0xFF, m = (p >> 8) & 0xFF, y = (p >> 16) & 0xFF, k = p >> 24;
        p = (c * k + 127) / 255 << 16 | (m * k + 127) / 255 << 8 | (y * k + 127) / 255;
    }
}

constexpr uint8_t kEndOfImage = 0xD9;

bool endsWithEndMarker(const uint8_t* bytes, size_t count)
{
    // Four bytes are the least that can hold a start marker and a separate end marker.
    return count >= 4 && bytes[count - 2] == 0xFF && bytes[count - 1] == kEndOfImage;
}

} // namespace

bool decodePictureBytes(const uint8_t* bytes, size_t count, RowOrder order,
                        PixelStore& out, int32_t& width, int32_t& height,
                        std::string* reason, uint64_t maxPixels)
{
    if (count > static_cast<size_t>(~0ul))
        return refuse(reason, "picture too large");
    int32_t w = 0, h = 0;
    if (!readJpegSize(bytes, count, w, h, reason))
        return false;
    // Both sides are positive 32-bit values here, so the 64-bit product cannot overflow.
    if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > maxPixels)
        return refuse(reason, "picture too large: " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    // A file that lacks only its closing marker holds the whole picture: it
    // is decoded with the marker added. A scan cut short still warns and is
    // refused.
    std::vector<uint8_t> closed;
    // A file with extra bytes after its end marker also gets a second marker here; the decoder
    // stops at the first one. The copy must outlive the decoding below, because bytes then points
    // into it.
    if (!endsWithEndMarker(bytes, count)) {
        closed.reserve(count + 2);
        closed.assign(bytes, bytes + count);
        closed.insert(closed.end(), {0xFF, kEndOfImage});
        bytes = closed.data();
        count = closed.size();
    }
    TjHandle handle(tjInitDecompress());
    if (!handle)
        return refuse(reason, "out of memory");
    int subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes, static_cast<unsigned long>(count), &w, &h, &subsampling,
                            &colourspace) != 0)
        return refuse(reason, std::string("truncated or damaged JPEG: ") + tjGetErrorStr2(handle.get()));
    // TurboJPEG decodes YCCK only to CMYK, not to RGB, so both colour spaces take the CMYK route.
    const bool cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
    PixelStore decoded(static_cast<size_t>(w) * static_cast<size_t>(h));
    const int flags = order == RowOrder::bottomUp ? TJFLAG_BOTTOMUP : 0;
    // The row pitch is given in bytes: w * 4 leaves no padding, matching the w * h pixels
    // allocated above.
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
    // Nothing can fail from here on, so the three outputs change together or not at all.
    out.swap(decoded);
    width = w;
    height = h;
    return true;
}

bool readJpegSize(const uint8_t* bytes, size_t count, int32_t& width, int32_t& height, std::string* reason)
{
    if (!bytes || count == 0)
        return refuse(reason, "empty file");
    // Checking for the start marker first gives other file types a plainer reason than the
    // library's message.
    if (count < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return refuse(reason, "not a JPEG picture");
    TjHandle handle(tjInitDecompress());
    if (!handle)
        return refuse(reason, "out of memory");
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes, static_cast<unsigned long>(std::min<size_t>(count, ~0ul)), &w, &h,
                            &subsampling, &colourspace) != 0)
        return refuse(reason, std::string("truncated or damaged JPEG: ") + tjGetErrorStr2(handle.get()));
    // Callers cast the sides to unsigned types and multiply them, which relies on both being
    // positive.
    if (w <= 0 || h <= 0)
        return refuse(reason, "truncated or damaged JPEG: no picture size");
    width = w;
    height = h;
    return true;
}

bool decodePicture(const std::vector<uint8_t>& bytes, uint32_t* destination, size_t capacity,
                   int32_t& width, int32_t& height, int32_t maxRows, std::string* reason)
{
    // The declared size is checked before anything is decoded.
    int32_t w = 0, h = 0;
    if (!readJpegSize(bytes.data(), bytes.size(), w, h, reason))
        return false;
    const auto tooLarge = [&] {
        return refuse(reason, "picture too large: " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    };
    // Capacity counts pixels, not bytes. The row limit is separate: with capacity 1000 and maxRows
    // 10, a picture of 20 x 40 fits the store but is refused for its rows.
    if (!destination || uint64_t(w) * uint64_t(h) > capacity || h > maxRows)
        return tooLarge();
    // Decoding into a scratch store keeps the caller's store untouched on failure.
    PixelStore decoded;
    if (!decodePictureBytes(bytes.data(), bytes.size(), RowOrder::topDown, decoded, w, h, reason, capacity))
        return false;
    // The decoder has set w and h anew, so the limits are tested again on what is about to be
    // copied.
    if (decoded.size() > capacity || h > maxRows)
        return tooLarge();
    std::memcpy(destination, decoded.data(), decoded.size() * 4);
    width = w;
    height = h;
    return true;
}

bool readFileStart(const char* path, size_t maxBytes, std::vector<uint8_t>& bytes, std::string* reason)
{
    // Opening without blocking keeps a FIFO or a device from stalling the
    // program; what was opened is then checked to be a regular file.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return refuse(reason, std::strerror(errno));
    struct stat status {};
    // The status starts zeroed, so a failed fstat is not mistaken for a folder and gets the second
    // message.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool folder = S_ISDIR(status.st_mode);
        close(fd);
        return refuse(reason, folder ? "a folder, not a file" : "not a regular file");
    }
    const uint64_t size = static_cast<uint64_t>(status.st_size);
    if (size > kMaxFileBytes) {
        close(fd);
        return refuse(reason, "file too large: " + std::to_string(size) + " bytes");
    }
    // The size limit above applies to the whole file, even when only its start is wanted. For a
    // 5000-byte file and maxBytes 100, 100 bytes are read.
    std::vector<uint8_t> data(static_cast<size_t>(std::min<uint64_t>(size, maxBytes)));
    size_t got = 0;
    int error = 0;
    // A read may return fewer bytes than asked for, so the loop goes on from got; a call
    // interrupted by a signal is repeated.
    while (got < data.size()) {
        const ssize_t n = read(fd, data.data() + got, data.size() - got);
        if (n > 0)
            got += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR) {
            // The error is saved now because close may overwrite errno. Zero stands for an early
            // end of file, which is reported below as a changed file.
            error = n < 0 ? errno : 0;
            break;
        }
    }
    close(fd);
    if (got != data.size())
        return refuse(reason, error ? std::strerror(error) : "the file changed while it was read");
    bytes.swap(data);
    return true;
}

bool readFileBytes(const char* path, std::vector<uint8_t>& bytes, std::string* reason)
{
    // SIZE_MAX is never below a size that passes the kMaxFileBytes check, so the whole file is
    // read.
    return readFileStart(path, SIZE_MAX, bytes, reason);
}
