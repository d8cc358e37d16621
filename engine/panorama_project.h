#pragma once
// The engine's global state: part geometry, pixel buffers, corrections and the
// flags that sequence the work.

#include <array>
#include <cstdint>

#include "common/pixel_buffer.h"
#include "common/rounding.h"
#include "engine/engine_codes.h"

struct Stitcher;

// Zero rows kept after the last row of the part buffers, the panorama and the mask.
constexpr int32_t kSpareRows = 100;

struct StitchValues {
    float horizontalDistance = 1.0f;
    float verticalDistance = 1.0f;
    double angleSpan = 1.0;
    float loadScaleX = 1.0f;
    float loadScaleY = 1.0f;
};

struct PanoramaProject {
    int32_t partWidth = 0;      // N
    int32_t panoramaWidth = 0;  // 2N
    int32_t panoramaHeight = 0; // N
    int32_t part1LeftEnd = 0;   // N / 2 rounded down
    int32_t part1RightStart = 0;

    PixelBuffer fisheyeFrame;
    std::array<PixelBuffer, 3> partSource; // committed state of parts 1, 2, 3
    std::array<PixelBuffer, 3> partImage;  // working state (what the panorama shows)
    PixelBuffer panorama;
    PixelBuffer impositionMask; // strength in bits 0-15, pen kind from bit 16
    BitmapInfoHeader panoramaHeader;

    int32_t part2X = 0, part2Y = 0;
    int32_t part3X = 0, part3Y = 0;

    int32_t workArea = kWorkAreaPart1; // a WorkArea
    bool multiMode = false; // corrections address all three parts
    bool busyFlag = false;  // a long step runs: the windows take no commands
    bool setLoadAccepted = false;
    // The panorama comes from the general warp of a set of any size: there
    // are no parts to lay or seams to recompose.
    bool generalSet = false;
    int32_t stageCode = kStageNone; // a StageCode
    int32_t previousStage = kStageNone;
    int32_t warpProgressRows = 0; // rows warped since the progress was last reported

    std::array<float, 3> partRotation{}; // degrees, parts 1, 2, 3
    double previewAngle = 0.0; // radians of the last rotation preview of a part
    float horizontalDistance = 1.0f;
    float verticalDistance = 1.0f;
    double angleSpan = 1.0;
    float pixelsPerRadian = 0.0f;
    float radiansPerPixel = 0.0f;
    float fisheyeScaleX = 0.0f;
    float fisheyeScaleY = 0.0f;
    float loadScaleX = 1.0f;
    float loadScaleY = 1.0f;
    // The stitch values of the committed state, which undo goes back to:
    // neutral after every fix, the stored distances and the whole angle span
    // between the loading of a set and its first stitch.
    StitchValues committedStitch;

    std::array<int32_t, 3> partBrightness{127, 127, 127};
    std::array<int32_t, 3> colourLevels{127, 127, 127}; // red, green, blue

    float seamSize = 0.40f;
    // Slope of the cross-fade band for the seam size; a size other than the
    // four offered keeps the slope of the previous recomposition.
    float seamSlope = 0.0f;
    int32_t blendMode = kBlendCrossFade; // a BlendMode
    bool morphOn = false;
    bool gaussianOn = false;
    bool clearLogicOn = false;
    int32_t clearLogicValue = 15;
    int32_t clearLogicFill = 0;
    int32_t penKind = kPenStandard; // a PenKind
};

// Index 0, 1, 2 of the part the current work area addresses.
inline int workAreaPart(const PanoramaProject& project) { return project.workArea - kWorkAreaPart1; }

void preparePanorama(Stitcher& stitcher, int32_t pictureWidth, int32_t pictureHeight);
// Makes the panorama and the fisheye frame real ahead of a three-part
// stitch, which writes both; a general set warps into a store of its own.
void makeStitchBuffersReal(PanoramaProject& project);
void resetPanoramaState(Stitcher& stitcher);
void clearAllBuffers(Stitcher& stitcher);
void resetColourLevels(Stitcher& stitcher);
// Reports the red, green and blue levels to the windows.
void reportColourLevels(Stitcher& stitcher);
