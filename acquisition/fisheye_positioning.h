#pragma once
// State of the positioning of a fisheye set: the detected image circle, the
// square frame the positioning dialog leaves, and the picture it is cut from.

#include <cstdint>

#include "common/pixel_buffer.h"

struct SettingsRecord;

struct FisheyePositioning {
    // The detected circle, in the orientation in which the picture is shown
    // and cut: column from 0 at the left, row from 0 at the bottom.
    int32_t circleCentreX = 0;
    int32_t circleCentreY = 0;
    // Circle diameter over the picture height, in steps of 0.001, 0.2 to 2.0.
    float detectedFocus = 1.0f;

    // Where the square frame is cut, in picture pixels; positive X moves the
    // square right, positive Y moves it down.
    int32_t frameOffsetX = 0;
    int32_t frameOffsetY = 0;
    // The circle diameter over the square's side, as the dialog shows it.
    float workingFocus = 0.0f;
    // One focus step of the dialog is this many times 0.001 (1, 2 or 3).
    int32_t focusStepMultiplier = 1;

    // 1 once the dialog of the current set has closed: pictures 2 and 3 of
    // the set skip detection and dialog and are cut at the same offsets.
    int32_t positioningDone = 0;
    // Number of the first picture of the set the detection could not decode; 0 when all did.
    int32_t unreadablePicture = 0;

    // The picture being positioned as it is shown and cut (turned a quarter
    // when portrait), and the header the dialog draws it with.
    PixelBuffer shownPicture;
    BitmapInfoHeader displayHeader;
};

// What the positioning dialog sets when it opens: the saved offsets and focus
// of the settings; with Auto Lock on, the detected focus, which also becomes
// the saved focus of the settings.
void startPositioning(SettingsRecord& settings, FisheyePositioning& positioning);

// Picture pixels per screen pixel of the dialog's picture area: the shown
// picture's height / 480 in landscape, its width / 480 in portrait.
float positioningDisplayScale(const SettingsRecord& settings, const FisheyePositioning& positioning);

// Auto Lock: moves the square onto the detected circle, in whole screen
// pixels of the dialog's picture area. Does nothing without a shown picture.
void lockFrameOnCircle(const SettingsRecord& settings, FisheyePositioning& positioning);
