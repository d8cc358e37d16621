/*
 * Carries the corrections of the three parts from preview to fix. A preview reads the sources and
 * writes the images, so repeated previews do not add up; a rotation or stitch fix warps the
 * sources into the images and copies the result back, so the next correction builds on it. Angles
 * and distances wait in the project until a fix or an undo resets them, and updateProjection has
 * to follow new stitch values before they are previewed or fixed. stageSwitch fixes the stage
 * being left, and runSetLoadedSequence chains the stored stitch, rotation and normalisation for a
 * loaded set.
 */
#include "engine/compile_driver.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <string>

#include "common/settings_record.h"
#include "common/settings_values.h"
#include "common/sound_cues.h"
#include "common/thread_pool.h"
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
#include "engine/stitcher.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// The preview's degree factor, a little below pi / 180; the fix uses 0.01745329.
constexpr double kPreviewRadiansPerDegree = 0.017451540;

// After this the source equals the image: the correction can no longer be undone from the source,
// and the next warp starts from the corrected pixels.
void commitImage(PanoramaProject& project, int part)
{
    copyPixelBuffer(project.partSource[part], project.partImage[part]);
}

// Warps one part from its source into its image and commits it. With
// previewCentre >= 0 (the stitch) the pixels the warp leaves get the stitch
// preview's values, as if it had run just before.
void warpPart(Stitcher& stitcher, int part, WarpMode mode, float rotationDegrees = 0.0f, int previewCentre = -1)
{
    PanoramaProject& project = stitcher.project;
    WarpJob job = wholeBufferJob(project.partImage[part], project.partSource[part]);
    job.mode = mode;
    job.rotationDegrees = rotationDegrees;
    job.previewCentre = previewCentre;
    warpImage(stitcher, job);
    commitImage(project, part);
}

void fixStitch(Stitcher& stitcher, int previewCentre)
{
    const BusyStep busy(stitcher, EngineStage::stitching);
    void (*const layPart[3])(Stitcher&) = {layPart1, layPart2, layPart3};
    for (int part = 0; part < 3; ++part) {
        warpPart(stitcher, part, kWarpStitch, 0.0f, previewCentre);
        layPart[part](stitcher);
    }
    // Only after the third warp, because this puts the distances and the projection back to
    // neutral while the parts still to be warped need the pending ones.
    resetCorrections(stitcher);
    blendSeams(stitcher);
}

bool fourthBytesZero(const PixelBuffer& buffer)
{
    const uint32_t* pixels = buffer.data();
    // Pieces run on worker threads and only ever store false, so the order in which they finish
    // does not matter. Each piece ORs its pixels first: 0x00FFFFFF and 0x01000000 give 0x01FFFFFF,
    // whose top byte shows that one of them was not zero.
    std::atomic<bool> zero{true};
    parallelFor(static_cast<int64_t>(buffer.pixels.size()), int64_t(1) << 16, [&](int64_t begin, int64_t end) {
        uint32_t any = 0;
        for (int64_t i = begin; i < end; ++i)
            any |= pixels[i];
        if ((any & 0xFF000000u) != 0)
            zero = false;
    });
    return zero;
}

// Whether a stitch fix can write what the preview before it would leave:
// the fix rewrites every pixel the preview wrote but where its stencil
// leaves the part (which previewCentre covers) and in the fourth bytes, which
// it keeps while the preview takes the source's. So the parts are square with
// the spare row the preview reads, and every fourth byte is zero.
bool fixCanStandInForPreview(const PanoramaProject& project)
{
    const int n = project.partWidth;
    for (int part = 0; part < 3; ++part) {
        const PixelBuffer& source = project.partSource[part];
        const PixelBuffer& image = project.partImage[part];
        // The preview's highest read is row n, column n, at index n * n + n, hence the source size
        // of (n + 1) * n + 1: for n = 4 that is index 20 and 21 pixels. These cheap shape tests
        // come before the scans over all pixels.
        if (n < 1 || source.width != n || source.height != n || source.spareRows < 1 || image.width != n ||
            image.height != n || source.pixels.size() < static_cast<size_t>(n + 1) * n + 1 ||
            image.pixels.size() < static_cast<size_t>(n) * n)
            return false;
    }
    for (int part = 0; part < 3; ++part)
        if (!fourthBytesZero(project.partSource[part]) || !fourthBytesZero(project.partImage[part]))
            return false;
    return true;
}

bool isPartArea(int workArea)
{
    // The three part areas must be consecutive, as callers subtract kWorkAreaPart1 to get the part
    // index 0 to 2.
    return workArea >= kWorkAreaPart1 && workArea <= kWorkAreaPart3;
}

void playAutoCue(const Stitcher& stitcher) { playCue(stitcher, "sound3", "auto"); }

StitchValues currentStitchValues(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    // The values go by position and must match the member order of StitchValues.
    return {project.horizontalDistance, project.verticalDistance, project.angleSpan, project.loadScaleX,
            project.loadScaleY};
}

void takeStitchValues(Stitcher& stitcher, const StitchValues& values)
{
    // Sets the values alone; the callers run updateProjection afterwards so that the projection
    // agrees with them.
    PanoramaProject& project = stitcher.project;
    project.horizontalDistance = values.horizontalDistance;
    project.verticalDistance = values.verticalDistance;
    project.angleSpan = values.angleSpan;
    project.loadScaleX = values.loadScaleX;
    project.loadScaleY = values.loadScaleY;
}

// Reports neutral corrections: no rotation, the distances, nothing to fix.
void reportNeutralCorrections(Stitcher& stitcher)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    callHook(uiHooks.rotationChanged, 0.0f);
    reportDistances(stitcher);
    callHook(uiHooks.stitchPendingChanged, false);
}

} // namespace

// previousStage is the stage whose correction is pending, stageCode the one being entered. Going
// from brightness to stitch fixes the brightness, then leaves previousStage at stitch and
// stageCode at none; the next call sees a difference again and fixes the stitch. Equal codes do
// nothing, and in manual mode both codes stay as they are.
void stageSwitch(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    if (stitcher.settings.compileMode == kCompileManual)
        return;
    if (project.stageCode == project.previousStage)
        return;
    switch (project.previousStage) {
    case kStageBrightness:
        fixBrightness(stitcher);
        // Reset only after the fix has read the levels. Left as they were, they would be added to
        // the sources a second time by the next brightness fix.
        project.partBrightness = {127, 127, 127};
        reportBrightnessLevels(stitcher);
        playAutoCue(stitcher);
        break;
    case kStageRotatePart1:
    case kStageRotatePart2:
    case kStageRotatePart3:
        playAutoCue(stitcher);
        // Maps the stage to a work area by its distance from the first rotation stage, so both
        // sets of constants must list the parts in the same order without gaps.
        transformStep(stitcher, project.previousStage - kStageRotatePart1 + kWorkAreaPart1, project.multiMode);
        break;
    case kStageStitch:
        playAutoCue(stitcher);
        stitchFix(stitcher);
        break;
    default:
        break;
    }
    project.previousStage = project.stageCode;
    project.stageCode = kStageNone;
    assemblePanorama(stitcher);
}

void transformStep(Stitcher& stitcher, int workArea, bool allParts)
{
    PanoramaProject& project = stitcher.project;
    const BusyStep busy(stitcher, EngineStage::transforming);
    // Every part turns by the work area's angle, also in multi mode.
    const float degrees = isPartArea(workArea) ? project.partRotation[workArea - kWorkAreaPart1] : 0.0f;
    // A work area that is not a part warps nothing here, while multi mode warps all three parts by
    // 0 degrees; the assembly and the reset below run in either case.
    if (!allParts) {
        if (isPartArea(workArea))
            warpPart(stitcher, workArea - kWorkAreaPart1, kWarpRotation, degrees);
    } else {
        for (int part = 0; part < 3; ++part)
            warpPart(stitcher, part, kWarpRotation, degrees);
    }
    assemblePanorama(stitcher);
    // The angle is now in the pixels and would be applied twice if it stayed pending. The reset
    // also returns the stitch values to neutral.
    resetCorrections(stitcher);
}

void rotationPreview(Stitcher& stitcher, int workArea, bool allParts)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    PanoramaProject& project = stitcher.project;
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
    // Reads stay within 3 to n - 3, and writes within 1 to n - 3, so the image's outermost pixels
    // keep their old values. std::clamp needs its lower bound not above the upper one, so n must
    // be at least 6.
    auto sourceIndex = [n](int column, int row) {
        return static_cast<size_t>(std::clamp(row, 3, n - 3)) * n + std::clamp(column, 3, n - 3);
    };
    auto destinationIndex = [n](int column, int row) {
        return static_cast<size_t>(std::clamp(row, 1, n - 3)) * n + std::clamp(column, 1, n - 3);
    };
    // Works out the turn for one quadrant and reuses it for the other three by quarter turns about
    // the centre between pixels c and c + 1, which saves three quarters of the trigonometry. With
    // c = 200, 90 degrees, i = 3 and j = 4, p is -4 and q is 3, so image pixel (203, 204) takes
    // source pixel (196, 203).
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
    callHook(uiHooks.partValuesChanged);
    assemblePanorama(stitcher);
    setProcessPriority(PriorityClass::normal);
}

void stitchPreview(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    const int n = project.partWidth;
    const int centre = project.part1LeftEnd;
    std::array<const uint32_t*, 3> sources{};
    std::array<uint32_t*, 3> images{};
    for (int part = 0; part < 3; ++part) {
        sources[part] = project.partSource[part].data();
        images[part] = project.partImage[part].data();
    }
    mapStitchRows(stitcher, -centre, n, -centre, n, [&](int32_t y, const double* u, const double* v) {
        const size_t rowStart = static_cast<size_t>(y) * n;
        for (int x = 0; x < n; ++x) {
            // u and v count from the part's centre. With centre 200 and n 400, u = 12.5 rounds to
            // the even 12 and gives column 212, while u = 250 gives 450 and is held at 400.
            const int sx = std::clamp(roundHalfEven(u[x]) + centre, 1, n);
            const int sy = std::clamp(roundHalfEven(v[x]) + centre, 1, n);
            // Row n reads the first spare row, column n the next row's first pixel.
            const size_t from = static_cast<size_t>(sy) * n + sx;
            for (int part = 0; part < 3; ++part)
                images[part][rowStart + x] = sources[part][from];
        }
    });
    assemblePanorama(stitcher);
}

namespace {

// restitch up to its preview.
void takeNewStitchValues(Stitcher& stitcher)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    PanoramaProject& project = stitcher.project;
    // Clamped before the projection is updated and the distances are reported, so both use the
    // values in range: a distance of 0 becomes 0.01, one of 3 becomes 2.
    project.horizontalDistance = std::clamp(project.horizontalDistance, 0.01f, 2.0f);
    project.verticalDistance = std::clamp(project.verticalDistance, 0.01f, 2.0f);
    project.angleSpan = std::clamp(project.angleSpan, 1.0, kTwoPi);
    updateProjection(stitcher);
    reportDistances(stitcher);
    callHook(uiHooks.stitchPendingChanged, true);
}

} // namespace

void restitch(Stitcher& stitcher)
{
    // The projection must be renewed first, as the preview maps through it. The sources stay
    // untouched until stitchFix.
    takeNewStitchValues(stitcher);
    stitchPreview(stitcher);
}

void stitchFix(Stitcher& stitcher)
{
    // With -1 the pixels the warp does not reach are not filled in, so they keep what the images
    // held, normally the preview.
    fixStitch(stitcher, -1);
}

void resetCorrections(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    project.partRotation = {0.0f, 0.0f, 0.0f};
    // The committed values become neutral too, so an undo after a fix returns to neutral and not
    // to distances already in the pixels.
    project.committedStitch = StitchValues{};
    takeStitchValues(stitcher, project.committedStitch);
    updateProjection(stitcher);
    reportNeutralCorrections(stitcher);
}

void undoPreview(Stitcher& stitcher)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    PanoramaProject& project = stitcher.project;
    callHook(uiHooks.repaintWindows);
    for (int part = 0; part < 3; ++part)
        copyPixelBuffer(project.partImage[part], project.partSource[part]);
    // The values of the dropped previews go too, so that neither a save nor
    // the next correction of another kind fixes what was undone.
    project.partRotation = {0.0f, 0.0f, 0.0f};
    // Returns to the committed values, which are the stored distances after a load without a
    // stitch, and neutral after a fix.
    takeStitchValues(stitcher, project.committedStitch);
    updateProjection(stitcher);
    reportNeutralCorrections(stitcher);
    project.partBrightness = {127, 127, 127};
    reportBrightnessLevels(stitcher);
    // With both codes equal, the next stageSwitch finds nothing to fix until another stage is
    // entered.
    project.stageCode = project.previousStage = kStageNone;
    assemblePanorama(stitcher);
}

void reportCorrections(Stitcher& stitcher)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    PanoramaProject& project = stitcher.project;
    const float degrees = isPartArea(project.workArea) ? project.partRotation[workAreaPart(project)] : 0.0f;
    callHook(uiHooks.rotationChanged, degrees);
    reportDistances(stitcher);
    const StitchValues& committed = project.committedStitch;
    // Exact comparison works because an undo or reset copies the committed values back unchanged.
    // The load scales are not compared.
    const bool stitchPending = project.horizontalDistance != committed.horizontalDistance ||
                               project.verticalDistance != committed.verticalDistance ||
                               project.angleSpan != committed.angleSpan;
    callHook(uiHooks.stitchPendingChanged, stitchPending);
    callHook(uiHooks.multiModeChanged, project.multiMode);
}

void applyStoredRotation(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    if (stitcher.settings.autoRotateOn == 0)
        return;
    // The first part's angle serves all three, because multi mode turns every part by the work
    // area's angle. The fix below warps from the sources again, so the preview's rounding does not
    // carry over into it.
    project.partRotation[0] = usableStoredRotation(stitcher.settings);
    project.workArea = kWorkAreaPart1;
    rotationPreview(stitcher, project.workArea, true);
    transformStep(stitcher, project.workArea, true);
}

void enablePanoramaCommands(Stitcher& stitcher)
{
    callHook(stitcher.uiHooks.enablePanoramaCommands);
}

void runSetLoadedSequence(Stitcher& stitcher)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    PanoramaProject& project = stitcher.project;
    project.stageCode = kStageStitch;
    callHook(uiHooks.fitZentraZoom);
    // Fixes the correction previousStage still names, unless that is the stitch itself, before the
    // stored distances replace the project's.
    stageSwitch(stitcher);

    project.verticalDistance = usableStoredVerticalDistance(stitcher.settings);
    project.horizontalDistance = usableStoredHorizontalDistance(stitcher.settings);
    project.angleSpan = kTwoPi;
    // Recorded as committed even when automatic stitching is off, so that the stored distances do
    // not count as a pending change.
    project.committedStitch = currentStitchValues(stitcher);
    if (stitcher.settings.autoStitchOn == 1) {
        playCue(stitcher, "sound3", "auto", SoundMode::synchronous);
        if (uiHooks.viewsCreated || !fixCanStandInForPreview(project)) {
            restitch(stitcher); // its preview has just assembled the panorama
            refreshViews(stitcher);
            // Gives the windows a chance to show the preview before the fix starts.
            callHook(uiHooks.processPendingMessages);
            stitchFix(stitcher);
        } else {
            // No window shows the preview: the fix alone leaves the same pixels.
            takeNewStitchValues(stitcher);
            // Passes the centre stitchPreview would use, so that the pixels the warp leaves get
            // the preview's values.
            fixStitch(stitcher, project.part1LeftEnd);
        }
    }

    project.workArea = kWorkAreaPart1;
    // Comes after the stitch, whose reset clears the part rotations.
    applyStoredRotation(stitcher);
    assemblePanorama(stitcher);
    // Runs last so that the means are measured on the corrected pixels; 1 scales the sources and
    // copies them to the images.
    if (stitcher.settings.autoNormaliseOn != 0)
        normaliseBrightness(stitcher, 1);
    enablePanoramaCommands(stitcher);

    // The steps above put the flag back to what they found, so one set before this sequence stays
    // set until here.
    project.busyFlag = false;
    project.stageCode = kStageNone;
    project.previousStage = kStageNone;
}
