#include "engine/align_set.h"

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "acquisition/circle_rim.h"
#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "acquisition/frame_cutting.h"
#include "common/rounding.h"
#include "common/settings_record.h"
#include "engine/align_levels.h"
#include "engine/align_photometry.h"
#include "engine/assembly.h"
#include "engine/brightness.h"
#include "engine/busy_step.h"
#include "engine/compile_driver.h"
#include "engine/load_fisheye.h"
#include "engine/panorama_project.h"
#include "engine/projection.h"
#include "engine/ui_hooks.h"
#include "engine/stitcher.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// A rotation that moves no pixel of the part, its corners included, by this
// much is not worth a warp: it would only soften the part.
constexpr double kLeastRotationShift = 0.5; // pixels

bool rotationMovesPixels(float degrees, int32_t n)
{
    const double cornerRadius = (n - 1) / std::sqrt(2.0);
    return std::fabs(degrees) * (M_PI / 180) * cornerRadius >= kLeastRotationShift;
}

// Each picture passes through the slot, which is left empty.
bool readShownPictures(Stitcher& stitcher, std::array<PixelBuffer, 3>& pictures)
{
    const SettingsRecord& settings = stitcher.settings;
    PixelBuffer& currentPicture = stitcher.currentPicture;
    for (size_t k = 0; k < 3; ++k) {
        currentPicture.release();
        if (!loadPictureFile(currentPicture, trimBlanks(stitcher.fisheyePaths[k])) || currentPicture.width <= 0)
            return false;
        pictures[k] = settings.orientation == 1 ? turnQuarterLeft(currentPicture) : std::move(currentPicture);
        currentPicture.release();
        if (pictures[k].width != pictures[0].width || pictures[k].height != pictures[0].height)
            return false;
    }
    return true;
}

// Stored part offset that puts a part at column x, its default place being
// nearest(base + offset).
int32_t storedOffsetFor(int32_t x, double base)
{
    const int32_t guess = x - roundHalfEven(base);
    for (int32_t offset : {guess, guess - 1, guess + 1})
        if (roundHalfEven(base + offset) == x)
            return offset;
    return guess;
}

} // namespace

bool findSetAlignment(Stitcher& stitcher, SetAlignment& alignment)
{
    PanoramaProject& project = stitcher.project;
    const int32_t n = project.partWidth;
    if (n <= 0)
        return false;
    std::array<PixelBuffer, 3> pictures;
    if (!readShownPictures(stitcher, pictures))
        return false;
    const PixelBuffer& first = pictures[0];

    // The detected circle (whole pixels, rows from the bottom), then its rim
    // measured to a fraction of a pixel.
    const FisheyePositioning& positioning = stitcher.positioning;
    double cx = positioning.circleCentreX + 0.5, cy = positioning.circleCentreY + 0.5;
    double diameter = positioning.detectedFocus * n;
    CircleRim rim;
    alignment.rimMeasured = fitCircleRim({&pictures[0], &pictures[1], &pictures[2]}, cx, cy, diameter, rim);
    if (alignment.rimMeasured)
        cx = rim.centreX, cy = rim.centreY, diameter = rim.diameter;
    alignment.circleCentreX = cx;
    alignment.circleCentreY = cy;
    alignment.circleDiameter = diameter;
    alignment.pictureWidth = first.width;
    alignment.pictureHeight = first.height;

    PartGeometry start;
    start.n = n;
    // The frame's centre lies at frameOffsetX + N / 2 from the left and, from
    // the bottom, at N / 2 - frameOffsetY above the frame's bottom row.
    const double frameBottom = first.height > n ? first.height - n : 0;
    start.frameOffsetX = roundHalfEven(cx - n / 2.0);
    start.frameOffsetY = roundHalfEven(frameBottom + n / 2.0 - cy);
    start.focus = static_cast<float>(std::nearbyint(diameter / n * 1000) / 1000);
    start.part3X = roundHalfEven(n / 6.0);
    start.part2X = roundHalfEven(n - n / 6.0);

    AlignSearchInput input;
    input.pictures = {&pictures[0], &pictures[1], &pictures[2]};
    input.circleCentreX = cx;
    input.circleCentreY = cy;
    input.circleDiameter = diameter;
    input.start = start;
    const auto began = std::chrono::steady_clock::now();
    const AlignSearchResult found = searchPartGeometry(input);
    alignment.searchSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    alignment.geometry = found.geometry;
    alignment.startRms = found.startRms;
    alignment.endRms = found.endRms;

    const auto photometryBegan = std::chrono::steady_clock::now();
    alignment.circle = {cx, cy, diameter};
    const std::vector<PhotometricPair> pairs =
        partOverlapPairs(input.pictures, alignment.geometry, alignment.circle);
    alignment.photometry = fitPhotometry(pairs, 3);
    alignment.photometryFitted = alignment.photometry.pairsUsed > 0;
    alignment.pictureHeight = first.height;
    alignment.photometrySeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - photometryBegan).count();
    return true;
}

void applySetAlignment(Stitcher& stitcher, SetAlignment& alignment)
{
    PanoramaProject& project = stitcher.project;
    SettingsRecord& settings = stitcher.settings;
    BusyStep busy(stitcher);
    const PartGeometry& g = alignment.geometry;
    const double n = project.partWidth;

    // Where the positioning dialog and the settings record keep the values.
    FisheyePositioning& positioning = stitcher.positioning;
    positioning.frameOffsetX = settings.savedOffsetX = g.frameOffsetX;
    positioning.frameOffsetY = settings.savedOffsetY = g.frameOffsetY;
    positioning.workingFocus = settings.savedFocus = g.focus;
    settings.storedHorizontalDistance = g.horizontalDistance;
    settings.storedVerticalDistance = g.verticalDistance;
    settings.part3Offset = storedOffsetFor(g.part3X, n / 6);
    settings.part2Offset = storedOffsetFor(g.part2X, n - n / 6);

    // The set again, cut at the new offsets and loaded at the new focus, each
    // picture divided by its exposure, white balance and the lens's fall-off.
    project.stageCode = project.previousStage = kStageNone;
    positioning.positioningDone = 1;
    for (int k = 1; k <= 3; ++k) {
        const WarpPhotometry correction =
            loadStepPhotometry(alignment.photometry, k - 1, g, alignment.circle, alignment.pictureHeight);
        loadFisheyeIntoPart(stitcher, stitcher.fisheyePaths[static_cast<size_t>(k - 1)], k,
                            alignment.photometryFitted ? &correction : nullptr);
    }
    stitcher.currentPicture.release();

    project.part2X = g.part2X;
    project.part3X = g.part3X;
    project.part2Y = project.part3Y = 0;
    project.horizontalDistance = g.horizontalDistance;
    project.verticalDistance = g.verticalDistance;
    project.angleSpan = kTwoPi;
    // The preview first, as after loading: the rows at the zenith and the
    // nadir, whose stencils the full stitch cannot place, keep its pixels
    // instead of the loaded frame's black corners.
    restitch(stitcher);
    stitchFix(stitcher);

    for (int part = 0; part < 3; ++part) {
        if (!rotationMovesPixels(g.partRotation[static_cast<size_t>(part)], project.partWidth))
            continue;
        project.partRotation[static_cast<size_t>(part)] = g.partRotation[static_cast<size_t>(part)];
        transformStep(stitcher, kWorkAreaPart1 + part, false);
    }
    if (settings.autoNormaliseOn != 0)
        normaliseBrightness(stitcher, 1);

    // What the correction left, as a pending brightness correction on the sliders.
    alignment.partBrightness = overlapMatchingLevels(stitcher);
    project.partBrightness = alignment.partBrightness;
    for (int k = 1; k <= 3; ++k)
        applyPartBrightness(stitcher, k);
    project.previousStage = kStageBrightness;
}

bool alignSet(Stitcher& stitcher, SetAlignment* result)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    PanoramaProject& project = stitcher.project;
    if (project.partWidth <= 0 || project.busyFlag)
        return false;
    BusyStep busy(stitcher, EngineStage::aligning);
    callHook(uiHooks.processPendingMessages);
    SetAlignment alignment;
    const bool found = findSetAlignment(stitcher, alignment);
    if (found)
        applySetAlignment(stitcher, alignment);
    if (result)
        *result = alignment;
    return found;
}
