/*
 * Empties the global set paths; no Stitcher is touched.
 */
#include "engine/engine_state.h"

#include "acquisition/set_naming.h"
#include "engine/ui_hooks.h"

void resetEngineState()
{
    fisheyePaths = {};
}
