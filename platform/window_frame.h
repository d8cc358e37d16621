#pragma once
// The frame of a window with a caption and a close box only.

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
