// Picture bytes as the logo converter's source and as a nadir strip laid
// over a small panorama.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/decode_picture.h"
#include "engine/nadir_logo.h"
#include "engine/panorama_project.h"
#include "engine/stitcher.h"
#include "logo_converter/logo_strip.h"
#include "tests/fuzz/fuzz_limits.h"

namespace {

constexpr int32_t kPanoramaHeight = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    std::string reason;
    // One source for the whole run: its 40 MB buffer is made once.
    static LogoSource logoSource;
    logoSource.width = logoSource.height = 0;
    if (loadLogoPicture(logoSource, bytes, &reason).empty())
        buildLogoStrip(logoSource);

    // One stitcher for the whole run: the panorama is prepared once.
    static Stitcher stitcher;
    if (stitcher.project.partWidth != kPanoramaHeight)
        preparePanorama(stitcher, kPanoramaHeight, kPanoramaHeight);
    PixelStore strip;
    int32_t width = 0, height = 0;
    if (!decodePictureBytes(data, size, RowOrder::bottomUp, strip, width, height, &reason, kFuzzMaxPicturePixels))
        return 0;
    setNadirLogoPicture(stitcher, strip.data(), width, height);
    stitcher.nadirLogoPicture.chosen = true;
    applyNadirLogo(stitcher);
    stitcher.nadirLogoPicture.chosen = false;
    return 0;
}
