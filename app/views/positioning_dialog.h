#pragma once
// The positioning dialog: the first picture of a set with the square frame
// that will be cut from it, the image circle assumed inside it and a
// cross-hair; the user moves the square, sizes the circle, locks it onto the
// detected circle, saves the position as the default, and starts or cancels.

class PlatformWindow;

// The picture area; the other ids are in app/views/positioning_ids.h.
constexpr int kPositioningPictureArea = 3201;

constexpr int kPositioningCancelled = -1;
constexpr int kPositioningRun = 1;

// Shows the dialog over owner for the desktop stitcher's
// positioning.shownPicture, waits for it to
// end and returns kPositioningCancelled (close box) or kPositioningRun.
int runPositioningDialog(PlatformWindow* owner);
// The dialog while it is open (tests).
PlatformWindow* positioningDialog();
