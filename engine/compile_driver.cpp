#include "engine/compile_driver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "common/settings_record.h"
#include "common/settings_values.h"
#include "common/sound_cues.h"
#include "common/tools_ids.h"
#include "engine/assembly.h"
#include "engine/brightness.h"
#include "engine/busy_step.h"
#include "engine/nadir_logo.h"
#include "engine/panorama_project.h"
#include "engine/process_priority.h"
#include "engine/projection.h"
#include "engine/seams.h"
#include "engine/ui_hooks.h"
#include "engine/warp.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// The preview's degree factor, a little below pi / 180; the fix uses 0.01745329.
constexpr double kPreviewRadiansPerDegree = 0.017451540;

void commitImage(int part)
{
    copyPixelBuffer(project.partSource[part], project.partImage[part]);
}

// Warps one part from its source into its image and commits it.
void warpPart(int part, WarpMode mode, float rotationDegrees = 0.0f)
{
    WarpJob job = wholeBufferJob(project.partImage[part], project.partSource[part]);
    job.mode = mode;
    job.rotationDegrees = rotationDegrees;
    warpImage(job);
    commitImage(part);
}

bool isPartArea(int workArea)
{
    return workArea >= kWorkAreaPart1 && workArea <= kWorkAreaPart3;
}

void playAutoCue() { playSoundCue("sound3", "auto"); }

StitchValues currentStitchValues()
{
    return {project.horizontalDistance, project.verticalDistance, project.angleSpan, project.loadScaleX,
            project.loadScaleY};
}

void takeStitchValues(const StitchValues& values)
{
    project.horizontalDistance = values.horizontalDistance;
    project.verticalDistance = values.verticalDistance;
    project.angleSpan = values.angleSpan;
    project.loadScaleX = values.loadScaleX;
    project.loadScaleY = values.loadScaleY;
}

// The Tools fields of the corrections: no rotation, the distances, nothing to fix.
void showNeutralCorrections()
{
    callHook(uiHooks.setToolsText, ToolsId::rotationValue, std::string("0.00"));
    showDistancesInTools();
    callHook(uiHooks.setToolsText, ToolsId::stitch, std::string("Stitch"));
}

} // namespace

void stageSwitch()
{
    if (settings.compileMode == kCompileManual)
        return;
    if (project.stageCode == project.previousStage)
        return;
    switch (project.previousStage) {
    case kStageBrightness:
        fixBrightness();
        project.partBrightness = {127, 127, 127};
        syncBrightnessSliders();
        playAutoCue();
        break;
    case kStageRotatePart1:
    case kStageRotatePart2:
    case kStageRotatePart3:
        playAutoCue();
        transformStep(project.previousStage - kStageRotatePart1 + kWorkAreaPart1, project.multiMode);
        break;
    case kStageStitch:
        playAutoCue();
        stitchFix();
        break;
    default:
        break;
    }
    project.previousStage = project.stageCode;
    project.stageCode = kStageNone;
    assemblePanorama();
}

void transformStep(int workArea, bool allParts)
{
    const BusyStep busy(" transform", colours::red, colours::white);
    // Every part turns by the work area's angle, also in multi mode.
    const float degrees = isPartArea(workArea) ? project.partRotation[workArea - kWorkAreaPart1] : 0.0f;
    if (!allParts) {
        if (isPartArea(workArea))
            warpPart(workArea - kWorkAreaPart1, kWarpRotation, degrees);
    } else {
        for (int part = 0; part < 3; ++part)
            warpPart(part, kWarpRotation, degrees);
    }
    assemblePanorama();
    resetCorrections();
}

void rotationPreview(int workArea, bool allParts)
{
    setProcessPriority(PriorityClass::high);
    // Another work area than the parts' keeps the angle of the previous
    // preview and, for one part, copies into part 3.
    const bool knownArea = isPartArea(workArea);
    if (knownArea)
        project.previewAngle = project.partRotation[workArea - kWorkAreaPart1] * kPreviewRadiansPerDegree;
    const double angle = project.previewAngle;

    const int n = project.partWidth;
    const int c = project.part1LeftEnd;
    const int first = allParts ? 0 : knownArea ? workArea - kWorkAreaPart1 : 2;
    const int last = allParts ? 2 : first;
    auto sourceIndex = [n](int column, int row) {
        return static_cast<size_t>(std::clamp(row, 3, n - 3)) * n + std::clamp(column, 3, n - 3);
    };
    auto destinationIndex = [n](int column, int row) {
        return static_cast<size_t>(std::clamp(row, 1, n - 3)) * n + std::clamp(column, 1, n - 3);
    };
    for (int i = 1; i <= c; ++i) {
        for (int j = 1; j <= c; ++j) {
            const double r = std::sqrt(double(i) * i + double(j) * j);
            const double phi = std::atan2(double(j), double(i)) + angle;
            const int p = roundHalfEven(r * std::cos(phi));
            const int q = roundHalfEven(r * std::sin(phi));
            const size_t moves[4][2] = {
                {sourceIndex(c + p, c + q), destinationIndex(c + i, c + j)},
                {sourceIndex(c + 1 - p, c + 1 - q), destinationIndex(c + 1 - i, c + 1 - j)},
                {sourceIndex(c + q, c + 1 - p), destinationIndex(c + j, c + 1 - i)},
                {sourceIndex(c + 1 - q, c + p), destinationIndex(c + 1 - j, c + i)},
            };
            for (int part = first; part <= last; ++part) {
                const uint32_t* source = project.partSource[part].data();
                uint32_t* image = project.partImage[part].data();
                for (const auto& move : moves)
                    image[move[1]] = source[move[0]];
            }
        }
    }
    callHook(uiHooks.showPartValues);
    assemblePanorama();
    setProcessPriority(PriorityClass::normal);
}

void stitchPreview()
{
    const int n = project.partWidth;
    const int centre = project.part1LeftEnd;
    std::array<const uint32_t*, 3> sources{};
    std::array<uint32_t*, 3> images{};
    for (int part = 0; part < 3; ++part) {
        sources[part] = project.partSource[part].data();
        images[part] = project.partImage[part].data();
    }
    mapStitchRows(-centre, n, -centre, n, [&](int32_t y, const double* u, const double* v) {
        const size_t rowStart = static_cast<size_t>(y) * n;
        for (int x = 0; x < n; ++x) {
            const int sx = std::clamp(roundHalfEven(u[x]) + centre, 1, n);
            const int sy = std::clamp(roundHalfEven(v[x]) + centre, 1, n);
            // Row n reads the first spare row, column n the next row's first pixel.
            const size_t from = static_cast<size_t>(sy) * n + sx;
            for (int part = 0; part < 3; ++part)
                images[part][rowStart + x] = sources[part][from];
        }
    });
    assemblePanorama();
}

void restitch()
{
    project.horizontalDistance = std::clamp(project.horizontalDistance, 0.01f, 2.0f);
    project.verticalDistance = std::clamp(project.verticalDistance, 0.01f, 2.0f);
    project.angleSpan = std::clamp(project.angleSpan, 1.0, kTwoPi);
    updateProjection();
    showDistancesInTools();
    callHook(uiHooks.setToolsText, ToolsId::stitch, std::string("Ready"));
    stitchPreview();
}

void stitchFix()
{
    const BusyStep busy(" Stitching", colours::yellow, colours::red);
    void (*const layPart[3])() = {layPart1, layPart2, layPart3};
    for (int part = 0; part < 3; ++part) {
        warpPart(part, kWarpStitch);
        layPart[part]();
    }
    resetCorrections();
    blendSeams();
}

void resetCorrections()
{
    project.partRotation = {0.0f, 0.0f, 0.0f};
    project.committedStitch = StitchValues{};
    takeStitchValues(project.committedStitch);
    updateProjection();
    showNeutralCorrections();
}

void undoPreview()
{
    callHook(uiHooks.repaintWindows);
    for (int part = 0; part < 3; ++part)
        copyPixelBuffer(project.partImage[part], project.partSource[part]);
    // The values of the dropped previews go too, so that neither a save nor
    // the next correction of another kind fixes what was undone.
    project.partRotation = {0.0f, 0.0f, 0.0f};
    takeStitchValues(project.committedStitch);
    updateProjection();
    showNeutralCorrections();
    project.partBrightness = {127, 127, 127};
    syncBrightnessSliders();
    project.stageCode = project.previousStage = kStageNone;
    assemblePanorama();
}

void showCorrectionsInTools()
{
    char rotation[32];
    const float degrees = isPartArea(project.workArea) ? project.partRotation[workAreaPart()] : 0.0f;
    std::snprintf(rotation, sizeof rotation, "%.2f", degrees);
    callHook(uiHooks.setToolsText, ToolsId::rotationValue, std::string(rotation));
    showDistancesInTools();
    const StitchValues& committed = project.committedStitch;
    const bool stitchPending = project.horizontalDistance != committed.horizontalDistance ||
                               project.verticalDistance != committed.verticalDistance ||
                               project.angleSpan != committed.angleSpan;
    callHook(uiHooks.setToolsText, ToolsId::stitch, std::string(stitchPending ? "Ready" : "Stitch"));
    callHook(uiHooks.setToolsText, ToolsId::singleMulti, std::string(project.multiMode ? "multi" : "single"));
}

void applyStoredRotation()
{
    if (settings.autoRotateOn == 0)
        return;
    project.partRotation[0] = usableStoredRotation(settings);
    project.workArea = kWorkAreaPart1;
    rotationPreview(project.workArea, true);
    transformStep(project.workArea, true);
}

void enablePanoramaCommands()
{
    callHook(uiHooks.enablePanoramaCommands);
}

void runSetLoadedSequence()
{
    project.stageCode = kStageStitch;
    callHook(uiHooks.fitZentraZoom);
    stageSwitch();

    project.verticalDistance = usableStoredVerticalDistance(settings);
    project.horizontalDistance = usableStoredHorizontalDistance(settings);
    project.angleSpan = kTwoPi;
    project.committedStitch = currentStitchValues();
    if (settings.autoStitchOn == 1) {
        playSoundCue("sound3", "auto", SoundMode::synchronous);
        restitch(); // its preview has just assembled the panorama
        refreshViews();
        callHook(uiHooks.processPendingMessages);
        stitchFix();
    }

    project.workArea = kWorkAreaPart1;
    applyStoredRotation();
    assemblePanorama();
    if (settings.autoNormaliseOn != 0)
        normaliseBrightness(1);
    enablePanoramaCommands();

    project.busyFlag = false;
    project.stageCode = kStageNone;
    project.previousStage = kStageNone;
}
