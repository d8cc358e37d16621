#pragma once
// Finding the image circle of a fisheye set. The three pictures come from one
// camera and lens, so the circle sits at the same place in all of them: their
// product keeps bright what is bright in all three and dark the black
// surround. Edge points on a few rows of the product give eight three-point
// trials whose perpendicular bisectors meet near the centre; the trials that
// agree decide the centre and the diameter.

#include <array>
#include <cstdint>

#include "common/memory_room.h"
#include <vector>

#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "common/pixel_buffer.h"

struct SettingsRecord;

struct CircleDetection {
    // Consensus in the pictures as stored, rows from 0 at the bottom, after
    // the fallbacks for implausible values.
    int32_t centreX = 0;
    int32_t centreY = 0;
    int32_t diameter = 0; // 0 when no trial was accepted
    int32_t acceptedTrials = 0;
    // Edge points of the trials that met a bright area; 0 when the pictures
    // hold nothing bright on a dark surround, so that there is no circle.
    int32_t edgesFound = 0;
    // The size of the pictures as stored.
    int32_t width = 0, height = 0;
    // The centre as the picture is shown and cut (turned when portrait).
    int32_t circleCentreX = 0;
    int32_t circleCentreY = 0;
    float detectedFocus = 1.0f;
};

// Reads the three pictures of fisheyePaths and sets the detection results of
// positioning, in the orientation of the settings. A picture that does not
// decode takes part as the picture the decoded-picture slot (currentPicture)
// then holds. Returns 0 when all three pictures were read, else the number
// (1 to 3) of the first that was not. The three are decoded side by side into
// setPictures only when memoryForPictures holds all three. The whole
// detection goes to found when it is given.
int detectFisheyeCircle(const SettingsRecord& settings, const std::array<std::string, 3>& fisheyePaths,
                        SetPictures& setPictures, PixelBuffer& currentPicture, FisheyePositioning& positioning,
                        uint64_t memoryForPictures = memoryRoom(), CircleDetection* found = nullptr);
// The same after decodeSetPictures has run: setDecoded is its answer, and
// when it is false the pictures are read one after the other.
int detectFisheyeCircleAfterDecode(const SettingsRecord& settings, const std::array<std::string, 3>& fisheyePaths,
                                   SetPictures& setPictures, PixelBuffer& currentPicture,
                                   FisheyePositioning& positioning, bool setDecoded, CircleDetection* found = nullptr);

// The detection on three pictures in memory; width and height are those of
// p1, and p2 and p3 take part as if copied into pictures of that size
// (pixel for pixel from the bottom-left corner, black where they are smaller).
CircleDetection findFisheyeCircle(const PixelBuffer& p1, const PixelBuffer& p2, const PixelBuffer& p3,
                                  int32_t orientation);

// Steps of the detection, open to tests.

struct WalkPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The first pair (p, q), p outer and q inner, both from 1, with q2[p].x =
// q1[q].x, both points stored (x and y at least 1) and their rows at most 5
// apart; gives q1[q] as the crossing. Index 0 takes no part.
bool findWalkCrossing(const std::vector<WalkPoint>& q1, const std::vector<WalkPoint>& q2, WalkPoint& crossing);

struct CircleTrial {
    int32_t x = 0;
    int32_t y = 0;
    int32_t radius = 0;
};

// Consensus of the eight trials, focus, plausibility fallbacks and the
// orientation of the centre, for pictures of the given stored size.
CircleDetection combineCircleTrials(const std::array<CircleTrial, 8>& trials, int32_t width, int32_t height,
                                    int32_t orientation);

// The diameter over the picture height as floor(D x 1000 / H + 1) / 1000, the
// 0.001 step above it; 1.0 when that is below 0.2 or above 2.0.
float focusFromDiameter(int32_t diameter, int32_t height);
