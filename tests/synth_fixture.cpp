/*
 * Renders the built-in scene as a fisheye set whose image circle follows the default settings,
 * scaled to the picture height, and on request renders the matching true panorama at the same
 * quality.
 */
#include "tests/synth_fixture.h"

#include "common/settings_record.h"
#include "tools/synth/synth_set.h"

std::array<std::string, 3> renderDefaultCutSet(const std::string& folder, int32_t width, int32_t height,
                                               int32_t supersampling, int32_t jpegQuality, PixelBuffer* truth)
{
    const SettingsRecord defaults;
    SynthSetOptions options;
    options.camera.width = width;
    options.camera.height = height;
    // Both offsets count from half the height, even across the width: at height 1000, offset 207
    // gives centreX 707, and focus 0.967 a diameter of 967.
    options.camera.centreX = defaults.savedOffsetX + height / 2.0;
    options.camera.centreY = defaults.savedOffsetY + height / 2.0;
    options.camera.diameter = defaults.savedFocus * height;
    options.camera.fieldOfView = loadStepFieldOfView(options.camera.diameter, height);
    options.quality.supersampling = supersampling;
    options.folder = folder;
    options.firstName = "set0001.jpg";
    options.writeTruth = false;
    options.jpegQuality = jpegQuality;
    options.chroma420 = false;
    const SynthScene scene;
    SynthSetFiles files;
    // On failure the function returns before truth is touched.
    if (!writeSynthSet(scene, options, &files).empty())
        return {};
    if (truth)
        renderSynthTruth(scene, height, options.quality, *truth);
    return files.pictures;
}
