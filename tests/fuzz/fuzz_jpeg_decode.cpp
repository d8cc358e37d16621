// JPEG bytes through the decoder, and a decoded picture through the check
// that decides whether a set of its size is taken before its buffers are made.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/decode_picture.h"
#include "engine/panorama_project.h"
#include "engine/stitcher.h"
#include "engine/set_limits.h"
#include "tests/fuzz/fuzz_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PixelStore pixels;
    int32_t width = 0, height = 0;
    std::string reason;
    if (!decodePictureBytes(data, size, RowOrder::bottomUp, pixels, width, height, &reason, kFuzzMaxPicturePixels)) {
        if (reason.empty())
            __builtin_trap();
        return 0;
    }
    if (pixels.size() != size_t(width) * size_t(height))
        __builtin_trap();
    for (uint32_t p : pixels)
        if (p >> 24)
            __builtin_trap();
    // One stitcher for the whole run, so that its buffers are reused.
    static Stitcher stitcher;
    if (setSizeRefusal(width, height, kFuzzSetMemory).empty())
        preparePanorama(stitcher, width, height);
    return 0;
}
