#include "engine/engine_state.h"

#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "acquisition/set_naming.h"
#include "common/settings_record.h"
#include "engine/ui_hooks.h"

void resetEngineState()
{
    settings = SettingsRecord{};
    defaultSettings = SettingsRecord{};
    currentPicture = PixelBuffer{};
    positioning = FisheyePositioning{};
    fisheyePaths = {};
    releaseSetPictures();
}
