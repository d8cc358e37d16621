#include "engine/panorama_project.h"

#include <cmath>

#include "common/settings_record.h"
#include "common/settings_values.h"
#include "common/tools_ids.h"
#include "engine/projection.h"
#include "engine/ui_hooks.h"
#include "engine/stitcher.h"

namespace {

// Background of the Tools dialogs' step labels.
constexpr Rgb kStepBackground{170, 170, 120};

void resetToolsDialogs(Stitcher& stitcher)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    callHook(uiHooks.setToolsText, ToolsId::rotationValue, std::string("0.00"));
    callHook(uiHooks.setToolsText, ToolsId::zoomValue, std::string("1.00"));
    callHook(uiHooks.setToolsLabelColours, ToolsId::step1, colours::blue, kStepBackground);
    callHook(uiHooks.setToolsLabelColours, ToolsId::step3, colours::blue, kStepBackground);
    callHook(uiHooks.setToolsLabelColours, ToolsId::step5, colours::green, colours::grey);
    showDistancesInTools(stitcher);
    callHook(uiHooks.setToolsText, ToolsId::stitch, std::string("Stitch"));
    for (int slider : {ToolsId::brightness1, ToolsId::brightness2, ToolsId::brightness3})
        callHook(uiHooks.moveToolsSlider, slider, 127);
}

} // namespace

void resetColourLevels(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    project.colourLevels = {127, 127, 127};
    syncColourSliders(stitcher);
}

void syncColourSliders(Stitcher& stitcher)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    PanoramaProject& project = stitcher.project;
    const int sliders[3] = {ToolsId::redLevel, ToolsId::greenLevel, ToolsId::blueLevel};
    for (int k = 0; k < 3; ++k)
        callHook(uiHooks.moveToolsSlider, sliders[k], static_cast<int>(project.colourLevels[k]));
}

void resetPanoramaState(Stitcher& stitcher)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    PanoramaProject& project = stitcher.project;
    callHook(uiHooks.resetViewer, project.panoramaWidth, project.panoramaHeight);
    project.multiMode = 0;
    callHook(uiHooks.setToolsText, ToolsId::singleMulti, std::string("single"));
    project.partBrightness = {127, 127, 127};

    const double n = project.partWidth;
    project.part3X = roundHalfEven(n / 6 + usablePart3Offset(settings));
    project.part2X = roundHalfEven(n - n / 6 + usablePart2Offset(settings));
    // All three parts share their rows, so the cross-fades with part 1 blend
    // rows that belong together and row 1 is covered.
    project.part2Y = 0;
    project.part3Y = 0;

    project.workArea = kWorkAreaPart1;
    project.partRotation = {0.0f, 0.0f, 0.0f};
    callHook(uiHooks.resetZentraZoom);
    project.loadScaleX = project.loadScaleY = 1.0f;

    if (uiHooks.viewsCreated)
        resetToolsDialogs(stitcher);
}

void preparePanorama(Stitcher& stitcher, int32_t /*pictureWidth*/, int32_t pictureHeight)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    PanoramaProject& project = stitcher.project;
    resetColourLevels(stitcher);
    project.generalSet = false;
    project.angleSpan = 1.0;
    project.verticalDistance = project.horizontalDistance = 1.0f;
    project.committedStitch = StitchValues{};

    const int32_t n = pictureHeight;
    project.partWidth = n;
    project.panoramaHeight = n;
    project.part1LeftEnd = n / 2;
    project.panoramaWidth = 2 * n;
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
    // Every stitch writes all of these; the mask is only drawn on by hand.
    // A part's buffers are made real when its picture is loaded, after the
    // pictures before it have been let go.
    project.panorama.touchPages();
    project.fisheyeFrame.touchPages();

    project.workArea = kWorkAreaPart1;
    resetPanoramaState(stitcher);
    callHook(uiHooks.rebuildViewerTables, project.panoramaWidth);

    project.panoramaHeader = BitmapInfoHeader{};
    project.panoramaHeader.width = project.panoramaWidth;
    project.panoramaHeader.height = project.panoramaHeight;
}

void clearAllBuffers(Stitcher& stitcher)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    PanoramaProject& project = stitcher.project;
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
