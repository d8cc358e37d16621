// Settings records of any content (as read from a settings file) through the
// stitch of a small set and the JPEG quality of its save.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "acquisition/fisheye_positioning.h"
#include "acquisition/set_naming.h"
#include "common/pixel_buffer.h"
#include "common/settings_record.h"
#include "common/settings_values.h"
#include "engine/compile_driver.h"
#include "engine/load_fisheye.h"
#include "engine/panorama_project.h"
#include "engine/stitcher.h"
#include "engine/save_panorama.h"
#include "imaging/jpeg_internals.h"

namespace {

constexpr int32_t kSide = 48;

// A bright disc on black, the shape of a fisheye picture.
PixelBuffer discPicture(int shade)
{
    PixelBuffer picture;
    picture.allocate(kSide, kSide);
    for (int r = 1; r <= kSide; ++r)
        for (int c = 1; c <= kSide; ++c) {
            // Offsets are doubled to stay whole numbers, as the centre lies between pixels 24 and
            // 25: c = 24 gives -1 and c = 25 gives 1. The limit kSide * kSide is then a radius of
            // 24 pixels, doubled and squared.
            const int dx = 2 * c - kSide - 1, dy = 2 * r - kSide - 1;
            if (dx * dx + dy * dy < kSide * kSide)
                picture.at(c, r) = packPixel(shade, 255 - shade, (c * 5) & 255);
        }
    return picture;
}

std::string setFolder;

} // namespace

// libFuzzer calls this once before the first input, so the three files are encoded and written
// only once and each input costs just the loading and the stitch.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char folder[] = "/tmp/velmora-fuzz-set-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    setFolder = folder;
    for (int k = 1; k <= 3; ++k) {
        const PixelBuffer picture = discPicture(60 * k);
        // The numbers run from 0001 to 0003 because each input names only the first file and
        // derives the other two with setMemberPath.
        const std::string path = setFolder + "/disc000" + std::to_string(k) + ".jpg";
        std::vector<uint8_t> file;
        if (!encodeJpeg(picture.data(), kSide, kSide, 32, 90, file))
            std::abort();
        FILE* out = std::fopen(path.c_str(), "wb");
        // fclose is checked as well, since buffered bytes may be written only then.
        if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0)
            std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One stitcher for the whole run, so that its buffers are reused.
    static Stitcher stitcher;
    // A short input is padded with zeros and a long one is cut, so decodeSettings gets a full
    // record either way.
    std::vector<uint8_t> record(kSettingsRecordSize, 0);
    std::copy(data, data + std::min(size, kSettingsRecordSize), record.begin());
    stitcher.settings = decodeSettings(record.data());

    const std::string first = setFolder + "/disc0001.jpg";
    std::array<std::string, 3>& fisheyePaths = stitcher.fisheyePaths;
    fisheyePaths = {first, setMemberPath(first, 1), setMemberPath(first, 2)};
    // The static stitcher keeps its state between inputs, so this flag is cleared before the
    // loads.
    stitcher.positioning.positioningDone = 0;
    for (int k = 1; k <= 3; ++k)
        if (!loadFisheyeIntoPart(stitcher, fisheyePaths[size_t(k - 1)], k))
            return 0;
    constexpr float kSeamSizes[] = {0.30f, 0.40f, 0.45f, 0.48f};
    // The index must lie within 0 to 3; index 2, for example, gives a seam size of 0.45.
    stitcher.project.seamSize = kSeamSizes[usableSeamIndex(stitcher.settings)];
    runSetLoadedSequence(stitcher);
    // Only the quantisation tables are built for the chosen quality; the panorama itself is not
    // encoded.
    QuantTables tables;
    makeQuantTables(settingsJpegQuality(stitcher.settings), tables);
    return 0;
}
