#include "engine/engine_state.h"

#include "acquisition/fisheye_positioning.h"
#include "acquisition/set_naming.h"
#include "engine/ui_hooks.h"

void resetEngineState()
{
    positioning = FisheyePositioning{};
    fisheyePaths = {};
}
