// A fisheye set made from the input: a settings record, then for each of the
// three pictures a size (pictures of one set may differ) and a shade, or the
// rest of the input as the third file's bytes; loaded, stitched and saved as
// the command line does it, within a small memory budget.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "acquisition/set_naming.h"
#include "common/pixel_buffer.h"
#include "common/settings_record.h"
#include "common/settings_values.h"
#include "engine/compile_driver.h"
#include "engine/load_fisheye.h"
#include "engine/panorama_project.h"
#include "engine/save_panorama.h"
#include "engine/stitcher.h"
#include "imaging/jpeg_internals.h"
#include "tests/fuzz/fuzz_limits.h"

namespace {

constexpr size_t kPictureBytes = 3; // width, height, shade
constexpr int32_t kSmallestSide = 8;
constexpr int32_t kSideRange = 57; // sides 8 to 64

std::string setFolder;

// A disc on black of the given size, the shape of a fisheye picture.
PixelBuffer discPicture(int32_t width, int32_t height, int shade)
{
    PixelBuffer picture;
    picture.allocate(width, height);
    const int32_t radius = std::min(width, height);
    for (int r = 1; r <= height; ++r)
        for (int c = 1; c <= width; ++c) {
            const int dx = 2 * c - width - 1, dy = 2 * r - height - 1;
            if (dx * dx + dy * dy < radius * radius)
                picture.at(c, r) = packPixel(shade, 255 - shade, (c * 5 + r) & 255);
        }
    return picture;
}

bool writeFile(const std::string& path, const uint8_t* bytes, size_t size)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    const bool written = out && std::fwrite(bytes, 1, size, out) == size;
    return out && std::fclose(out) == 0 && written;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char folder[] = "/tmp/velmora-fuzz-mixed-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    setFolder = folder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One stitcher for the whole run, so that its buffers are reused.
    static Stitcher stitcher;
    std::vector<uint8_t> record(kSettingsRecordSize, 0);
    const size_t recordBytes = std::min(size, kSettingsRecordSize);
    std::copy(data, data + recordBytes, record.begin());
    stitcher.settings = decodeSettings(record.data());
    data += recordBytes;
    size -= recordBytes;

    const std::string first = setFolder + "/mix0001.jpg";
    std::array<std::string, 3>& fisheyePaths = stitcher.fisheyePaths;
    fisheyePaths = {first, setMemberPath(first, 1), setMemberPath(first, 2)};
    for (size_t k = 0; k < 3; ++k) {
        std::vector<uint8_t> file;
        if (k == 2 && size > kPictureBytes && data[0] == 0xFF) {
            file.assign(data, data + size); // the third file as the input gives it
        } else {
            uint8_t shape[kPictureBytes] = {40, 40, uint8_t(70 * k)};
            std::copy(data, data + std::min(size, kPictureBytes), shape);
            data += std::min(size, kPictureBytes);
            size -= std::min(size, kPictureBytes);
            const int32_t width = kSmallestSide + shape[0] % kSideRange;
            const int32_t height = kSmallestSide + shape[1] % kSideRange;
            const PixelBuffer picture = discPicture(width, height, shape[2]);
            if (!encodeJpeg(picture.data(), width, height, 32, 90, file))
                std::abort();
        }
        if (!writeFile(fisheyePaths[k], file.data(), file.size()))
            std::abort();
    }

    stitcher.positioning.positioningDone = 0;
    for (int k = 1; k <= 3; ++k)
        if (!loadFisheyeIntoPart(stitcher, fisheyePaths[size_t(k - 1)], k)) {
            releaseSetPictures(stitcher.setPictures);
            return 0;
        }
    constexpr float kSeamSizes[] = {0.30f, 0.40f, 0.45f, 0.48f};
    stitcher.project.seamSize = kSeamSizes[usableSeamIndex(stitcher.settings)];
    runSetLoadedSequence(stitcher);
    const PanoramaProject& project = stitcher.project;
    std::vector<uint8_t> saved;
    if (!encodeJpeg(project.panorama.data(), project.panoramaWidth, project.panoramaHeight, 32,
                    settingsJpegQuality(stitcher.settings), saved))
        __builtin_trap();
    return 0;
}
