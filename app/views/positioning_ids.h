#pragma once
// Control ids of the fisheye positioning dialog. Its arrow buttons reuse the
// bitmaps and the ids of the Tools dialog's buttons, with meanings of their own.

namespace PositioningId {

constexpr int sidePanel = 2999;
constexpr int clock = 3200;
constexpr int autoLockLabel = 2014;
constexpr int focusStep1 = 2031; // focus steps of 1, 2 and 3 thousandths
constexpr int focusStep2 = 2032;
constexpr int focusStep3 = 2033;
constexpr int focusLabel = 2004;
constexpr int focusDecrease = 3013;
constexpr int focusIncrease = 3014;
constexpr int moveUp = 413;
constexpr int moveDown = 414;
constexpr int moveLeft = 415;
constexpr int moveRight = 416;
constexpr int runStitching = 417;
constexpr int savedPosition = 3012;
constexpr int autoLock = 431;
constexpr int horizontalPosition = 2001;
constexpr int verticalPosition = 2002;
constexpr int savePosition = 2005;

} // namespace PositioningId
