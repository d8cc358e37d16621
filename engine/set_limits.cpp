#include "engine/set_limits.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>

#include <sys/resource.h>

#include "engine/panorama_project.h"
#include "engine/stitcher.h"

namespace {

constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();

// A "Name: value kB" line of /proc/meminfo, in bytes; 0 when absent.
uint64_t memInfoBytes(const std::string& name)
{
    std::ifstream info("/proc/meminfo");
    std::string key;
    uint64_t kilobytes = 0;
    while (info >> key >> kilobytes) {
        if (key == name + ":")
            return kilobytes * 1024;
        info.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

// What the control group still lets the process have; unlimited without one.
uint64_t controlGroupRoom()
{
    std::ifstream maximum("/sys/fs/cgroup/memory.max"), current("/sys/fs/cgroup/memory.current");
    uint64_t limit = 0, used = 0;
    if (!(maximum >> limit) || !(current >> used))
        return kUnlimited;
    return limit > used ? limit - used : 0;
}

uint64_t resourceLimit(int resource)
{
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kUnlimited;
    return limit.rlim_cur;
}

uint64_t heldBufferBytes(const PanoramaProject& project)
{
    uint64_t pixels = project.panorama.pixels.capacity() + project.impositionMask.pixels.capacity() +
                      project.fisheyeFrame.pixels.capacity();
    for (int p = 0; p < 3; ++p)
        pixels += project.partSource[p].pixels.capacity() + project.partImage[p].pixels.capacity();
    return pixels * 4;
}

std::string megabytes(uint64_t bytes)
{
    char text[32];
    if (bytes >= 1000000000)
        std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
    else
        std::snprintf(text, sizeof text, "%.0f MB", bytes / 1e6);
    return text;
}

} // namespace

uint64_t panoramaBufferBytes(int32_t partWidth)
{
    const uint64_t n = uint64_t(std::max(partWidth, 0));
    // Six part buffers and the panorama and mask (2N wide), all with spare
    // rows, and the square fisheye frame.
    const uint64_t withSpare = n * (n + kSpareRows);
    return 4 * (6 * withSpare + 2 * 2 * withSpare + n * n);
}

uint64_t memoryAvailableForSet(Stitcher& stitcher)
{
    uint64_t room = memInfoBytes("MemAvailable") + memInfoBytes("SwapFree");
    room = std::min({room, controlGroupRoom(), resourceLimit(RLIMIT_AS), resourceLimit(RLIMIT_DATA)});
    return room + heldBufferBytes(stitcher.project);
}

std::string setSizeRefusal(int32_t width, int32_t height, uint64_t available)
{
    const std::string picture = "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    const uint64_t needed = panoramaBufferBytes(height);
    const std::string panorama = "its panorama of " + std::to_string(2 * int64_t(height)) + " x " +
                                 std::to_string(height) + " pixels would need " + megabytes(needed) + " of memory";
    if (height > kMaxPartWidth)
        return picture + " is too large: " + panorama + " (pictures up to " + std::to_string(kMaxPartWidth) +
               " pixels high are taken)";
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
