/*
 * Copies project, positioning and paths into a snapshot, then moves them back on restore, so a
 * snapshot serves one restore.
 */
#include "engine/kept_panorama.h"

#include <utility>

#include "engine/brightness.h"
#include "engine/compile_driver.h"
#include "engine/nadir_logo.h"
#include "engine/ui_hooks.h"
#include "engine/stitcher.h"

KeptPanorama keepPanorama(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    return {project, stitcher.positioning, stitcher.fisheyePaths};
}

void restorePanorama(Stitcher& stitcher, KeptPanorama&& kept)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    PanoramaProject& project = stitcher.project;
    project = std::move(kept.project);
    stitcher.positioning = std::move(kept.positioning);
    stitcher.fisheyePaths = std::move(kept.paths);
    // The project just moved in carries the busy flag as it stood at the snapshot.
    project.busyFlag = false;
    // Runs after the project's move because it needs the restored width.
    callHook(uiHooks.rebuildViewerTables, project.panoramaWidth);
    reportCorrections(stitcher);
    reportBrightnessLevels(stitcher);
    reportColourLevels(stitcher);
}

void dropNadirLogo(Stitcher& stitcher)
{
    NadirLogoPicture& nadirLogoPicture = stitcher.nadirLogoPicture;
    NadirStrip& nadirStrip = stitcher.nadirStrip;
    nadirStrip = NadirStrip{};
    // Only this flag is cleared; the picture's other fields keep their values.
    nadirLogoPicture.chosen = false;
}
