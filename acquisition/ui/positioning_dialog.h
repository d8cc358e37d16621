#pragma once
// The positioning dialog: the first picture of a set with the square frame
// that will be cut from it, the image circle assumed inside it and a
// cross-hair; the user moves the square, sizes the circle, locks it onto the
// detected circle, saves the position as the default, and starts or cancels.

class PlatformWindow;

namespace posdlg {
constexpr int kXLabel = 2001;
constexpr int kYLabel = 2002;
constexpr int kZoomLabel = 2004;
constexpr int kSave = 2005;
constexpr int kAutoLockLabel = 2014;
constexpr int kStep1 = 2031; // 2032, 2033: steps of 2 and 3
constexpr int kSidePanel = 2999;
constexpr int kCentre = 3012;
constexpr int kFocusDown = 3013;
constexpr int kFocusUp = 3014;
constexpr int kClock = 3200;
constexpr int kUp = 413;
constexpr int kDown = 414;
constexpr int kLeft = 415;
constexpr int kRight = 416;
constexpr int kStart = 417;
constexpr int kAutoLock = 431;
constexpr int kPictureArea = 3201;
} // namespace posdlg

constexpr int kPositioningCancelled = -1;
constexpr int kPositioningRun = 1;

// Shows the dialog over owner for positioning.shownPicture, waits for it to
// end and returns kPositioningCancelled (close box) or kPositioningRun.
int runPositioningDialog(PlatformWindow* owner);
// The dialog while it is open (tests).
PlatformWindow* positioningDialog();
