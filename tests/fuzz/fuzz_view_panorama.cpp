// Panorama files of any content (BMP or JPEG, as velmora-cli view reads
// them) through the reader and one frame of the [360] viewer, looking where
// the input's first bytes say.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/bmp_reader.h"
#include "imaging/decode_picture.h"
#include "tests/fuzz/fuzz_limits.h"
#include "views/viewer_render.h"
#include "views/viewer_state.h"

namespace {

constexpr size_t kViewBytes = 3; // yaw, pitch and field of view
constexpr int32_t kFrameWidth = 40, kFrameHeight = 30;

// Files starting with "BM" go to the BMP reader and everything else to the picture decoder. The
// pixel limit is passed only to the decoder, so the caller has to check the size again for both.
bool readPanorama(const std::vector<uint8_t>& file, PixelBuffer& picture, std::string& reason)
{
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M')
        return readBmpBytes(file, picture, &reason);
    int32_t width = 0, height = 0;
    if (!decodePictureBytes(file.data(), file.size(), RowOrder::bottomUp, picture.pixels, width, height, &reason,
                            kFuzzMaxPicturePixels))
        return false;
    // The decoder fills just the pixel store, so the buffer's sides are set here, once it has
    // succeeded.
    picture.width = width;
    picture.height = height;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kViewBytes)
        return 0;
    ViewerState state;
    // Each byte is spread over the full range: yaw -180 to 180, pitch -90 to 90, field of view 10
    // to 110 degrees. A yaw byte of 51 gives 72 - 180 = -108.
    state.yawDegrees = float(data[0]) * 360.0f / 255.0f - 180.0f;
    state.pitchDegrees = float(data[1]) * 180.0f / 255.0f - 90.0f;
    state.fovDegrees = 10.0f + float(data[2]) * 100.0f / 255.0f;
    const std::vector<uint8_t> file(data + kViewBytes, data + size);
    PixelBuffer picture;
    std::string reason;
    if (!readPanorama(file, picture, reason)) {
        if (reason.empty())
            __builtin_trap(); // every refusal says why
        return 0;
    }
    if (picture.pixels.size() != size_t(picture.width) * size_t(picture.height))
        __builtin_trap();
    // Pictures or views beyond these limits are skipped without a trap, before any tables or frame
    // are made.
    if (uint64_t(picture.width) * uint64_t(picture.height) > kFuzzMaxPicturePixels ||
        picture.width > kWidestViewerPanorama || !viewerRaysFit(state.fovDegrees, kFrameWidth, kFrameHeight))
        return 0;
    // The picture read has exactly width times height pixels, so it is copied to the front of a
    // buffer allocated with the viewer's spare rows.
    PixelBuffer panorama;
    panorama.allocate(picture.width, picture.height, kViewerSpareRows);
    std::copy(picture.pixels.begin(), picture.pixels.end(), panorama.pixels.begin());
    ViewerTables tables;
    buildViewerTables(tables, panorama.width);
    ViewerImage image;
    setViewerImageSize(image, kFrameWidth, kFrameHeight);
    // The frame's size must be set first, because pixelCount is read here.
    image.pixels.assign(size_t(image.pixelCount), 0u);
    renderViewer(state, image, tables, panorama);
    return 0;
}
