#include "engine/save_panorama.h"

#include "common/settings_record.h"
#include "common/settings_values.h"
#include "common/sound_cues.h"
#include "engine/busy_step.h"
#include "engine/panorama_project.h"
#include "output/bmp_writer.h"
#include "output/jpeg_encoder.h"

int settingsJpegQuality()
{
    return 60 + 5 * usableJpegQualityIndex(settings);
}

int savePanoramaJpeg(const std::string& fileName, std::string* reason)
{
    return savePanoramaJpeg(fileName, settingsJpegQuality(), reason);
}

int savePanoramaJpeg(const std::string& fileName, int quality, std::string* reason)
{
    const BusyStep busy;
    const int result = writeJpegFile(fileName.c_str(), project.panorama.data(), project.panoramaWidth,
                                     project.panoramaHeight, 32, quality, reason);
    playSoundCue("sound6", "ok");
    return result;
}

int savePanoramaBmp(const std::string& fileName, std::string* reason)
{
    const BusyStep busy;
    const int result = writeBmpFile(fileName, project.panorama.data(), project.panoramaWidth,
                                    project.panoramaHeight, reason);
    playSoundCue("sound6", "ok");
    return result;
}
