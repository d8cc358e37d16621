/*
 * Writes the assembled panorama to a JPEG or BMP file and tells a save name's format from its
 * ending. The shorter JPEG overloads fill in the quality and the fate of the part buffers, then
 * pass on to the longest one, which does the work. Both formats take pixels and size from the
 * stitcher's project and play the cue only after a successful write.
 */
#include "engine/save_panorama.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "common/settings_record.h"
#include "common/settings_values.h"
#include "engine/busy_step.h"
#include "engine/panorama_project.h"
#include "engine/stitcher.h"
#include "output/bmp_writer.h"
#include "output/camera_metadata.h"
#include "imaging/jpeg_encoder.h"

namespace {

// The "ok" cue is for a file that was written.
void playOkCueIf(const Stitcher& stitcher, bool written)
{
    if (written)
        playCue(stitcher, "sound6", "ok");
}

LentMemory lentMemoryOf(PixelBuffer& buffer)
{
    return LentMemory{buffer.data(), buffer.pixels.size() * sizeof(uint32_t)};
}

} // namespace

int settingsJpegQuality(const SettingsRecord& settings)
{
    // Each index step adds 5, so index 4 gives 60 + 20 = 80.
    return 60 + 5 * usableJpegQualityIndex(settings);
}

bool savePanoramaJpeg(Stitcher& stitcher, const std::string& fileName, std::string* reason)
{
    return savePanoramaJpeg(stitcher, fileName, settingsJpegQuality(stitcher.settings), reason);
}

bool savePanoramaJpeg(Stitcher& stitcher, const std::string& fileName, int quality, std::string* reason)
{
    // With read, only the fisheye frame is lent and the part buffers keep their pixels.
    return savePanoramaJpeg(stitcher, fileName, quality, reason, PartsAfterSave::read);
}

bool savePanoramaJpeg(Stitcher& stitcher, const std::string& fileName, int quality, std::string* reason,
                      PartsAfterSave parts)
{
    PanoramaProject& project = stitcher.project;
    std::vector<LentMemory> lent{lentMemoryOf(project.fisheyeFrame)};
    // Seam blending reads partImage, so after a save with notRead the parts must be filled again
    // before any seam is blended.
    if (parts == PartsAfterSave::notRead)
        for (PixelBuffer* buffer : {&project.partSource[0], &project.partSource[1], &project.partSource[2],
                                    &project.partImage[0], &project.partImage[1], &project.partImage[2]})
            lent.push_back(lentMemoryOf(*buffer));
    // Named so that it lives until the return and spans the metadata read, the write and the cue.
    const BusyStep busy(stitcher);
    // The camera data of the set's first picture go with the panorama.
    const CarriedMetadata carried =
        stitcher.fisheyePaths[0].empty()
            ? CarriedMetadata{}
            : readCarriedMetadata(stitcher.fisheyePaths[0], project.panoramaWidth, project.panoramaHeight,
                                  CarriedOrientation::normal);
    const bool written = writeJpegFile(fileName.c_str(), project.panorama.data(), project.panoramaWidth,
                                       project.panoramaHeight, 32, quality, reason, JpegMetadata::photoSphere,
                                       carried, lent);
    playOkCueIf(stitcher, written);
    return written;
}

bool savePanoramaBmp(Stitcher& stitcher, const std::string& fileName, std::string* reason)
{
    PanoramaProject& project = stitcher.project;
    const BusyStep busy(stitcher);
    const bool written = writeBmpFile(fileName, project.panorama.data(), project.panoramaWidth,
                                      project.panoramaHeight, reason);
    playOkCueIf(stitcher, written);
    return written;
}

PanoramaFormat panoramaFormatOf(const std::string& fileName)
{
    // A name under four characters is taken whole, since size() - 4 would wrap round.
    std::string ending = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : fileName;
    // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values,
    // which is undefined.
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ending == ".jpg")
        return PanoramaFormat::jpeg;
    if (ending == ".bmp")
        return PanoramaFormat::bmp;
    // "x.jpeg" ends up here, as its last four characters are "jpeg" without the dot.
    return PanoramaFormat::none;
}
