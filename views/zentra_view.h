#pragma once
// The Zentra view's arithmetic without windows: zoom limits, scroll ranges,
// where the panorama and the work-area markers lie in the window, the
// mapping of a mouse position to the panorama, and the pen stamp that writes
// the imposition mask.

#include <cstdint>
#include <string>

struct Stitcher;

struct ZentraPoint {
    int32_t x = 0, y = 0;
};

struct ZentraViewState {
    float zoomFactor = 1.0f; // panorama pixels per screen pixel
    int32_t scrollX = 0, scrollY = 0;
    int32_t maxScrollX = 0, maxScrollY = 0; // negative when the picture is smaller than the window
    int32_t rememberedScrollX = 0;
    ZentraPoint previousMouse, lastMouse;
};

extern ZentraViewState zentraView;

// A new panorama is shown at its natural size from the top left.
void resetZentraView(ZentraViewState& view);

// Steps of updateZentraScroll without the window: holds the zoom between a
// quarter and twice the factor that fits the panorama's width to the client
// width, recomputes the scroll ranges, keeps scrollX only when it has not
// moved since the previous call, and puts scrollY back to 0.
void limitZentraZoom(ZentraViewState& view, int32_t panoramaWidth, int32_t panoramaHeight, int32_t clientWidth,
                     int32_t clientHeight);
void clampZentraScroll(ZentraViewState& view);
// The zoom as the Tools field shows it ("0.00").
std::string zentraZoomText(float zoomFactor);

// Where the panorama and its markers are drawn in a client area.
struct ZentraLayout {
    int32_t x0 = 0, y0 = 0, width = 0, height = 0; // the stretched panorama
    int32_t centreY = 0;
    int32_t a1 = 0, b1 = 0, a2 = 0, b2 = 0, a3 = 0, b3 = 0; // marker columns
};
struct ZentraGeometry {
    int32_t panoramaWidth, panoramaHeight, partWidth, part1LeftEnd, part1RightStart, part2X, part3X;
};
ZentraLayout zentraLayout(const ZentraViewState& view, const ZentraGeometry& geometry, int32_t clientWidth,
                          int32_t clientHeight);

// A mouse position of the view as panorama column and row, the row counted from the top.
ZentraPoint zentraToPanorama(const ZentraViewState& view, int32_t panoramaHeight, int32_t clientHeight,
                             ZentraPoint mouse);

// New position of a scroll bar for a scroll code (line -1/+1, page -10/+10,
// thumb tracking to the thumb); other codes keep it.
int32_t zentraScrollPosition(int code, int32_t position, int32_t thumb);

// One pen stamp at panorama column px and row py from the top: brush discs of
// radius 2 x clearLogicValue build up the mask, the eraser clears it, and the
// seam under the stamp is recomposed. Returns false, changing nothing, for a
// stamp outside the allowed band or while the picture is narrower than the window.
bool paintMaskStroke(Stitcher& stitcher, const ZentraViewState& view, int32_t px, int32_t py);
