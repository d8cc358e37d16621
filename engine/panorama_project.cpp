/*
 * Sizes the engine's state for a new set and puts it back to neutral. preparePanorama derives the
 * whole geometry from the picture height, allocates the buffers and then calls resetPanoramaState,
 * which places the parts and so needs partWidth to be set. The windows learn of each reset through
 * hooks, and the Tools dialogs are addressed only once the views exist.
 */
#include "engine/panorama_project.h"

#include <cmath>

#include "common/settings_record.h"
#include "common/settings_values.h"
#include "engine/projection.h"
#include "engine/ui_hooks.h"
#include "engine/stitcher.h"

namespace {

// The Tools dialogs of a new panorama: no rotation, start zoom and step, the
// distances, nothing to fix, neutral brightness.
void resetToolsDialogs(Stitcher& stitcher)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    callHook(uiHooks.rotationChanged, 0.0f);
    callHook(uiHooks.viewControlsReset);
    // Unlike the fixed values around it, this sends what the project holds, so the distances must
    // be reset before this runs.
    reportDistances(stitcher);
    callHook(uiHooks.stitchPendingChanged, false);
    callHook(uiHooks.brightnessLevelsChanged, std::array<int32_t, 3>{127, 127, 127});
}

} // namespace

void resetColourLevels(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    project.colourLevels = {127, 127, 127};
    reportColourLevels(stitcher);
}

void reportColourLevels(Stitcher& stitcher)
{
    callHook(stitcher.uiHooks.colourLevelsChanged, stitcher.project.colourLevels);
}

void resetPanoramaState(Stitcher& stitcher)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    PanoramaProject& project = stitcher.project;
    callHook(uiHooks.resetViewer, project.panoramaWidth, project.panoramaHeight);
    project.multiMode = 0;
    callHook(uiHooks.multiModeChanged, false);
    project.partBrightness = {127, 127, 127};

    // A double, so that n / 6 keeps its fraction until the offset is added. With n = 1000 and
    // offsets of 0, part 3 starts at column 167 and part 2 at 833.
    const double n = project.partWidth;
    project.part3X = roundHalfEven(n / 6 + usablePart3Offset(stitcher.settings));
    project.part2X = roundHalfEven(n - n / 6 + usablePart2Offset(stitcher.settings));
    // All three parts share their rows, so the cross-fades with part 1 blend
    // rows that belong together and row 1 is covered.
    project.part2Y = 0;
    project.part3Y = 0;

    project.workArea = kWorkAreaPart1;
    project.partRotation = {0.0f, 0.0f, 0.0f};
    callHook(uiHooks.resetZentraZoom);
    project.loadScaleX = project.loadScaleY = 1.0f;

    // The project's own values above are reset with or without windows.
    if (uiHooks.viewsCreated)
        resetToolsDialogs(stitcher);
}

void preparePanorama(Stitcher& stitcher, int32_t /*pictureWidth*/, int32_t pictureHeight)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    PanoramaProject& project = stitcher.project;
    resetColourLevels(stitcher);
    project.generalSet = false;
    // The span and both distances are divisors in updateProjection, so they are set before it is
    // called.
    project.angleSpan = 1.0;
    project.verticalDistance = project.horizontalDistance = 1.0f;
    project.committedStitch = StitchValues{};

    // The height alone decides the size; the picture width is ignored.
    const int32_t n = pictureHeight;
    project.partWidth = n;
    project.panoramaHeight = n;
    project.part1LeftEnd = n / 2;
    project.panoramaWidth = 2 * n;
    // Mirrors the left end, so both outer pieces of part 1 are equally wide: for n = 1001 they are
    // columns 0 to 500 and 1502 to 2002, ends excluded.
    project.part1RightStart = 2 * n - project.part1LeftEnd;
    updateProjection(stitcher);
    project.stageCode = kStageNone;

    for (int p = 0; p < 3; ++p) {
        project.partSource[p].allocate(n, n, kSpareRows);
        project.partImage[p].allocate(n, n, kSpareRows);
    }
    project.panorama.allocate(2 * n, n, kSpareRows);
    project.impositionMask.allocate(2 * n, n, kSpareRows);
    project.fisheyeFrame.allocate(n, n);

    project.workArea = kWorkAreaPart1;
    resetPanoramaState(stitcher);
    callHook(uiHooks.rebuildViewerTables, project.panoramaWidth);

    // Starting from a fresh header puts every field but the two sizes back to its default.
    project.panoramaHeader = BitmapInfoHeader{};
    project.panoramaHeader.width = project.panoramaWidth;
    project.panoramaHeader.height = project.panoramaHeight;
}

void makeStitchBuffersReal(PanoramaProject& project)
{
    // A part's buffers are made real when its picture is loaded, after the
    // pictures before it have been let go; the mask is only drawn on by hand.
    project.panorama.touchPages();
    project.fisheyeFrame.touchPages();
}

void clearAllBuffers(Stitcher& stitcher)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    PanoramaProject& project = stitcher.project;
    // Without views nothing is cleared, not even the pixel buffers.
    if (!uiHooks.viewsCreated)
        return;
    for (int p = 0; p < 3; ++p) {
        project.partSource[p].clear();
        project.partImage[p].clear();
    }
    project.panorama.clear();
    project.impositionMask.clear();
    callHook(uiHooks.clearViews);
}
