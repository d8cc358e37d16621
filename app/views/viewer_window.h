#pragma once
// The [360] viewer's window: one frame of the renderer per paint, moved by
// dragging (a joystick around the press point), the arrow keys, Shift and
// Ctrl (zoom), the Tools buttons and the 80 ms timer that repeats them.

class PlatformWindow;
class QWidget;

void startViewer(PlatformWindow* window);
// Repaints the viewer at once (a new frame); nothing without the viewer.
void refreshViewer();
// Menu commands 509 to 514: the image size of index 1 to 6 and, when the
// views exist, the window's size. Another index changes nothing; returns
// whether the index was one of the six.
bool setViewerSize(int index);
// The image size at program start, whatever the settings hold.
void setViewerStartSize();
// The Tools buttons of the viewer's dialog (411 to 417); the arrows and the
// stop button also give it the keyboard focus.
void viewerToolsButton(int id);
QWidget* viewerSurface();
