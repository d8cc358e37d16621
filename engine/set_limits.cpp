/*
 * Estimates the memory a picture set takes and words the refusal of a size that cannot be handled.
 * The need follows from the picture height alone; the width only enters the shape and minimum
 * checks. setSizeRefusal measures nothing itself: it compares the need with the figure passed in,
 * the kind memoryAvailableForSet yields from free memory and the buffers already held.
 */
#include "engine/set_limits.h"

#include <algorithm>
#include <cstdio>

#include "common/memory_room.h"
#include "engine/panorama_project.h"
#include "engine/stitcher.h"

namespace {

uint64_t heldBufferBytes(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    // Capacity, not size: storage stays allocated even where fewer pixels are in use.
    uint64_t pixels = project.panorama.pixels.capacity() + project.impositionMask.pixels.capacity() +
                      project.fisheyeFrame.pixels.capacity();
    for (int p = 0; p < 3; ++p)
        pixels += project.partSource[p].pixels.capacity() + project.partImage[p].pixels.capacity();
    return pixels * 4;
}

std::string megabytes(uint64_t bytes)
{
    char text[32];
    // Decimal units: 704000000 bytes read "704 MB", 1500000000 read "1.5 GB".
    if (bytes >= 1000000000)
        std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
    else
        std::snprintf(text, sizeof text, "%.0f MB", bytes / 1e6);
    return text;
}

} // namespace

uint64_t panoramaBufferBytes(int32_t partWidth)
{
    // Negative widths become 0 before the cast, which would otherwise turn them into huge unsigned
    // values.
    const uint64_t n = uint64_t(std::max(partWidth, 0));
    // Six part buffers and the panorama and mask (2N wide), all with spare
    // rows, and the square fisheye frame.
    const uint64_t withSpare = n * (n + kSpareRows);
    // Without the spare rows this is 44 bytes x N x N: N = 4000 gives 704 MB.
    return 4 * (6 * withSpare + 2 * 2 * withSpare + n * n);
}

uint64_t panoramaSaveBytes(int32_t partWidth)
{
    // Six bytes a pixel of coefficients (three 16-bit samples), up to two of file.
    constexpr uint64_t kSaveBytesPerPixel = 8;
    const uint64_t n = uint64_t(std::max(partWidth, 0));
    return kSaveBytesPerPixel * 2 * n * n;
}

uint64_t setBytesNeeded(int32_t partWidth)
{
    return panoramaBufferBytes(partWidth) + panoramaSaveBytes(partWidth);
}

uint64_t memoryAvailableForSet(Stitcher& stitcher)
{
    return memoryRoom() + heldBufferBytes(stitcher);
}

std::string setSizeRefusal(int32_t width, int32_t height, uint64_t available)
{
    const std::string picture = "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    const uint64_t needed = setBytesNeeded(height);
    const std::string panorama = "its panorama of " + std::to_string(2 * int64_t(height)) + " x " +
                                 std::to_string(height) + " pixels would need " + megabytes(needed) + " of memory";
    if (height > kMaxPartWidth)
        return picture + " is too large: " + panorama + " (pictures up to " + std::to_string(kMaxPartWidth) +
               " pixels high are taken)";
    // The first failing check gives the reason, so the order matters. Exactly 4:1 still passes:
    // 4000 x 1000 is taken, 4001 x 1000 is not.
    if (int64_t(width) > int64_t(kMaxPictureAspect) * height)
        return picture + " is no fisheye frame: it is more than 4 times as wide as high";
    if (int64_t(height) > int64_t(kMaxPictureAspect) * width)
        return picture + " is no fisheye frame: it is more than 4 times as high as wide";
    if (width < kMinPictureSide || height < kMinPictureSide)
        return picture + " is too small to hold an image circle";
    if (needed > available)
        return picture + " is too large for this machine: " + panorama + ", and " + megabytes(available) +
               " can be had";
    return std::string();
}
