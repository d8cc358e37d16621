#pragma once
// The [360] viewer's state: the view angles, the motion that turns them, the
// image it renders into, and the answers to the viewer's input. No windows
// here; the window passes its events in and repaints when told to.

#include <cstdint>
#include <string>
#include <vector>

#include "common/pixel_buffer.h"

// Commands that the viewer's timer repeats; the numbers are the key codes of
// Shift, Ctrl and the arrow keys.
constexpr int32_t kAutoNone = 0;
constexpr int32_t kAutoDrag = 1;
constexpr int32_t kKeyShift = 16;
constexpr int32_t kKeyCtrl = 17;
constexpr int32_t kKeyLeft = 37;
constexpr int32_t kKeyUp = 38;
constexpr int32_t kKeyRight = 39;
constexpr int32_t kKeyDown = 40;

constexpr int32_t kDragHeld = 2;
constexpr int32_t kDragReleased = 1;

// A repeated command stops by itself after this many timer ticks.
constexpr int32_t kAutoTickLimit = 165;

struct ViewerPoint {
    int32_t x = 0, y = 0;
};

struct ViewerState {
    float yawDegrees = -90.0f;  // -180 .. 180
    float pitchDegrees = 0.0f;  // -90 .. 90, positive looks down
    float fovDegrees = 65.0f;   // horizontal field of view
    int32_t isMoving = 0;
    int32_t zoomingIn = 0;
    int32_t zoomingOut = 0;
    ViewerPoint currentPoint;   // head of the motion vector
    ViewerPoint anchorPoint;    // tail of the motion vector
    int32_t autoCommand = kAutoNone;
    int32_t autoTicks = 0;
    int32_t dragState = kDragReleased;
};

// Bytes of the image memory, enough for 640 x 480 pixels.
constexpr size_t kViewerImageBytes = 2000000;

struct ViewerImage {
    int32_t width = 400, height = 300;
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int32_t pixelCount = 0;
    BitmapInfoHeader header;
    // Bottom-up rows; pixel (x, y) at row y - ymin from the bottom, column x - xmin.
    std::vector<uint32_t> pixels;
};

extern ViewerState viewerState;
extern ViewerImage viewerImage;

// Sets the image size and recomputes the pixel extents and the header.
void setViewerImageSize(ViewerImage& image, int32_t width, int32_t height);
// The image memory of the program's life (allocated at start, freed at exit).
void allocateViewerImage(ViewerImage& image);
void releaseViewerImage(ViewerImage& image);

// The sizes of menu commands 509 to 514 (index 1 to 6); false for another index.
bool viewerSizeOfIndex(int index, int32_t& width, int32_t& height);
constexpr int kViewerSizeCount = 6;

// A new panorama: start angles, no motion, the image's extents and header.
void resetViewerState(ViewerState& state, ViewerImage& image);

// Input. Each returns true when the viewer is to be repainted at once.
bool viewerTimerTick(ViewerState& state);
bool viewerKeyDown(ViewerState& state, int key);
bool viewerKeyUp(ViewerState& state, int key);
bool viewerButtonDown(ViewerState& state, ViewerPoint at);
// leftButtonOnly: the left button is held and no other button or modifier.
bool viewerMouseMove(ViewerState& state, ViewerPoint at, bool leftButtonOnly);
bool viewerButtonUp(ViewerState& state);
// The Tools buttons: the zoom and arrow buttons set the repeated command
// (kKeyShift zoom in, kKeyCtrl zoom out, or an arrow key's code); the stop
// button ends it and every motion.
void repeatViewerCommand(ViewerState& state, int32_t autoCommand);
void stopEveryViewerMotion(ViewerState& state);
// Before a file dialog: the view stops turning and zooming (a repeated
// command that is still set starts it again on the next tick).
void stopViewerMotion(ViewerState& state);
// A drag whose cursor left the window: the motion ends and nothing is drawn.
void endViewerDrag(ViewerState& state);

// Steps 2 and 3 of a frame: the motion vector turns the view, a zoom flag
// changes the field of view. Returns true when the zoom changed (the zoom
// field is then to show viewerZoomText).
bool advanceViewerMotion(ViewerState& state);
// The mouse wheel: each notch (positive: towards the screen) narrows or
// widens the field of view by five zoom steps, within the zoom's limits.
// Returns true when the field of view changed.
bool viewerWheelZoom(ViewerState& state, int notches);

// The zoom field: the field of view times 0.01428 as "0.00".
std::string viewerZoomText(float fovDegrees);
