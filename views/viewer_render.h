#pragma once
// The [360] viewer's frame: every pixel's view ray turned by the view angles,
// changed into longitude and latitude with fixed-point table arithmetic, and
// the panorama sampled there bilinearly. Integer work only per pixel.

#include <array>
#include <cstdint>

#include "common/pixel_buffer.h"
#include "views/viewer_state.h"

constexpr int kViewerTableSteps = 4096;

struct ViewerTables {
    // Angles in 1/256 panorama pixel: atanTable[i] is the angle whose tangent
    // is t / (1 - t), t = i / 4096.
    std::array<int32_t, kViewerTableSteps + 1> atanTable{};
    // 4096 x sqrt(1 + (i / 4096)^2).
    std::array<int32_t, kViewerTableSteps + 1> radiusTable{};
    int32_t quarterTurn = 0; // 64 x panorama width
    int32_t halfTurn = 0;    // 128 x panorama width
    int32_t panoramaWidth = 0;
};

extern ViewerTables viewerTables;

// The widest panorama the viewer's angles take: a whole turn, 256 x the
// width in 1/256 pixel, stays within 32 bits.
constexpr int32_t kWidestViewerPanorama = INT32_MAX / 256;

// Rebuilt for every panorama width (1 to kWidestViewerPanorama).
void buildViewerTables(ViewerTables& tables, int32_t panoramaWidth);

// The angle of the vector (a, b) from the a axis towards b, in 1/256 pixel.
int32_t fixedAtan2(const ViewerTables& tables, int32_t a, int32_t b);

// The rotation of the view as nine fixed-point integers: a pixel (x, y) has
// the ray (m00 x + m01 y + m02, m11 y + m12, m20 x + m21 y + m22); m10 is 0.
struct ViewerRotation {
    std::array<int32_t, 9> m{};
};
ViewerRotation buildViewerRotation(float yawDegrees, float pitchDegrees, float fovDegrees, int32_t imageWidth);

// Whether every ray of an image of that size and field of view stays within
// the fixed-point range of the pixel loop. The viewer's own sizes and zoom
// range always do; other callers check first.
bool viewerRaysFit(float fovDegrees, int32_t imageWidth, int32_t imageHeight);

// Spare rows the panorama needs above its last row: a sample reads the row
// above it and the pixel after each, and the pixel after the last column is
// the first of the next row in memory.
constexpr int32_t kViewerSpareRows = 2;

// Draws the image for the rotation. Rays that fall outside the panorama keep
// the pixel the image held. A panorama without its spare rows draws nothing.
void drawViewerPixels(const ViewerRotation& rotation, ViewerImage& image, const ViewerTables& tables,
                      const PixelBuffer& panorama);

// The 256-bit tiled loop where the processor has it; false draws every pixel
// with the plain loop (tests compare the two).
extern bool viewerWideVectors;
// The 512-bit loop where the processor has it; false leaves the 256-bit one.
extern bool viewerWidestVectors;

// One frame: the motion and zoom steps, then the picture. Returns true when
// the zoom changed.
bool renderViewer(ViewerState& state, ViewerImage& image, const ViewerTables& tables, const PixelBuffer& panorama);
