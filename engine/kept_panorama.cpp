#include "engine/kept_panorama.h"

#include <utility>

#include "acquisition/set_naming.h"
#include "engine/brightness.h"
#include "engine/compile_driver.h"
#include "engine/nadir_logo.h"
#include "engine/ui_hooks.h"

KeptPanorama keepPanorama()
{
    return {project, positioning, fisheyePaths};
}

void restorePanorama(KeptPanorama&& kept)
{
    project = std::move(kept.project);
    positioning = std::move(kept.positioning);
    fisheyePaths = std::move(kept.paths);
    project.busyFlag = false;
    callHook(uiHooks.rebuildViewerTables, project.panoramaWidth);
    showCorrectionsInTools();
    syncBrightnessSliders();
    syncColourSliders();
}

void dropNadirLogo()
{
    nadirStrip = NadirStrip{};
    nadirLogoPicture.chosen = false;
}
