/*
 * Saves the project's panorama as a JPEG, raising busyFlag during the encoding and the sound cue
 * and returning the encoder's result, 0 for success.
 */
#include "output/save_panorama.h"

#include "engine/panorama_project.h"
#include "output/jpeg_encoder.h"
#include "shell/settings_record.h"
#include "shell/sound_cues.h"

int settingsJpegQuality()
{
    // Index 0 gives 60, index 4 gives 80.
    return 60 + 5 * settings.jpegQualityIndex;
}

int savePanoramaJpeg(const std::string& fileName)
{
    return savePanoramaJpeg(fileName, settingsJpegQuality());
}

int savePanoramaJpeg(const std::string& fileName, int quality)
{
    project.busyFlag = 1;
    const int result = JPEGMAIN(fileName.c_str(), project.panorama.data(), project.panoramaWidth,
                                project.panoramaHeight, 32, quality);
    playSoundCue("sound6", "ok");
    project.busyFlag = 0;
    return result;
}
