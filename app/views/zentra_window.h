#pragma once
// The Zentra view's window: the stitched panorama flat, scaled by the zoom,
// with scroll bars, the work-area markers and the seam centre lines; the
// right mouse button paints the imposition mask while Clear Logic is on.

class PlatformWindow;
class QWidget;

// Puts the view's surface and scroll bars into window 2 and takes its messages.
void startZentraView(PlatformWindow* window);

// Limits the zoom, recomputes the scroll ranges, shows the zoom in the view's
// Tools dialog and repaints, erasing when erase is set. Nothing without the view.
void updateZentraScroll(bool erase);
// The zoom that fits the panorama's width to the view (1.78 without the view), then updateZentraScroll.
void fitZentraZoom();
// Scrolls to the part of the work area (part 1 at the left end), within the
// scroll ranges, and refreshes the views.
void showWorkArea();
// Repaints the view now, without erasing.
void repaintZentraView();
// The view's drawing surface (tests); null without the view.
QWidget* zentraSurface();
