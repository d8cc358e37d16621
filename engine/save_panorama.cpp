#include "engine/save_panorama.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "common/settings_record.h"
#include "common/sound_cues.h"
#include "engine/busy_step.h"
#include "engine/panorama_project.h"
#include "output/bmp_writer.h"
#include "output/jpeg_encoder.h"

namespace {

// The "ok" cue only for a file that was written; errno survives for the caller.
template <typename Write>
int saveWith(Write write, bool written(int))
{
    const BusyStep busy;
    const int result = write();
    const int error = errno;
    if (written(result))
        playSoundCue("sound6", "ok");
    errno = error;
    return result;
}

} // namespace

int settingsJpegQuality()
{
    return 60 + 5 * settings.jpegQualityIndex;
}

int savePanoramaJpeg(const std::string& fileName)
{
    return savePanoramaJpeg(fileName, settingsJpegQuality());
}

int savePanoramaJpeg(const std::string& fileName, int quality)
{
    return saveWith(
        [&] {
            return writeJpegFile(fileName.c_str(), project.panorama.data(), project.panoramaWidth,
                                 project.panoramaHeight, 32, quality, JpegMetadata::photoSphere);
        },
        [](int result) { return result == 0; });
}

int savePanoramaBmp(const std::string& fileName)
{
    return saveWith(
        [&] { return writeBmpFile(fileName, project.panorama.data(), project.panoramaWidth, project.panoramaHeight); },
        [](int result) { return result == 1; });
}

PanoramaFormat panoramaFormatOf(const std::string& fileName)
{
    std::string ending = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : fileName;
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ending == ".jpg")
        return PanoramaFormat::jpeg;
    if (ending == ".bmp")
        return PanoramaFormat::bmp;
    return PanoramaFormat::none;
}
