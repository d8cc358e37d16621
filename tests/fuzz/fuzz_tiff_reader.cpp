// TIFF files of any content through the own reader and libtiff.

#include <cstddef>
#include <cstdint>

#include "acquisition/tiff_reader.h"
#include "tests/fuzz/fuzz_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    PixelBuffer picture;
    std::string reason;
    if (readTiffBytes(file, picture, reason, kFuzzMaxPicturePixels)) {
        if (picture.pixels.size() != size_t(picture.width) * size_t(picture.height))
            __builtin_trap();
    } else if (reason.empty()) {
        __builtin_trap(); // every refusal says why
    }
    return 0;
}
