#include "engine/save_panorama.h"

#include "common/settings_record.h"
#include "common/sound_cues.h"
#include "engine/busy_step.h"
#include "engine/panorama_project.h"
#include "output/bmp_writer.h"
#include "output/jpeg_encoder.h"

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
    const BusyStep busy;
    const int result = JPEGMAIN(fileName.c_str(), project.panorama.data(), project.panoramaWidth,
                                project.panoramaHeight, 32, quality);
    playSoundCue("sound6", "ok");
    return result;
}

int savePanoramaBmp(const std::string& fileName)
{
    const BusyStep busy;
    const int result = writeBmpFile(fileName, project.panorama.data(), project.panoramaWidth,
                                    project.panoramaHeight);
    playSoundCue("sound6", "ok");
    return result;
}
