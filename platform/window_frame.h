#pragma once
// The frame of a window with a caption and a close box only.

#include <QMargins>
#include <QRect>
#include <functional>

class QWidget;

// Qt's window flags already ask for no minimise and no maximise box, and most
// window managers follow them; openbox ignores those hints and draws both
// boxes on every framed window, fixed-size or not, but leaves them off a
// window of the toolbar type. On X11 under such a manager this gives the
// window that type. Call it before the window is first shown; true when it
// did.
bool keepCaptionAndCloseOnly(QWidget* window);

// Places a dialog centred over its owner's window, as Qt would, but with its
// whole frame on the screen: the window manager brings a dialog into view
// but leaves a window of the toolbar type where it is put.
void centreOverOwner(QWidget* dialog, QWidget* owner);

// The part of the window's screen that windows may cover (without panels).
QRect availableArea(const QWidget* window);
// Stands in for the screen's available area when set (the tests).
extern std::function<QRect(const QWidget* window)> availableAreaStandIn;

// The frame the window manager puts around a window: measured on a framed
// window, else as measured last on another one (a small guess before any).
QMargins frameMarginsOf(const QWidget* window);

// Where a frame of that size is to go so that it lies inside the area: the
// wanted place, moved as little as needed (a frame larger than the area
// keeps its top left corner in it).
QPoint placeInside(QRect frame, QRect area);
