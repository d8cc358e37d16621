#include "engine/engine_state.h"

#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "acquisition/set_naming.h"
#include "common/settings_record.h"
#include "common/sound_cues.h"
#include "engine/align_undo.h"
#include "engine/nadir_logo.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "engine/warp.h"

void resetEngineState()
{
    settings = SettingsRecord{};
    defaultSettings = SettingsRecord{};
    fisheyeFolder.clear();
    settingsFolder.clear();
    logoFolder.clear();
    soundOutput = SoundOutput{};
    currentPicture = PixelBuffer{};
    positioning = FisheyePositioning{};
    fisheyePaths = {};
    project = PanoramaProject{};
    nadirLogoPicture = NadirLogoPicture{};
    nadirStrip = NadirStrip{};
    uiHooks = UiHooks{};
    warpWideVectors = true;
    forgetAlignmentUndo();
}
