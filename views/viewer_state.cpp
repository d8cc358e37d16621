/*
 * Holds the viewer's angles and motion and turns input into changes of them. Input handlers mostly
 * set flags, the two ends of the motion vector and a repeated command; viewerTimerTick turns that
 * command back into flags, and advanceViewerMotion applies the flags to the angles once per frame.
 * The wheel is the exception and changes the field of view directly. An image needs both its
 * memory and its extents set before it is drawn.
 */
#include "views/viewer_state.h"

#include <cstdio>
#include <cstdlib>


ViewerState viewerState;
ViewerImage viewerImage;

namespace {

// Per frame, the view turns by this many degrees per unit of the motion vector.
constexpr double kDegreesPerUnit = 0.05;
// Length of the fixed motion vector of the keys and the Tools arrows.
constexpr int32_t kStepVector = 15;
constexpr double kZoomStep = 1.02;
// The limits are tested before a step, not after it, so the field can end slightly beyond them:
// down to about 24.5 or up to about 102 degrees.
constexpr float kNarrowestFov = 25.0f;
constexpr float kWidestFov = 100.0f;
constexpr double kZoomFieldScale = 0.01428;


constexpr int32_t kViewerSizes[kViewerSizeCount][2] = {
    {300, 224}, {320, 240}, {360, 270}, {400, 300}, {480, 360}, {640, 480},
};

// The fixed vector of an arrow: the one coordinate it moves along, the other
// follows the current point so that the vector has no part across it.
bool startArrowMotion(ViewerState& state, int key)
{
    // The view turns by current minus anchor. Left gives 0 - 15 = -15, times 0.05 a yaw of -0.75
    // degrees per frame; down gives +0.75 degrees of pitch.
    switch (key) {
    case kKeyLeft:
        state.currentPoint.x = 0;
        state.anchorPoint.x = kStepVector;
        state.anchorPoint.y = state.currentPoint.y;
        break;
    case kKeyRight:
        state.currentPoint.x = kStepVector;
        state.anchorPoint.x = 0;
        state.anchorPoint.y = state.currentPoint.y;
        break;
    case kKeyUp:
        state.currentPoint.y = 0;
        state.anchorPoint.y = kStepVector;
        state.anchorPoint.x = state.currentPoint.x;
        break;
    case kKeyDown:
        state.currentPoint.y = kStepVector;
        state.anchorPoint.y = 0;
        state.anchorPoint.x = state.currentPoint.x;
        break;
    default: return false;
    }
    state.isMoving = 1;
    return true;
}

bool isArrow(int key)
{
    // Relies on the four arrow codes being consecutive, 37 to 40.
    return key >= kKeyLeft && key <= kKeyDown;
}

} // namespace

void setViewerImageSize(ViewerImage& image, int32_t width, int32_t height)
{
    image.width = width;
    image.height = height;
    // Coordinates count from the image centre: 400 x 300 gives x from -199 to 200 and y from -150
    // to 149.
    image.xmin = -((width - 1) / 2);
    image.xmax = image.xmin + width - 1;
    image.ymin = -(height / 2);
    image.ymax = image.ymin + height - 1;
    image.pixelCount = width * height;
    image.header = BitmapInfoHeader{};
    image.header.width = width;
    image.header.height = height;
}

void allocateViewerImage(ViewerImage& image)
{
    // Allocates 500000 pixels whatever the current size; the largest menu size needs 307200, so
    // changing size needs no new allocation.
    image.pixels.assign(kViewerImageBytes / sizeof(uint32_t), 0u);
}

void releaseViewerImage(ViewerImage& image)
{
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<uint32_t>().swap(image.pixels);
}

bool viewerSizeOfIndex(int index, int32_t& width, int32_t& height)
{
    if (index < 1 || index > kViewerSizeCount)
        return false;
    width = kViewerSizes[index - 1][0];
    height = kViewerSizes[index - 1][1];
    return true;
}

void resetViewerState(ViewerState& state, ViewerImage& image)
{
    state.fovDegrees = 65.0f;
    state.pitchDegrees = 0.0f;
    state.yawDegrees = -90.0f;
    // The repeated command is left as it is, so one still set acts again on the next tick.
    state.isMoving = state.zoomingIn = state.zoomingOut = 0;
    setViewerImageSize(image, image.width, image.height);
}

bool viewerTimerTick(ViewerState& state)
{
    // A command acts for 165 ticks and is dropped on the 166th. The count returns to zero on a
    // tick that finds no command, so replacing one command with another does not restart it.
    if (state.autoCommand != kAutoNone && ++state.autoTicks > kAutoTickLimit)
        state.autoCommand = kAutoNone;
    if (state.autoCommand == kAutoNone)
        state.autoTicks = 0;
    switch (state.autoCommand) {
    case kKeyShift:
        state.zoomingOut = 0;
        state.zoomingIn = 1;
        return true;
    case kKeyCtrl:
        state.zoomingIn = 0;
        state.zoomingOut = 1;
        return true;
    case kAutoDrag:
        state.isMoving = 1;
        return true;
    default: return startArrowMotion(state, state.autoCommand);
    }
}

bool viewerKeyDown(ViewerState& state, int key)
{
    if (key == kKeyShift || key == kKeyCtrl) {
        // Without this, the next timer tick would apply the repeated command over the key's own
        // flags.
        state.autoCommand = kAutoNone;
        state.zoomingIn = key == kKeyShift;
        state.zoomingOut = key == kKeyCtrl;
        return true;
    }
    if (!isArrow(key))
        return false;
    state.autoCommand = kAutoNone;
    return startArrowMotion(state, key);
}

bool viewerKeyUp(ViewerState& state, int key)
{
    if (key == kKeyShift)
        state.zoomingIn = 0;
    else if (key == kKeyCtrl)
        state.zoomingOut = 0;
    else if (isArrow(key)) {
        state.isMoving = 0;
        return true;
    }
    return false;
}

bool viewerButtonDown(ViewerState& state, ViewerPoint at)
{
    state.dragState = kDragHeld;
    state.autoCommand = kAutoNone;
    state.isMoving = 1;
    state.zoomingIn = state.zoomingOut = 0;
    // Both ends start at the cursor, so the view stands still until the mouse moves. The anchor
    // then stays put, and the distance from it sets the speed: 40 pixels turn 2 degrees per frame.
    state.currentPoint = at;
    state.anchorPoint = at;
    return true;
}

bool viewerMouseMove(ViewerState& state, ViewerPoint at, bool leftButtonOnly)
{
    if (state.isMoving == 1)
        state.currentPoint = at;
    if (!leftButtonOnly)
        return false;
    state.dragState = kDragHeld;
    state.currentPoint = at;
    state.isMoving = 1;
    state.autoCommand = kAutoDrag;
    return true;
}

bool viewerButtonUp(ViewerState& state)
{
    // The command must go as well as the flag, since a kAutoDrag left set would restart the motion
    // on the next tick.
    state.autoCommand = kAutoNone;
    state.isMoving = 0;
    state.dragState = kDragReleased;
    return true;
}

void repeatViewerCommand(ViewerState& state, int32_t autoCommand)
{
    state.autoCommand = autoCommand;
}

void stopEveryViewerMotion(ViewerState& state)
{
    state.autoCommand = kAutoNone;
    state.isMoving = state.zoomingIn = state.zoomingOut = 0;
}

void stopViewerMotion(ViewerState& state)
{
    state.isMoving = state.zoomingIn = state.zoomingOut = 0;
}

void endViewerDrag(ViewerState& state)
{
    state.isMoving = 0;
    state.autoCommand = kAutoNone;
    state.dragState = kDragReleased;
}

bool advanceViewerMotion(ViewerState& state)
{
    if (state.isMoving == 1) {
        double yaw = state.yawDegrees + kDegreesPerUnit * (state.currentPoint.x - state.anchorPoint.x);
        double pitch = state.pitchDegrees + kDegreesPerUnit * (state.currentPoint.y - state.anchorPoint.y);
        // Yaw wraps, so 180.65 becomes -179.35, while pitch is clamped at straight up and straight
        // down.
        while (yaw > 180)
            yaw -= 360;
        while (yaw < -180)
            yaw += 360;
        pitch = pitch > 90 ? 90 : pitch < -90 ? -90 : pitch;
        state.yawDegrees = static_cast<float>(yaw);
        state.pitchDegrees = static_cast<float>(pitch);
    }
    // From 65 degrees, 49 steps reach about 24.6; the next call finds the limit passed and clears
    // the flag, ending any turning too. That call still returns true.
    if (state.zoomingIn == 1) {
        if (state.fovDegrees > kNarrowestFov)
            state.fovDegrees = static_cast<float>(state.fovDegrees / kZoomStep);
        else
            state.isMoving = state.zoomingIn = 0;
        return true;
    }
    if (state.zoomingOut == 1) {
        if (state.fovDegrees < kWidestFov)
            state.fovDegrees = static_cast<float>(state.fovDegrees * kZoomStep);
        else
            state.isMoving = state.zoomingOut = 0;
        return true;
    }
    return false;
}

bool viewerWheelZoom(ViewerState& state, int notches)
{
    constexpr int kStepsPerNotch = 5;
    const float before = state.fovDegrees;
    // The limit is tested at each step, so a large turn of the wheel stops there. One notch
    // narrows 65 degrees to about 58.9.
    for (int step = 0; step < kStepsPerNotch * std::abs(notches); ++step) {
        if (notches > 0 && state.fovDegrees > kNarrowestFov)
            state.fovDegrees = static_cast<float>(state.fovDegrees / kZoomStep);
        else if (notches < 0 && state.fovDegrees < kWidestFov)
            state.fovDegrees = static_cast<float>(state.fovDegrees * kZoomStep);
    }
    return state.fovDegrees != before;
}

std::string viewerZoomText(float fovDegrees)
{
    char text[32];
    // 65 degrees gives 0.9282, shown as 0.93.
    std::snprintf(text, sizeof text, "%.2f", fovDegrees * kZoomFieldScale);
    return text;
}
