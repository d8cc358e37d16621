/*
 * Works out zoom limits, scroll ranges and screen layout for a panorama view, maps mouse positions
 * back to panorama pixels, and stamps brush strokes into the project's mask. The zoom factor
 * counts panorama pixels per screen pixel, so drawing divides by it and mouse mapping multiplies.
 * limitZentraZoom sets the scroll maxima that clampZentraScroll and paintMaskStroke read, so it
 * has to run before them whenever the panorama, window or zoom changes.
 */
#include "views/zentra_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "common/control_codes.h"
#include "common/rounding.h"
#include "engine/engine_codes.h"
#include "engine/panorama_project.h"
#include "engine/stitcher.h"
#include "engine/seams.h"

ZentraViewState zentraView;

namespace {

constexpr int kPageStep = 10;
constexpr int kBrushReach = 50;
constexpr int32_t kStrengthMask = 0xFFFF;
constexpr int32_t kFullStrength = 255;
constexpr int32_t kPenKindShift = 16;
// Rows at the top and bottom where no stroke lands.
constexpr int32_t kStrokeMargin = 50;

// Rounded distances from the brush centre, computed once.
const std::array<std::array<uint8_t, 2 * kBrushReach + 1>, 2 * kBrushReach + 1>& brushDistances()
{
    // Indexes are shifted by kBrushReach so that offsets from -50 to 50 start at 0. The largest
    // entry, at a corner, is 71 and fits a byte.
    static const auto table = [] {
        std::array<std::array<uint8_t, 2 * kBrushReach + 1>, 2 * kBrushReach + 1> d{};
        for (int i = -kBrushReach; i <= kBrushReach; ++i)
            for (int j = -kBrushReach; j <= kBrushReach; ++j)
                d[i + kBrushReach][j + kBrushReach] = static_cast<uint8_t>(roundHalfEven(std::sqrt(i * i + j * j)));
        return d;
    }();
    return table;
}

} // namespace

void resetZentraView(ZentraViewState& view)
{
    view.zoomFactor = 1.0f;
    view.scrollX = view.scrollY = 0;
}

// Keeps the zoom between a quarter and twice the fit: a panorama 8000 wide in a window of 1000 has
// fit 8, so zoom 2 to 16. A window without width changes nothing, which also avoids dividing by
// zero.
void limitZentraZoom(ZentraViewState& view, int32_t panoramaWidth, int32_t panoramaHeight, int32_t clientWidth,
                     int32_t clientHeight)
{
    if (clientWidth <= 0)
        return;
    // A panorama less than half the window wide would round to a fit of 0 and
    // hold the zoom at 0, drawing nothing: its fit is 1.
    const int32_t fit = std::max(1, roundHalfEven(static_cast<double>(panoramaWidth) / clientWidth));
    if (view.zoomFactor > 2.0 * fit)
        view.zoomFactor = static_cast<float>(2.0 * fit);
    if (view.zoomFactor < fit / 4.0)
        view.zoomFactor = static_cast<float>(fit / 4.0);
    if (view.zoomFactor > 0) {
        // Uses the zoom as just limited. The maximum turns negative when the scaled panorama is
        // smaller than the window: 8000 / 16 - 1000 = -500.
        view.maxScrollX = roundHalfEven(panoramaWidth / static_cast<double>(view.zoomFactor) - clientWidth);
        view.maxScrollY = roundHalfEven(panoramaHeight / static_cast<double>(view.zoomFactor) - clientHeight);
    }
    // The horizontal position survives only if it equals the one remembered by the previous call;
    // the vertical one always restarts at 0.
    if (view.scrollX != view.rememberedScrollX)
        view.scrollX = 0;
    view.rememberedScrollX = view.scrollX;
    view.scrollY = 0;
}

void clampZentraScroll(ZentraViewState& view)
{
    if (view.scrollY < 0)
        view.scrollY = 0;
    if (view.scrollY > view.maxScrollY)
        view.scrollY = view.maxScrollY;
    if (view.scrollX < 0)
        view.scrollX = 0;
    if (view.scrollX > view.maxScrollX)
        view.scrollX = view.maxScrollX;
}

std::string zentraZoomText(float zoomFactor)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(zoomFactor));
    return text;
}

ZentraLayout zentraLayout(const ZentraViewState& view, const ZentraGeometry& g, int32_t clientWidth,
                          int32_t clientHeight)
{
    ZentraLayout layout;
    // Written as a negation so that a NaN zoom is refused along with zero and negative ones.
    if (!(view.zoomFactor > 0))
        return layout;
    const double s = 1.0 / view.zoomFactor;
    layout.width = roundHalfEven(g.panoramaWidth * s);
    layout.height = roundHalfEven(g.panoramaHeight * s);
    // A panorama wider than the window is shifted by the scroll position, a narrower one is
    // centred: 500 in 1000 starts at 250.
    layout.x0 = clientWidth < layout.width ? -view.scrollX : (clientWidth - layout.width) / 2;
    layout.y0 = clientHeight < layout.height ? -view.scrollY : (clientHeight - layout.height) / 2;
    layout.centreY = clientHeight / 2;
    layout.a1 = roundHalfEven(s * (g.part1LeftEnd - 1) + layout.x0);
    layout.b1 = roundHalfEven(s * (g.part1RightStart - 1) + layout.x0);
    layout.a2 = roundHalfEven(s * g.part2X + layout.x0);
    layout.b2 = roundHalfEven(s * (g.partWidth + g.part2X) + layout.x0);
    layout.a3 = roundHalfEven(s * g.part3X + layout.x0);
    layout.b3 = roundHalfEven(s * (g.partWidth + g.part3X) + layout.x0);
    return layout;
}

ZentraPoint zentraToPanorama(const ZentraViewState& view, int32_t panoramaHeight, int32_t clientHeight,
                             ZentraPoint mouse)
{
    const double zoom = view.zoomFactor;
    ZentraPoint at;
    if (!(zoom > 0))
        return at;
    const int32_t dh = roundHalfEven(panoramaHeight / zoom);
    // Undoes the vertical placement of zentraLayout: at zoom 4, a height of 2000 covers 500 rows
    // of a 700 window, so mouse row 150 is 50 below the top edge and gives 200.
    at.y = clientHeight < dh ? roundHalfEven(zoom * (view.scrollY + mouse.y))
                             : roundHalfEven(zoom * (mouse.y - (clientHeight - dh) / 2));
    at.x = roundHalfEven(zoom * (view.scrollX + mouse.x));
    return at;
}

// The result is not limited here; clampZentraScroll brings it back into range.
int32_t zentraScrollPosition(int code, int32_t position, int32_t thumb)
{
    switch (code) {
    case kLineUp: return position - 1;
    case kLineDown: return position + 1;
    case kPageUp: return position - kPageStep;
    case kPageDown: return position + kPageStep;
    case kThumbTrack: return thumb;
    default: return position;
    }
}

bool paintMaskStroke(Stitcher& stitcher, const ZentraViewState& view, int32_t px, int32_t py)
{
    PanoramaProject& project = stitcher.project;
    const int32_t pw = project.panoramaWidth, ph = project.panoramaHeight;
    const double band = project.partWidth / 6.0;
    if (px < band || px > pw - band || view.maxScrollX < 0 || py < kStrokeMargin || py > ph - kStrokeMargin)
        return false;
    PixelBuffer& mask = project.impositionMask;
    // The loops below write columns 1 to pw and rows 1 to ph, so the mask must cover them.
    if (mask.width != pw || mask.height < ph)
        return false;
    // The cap keeps the offsets inside the distance table.
    const int32_t reach = std::clamp(2 * project.clearLogicValue, 0, kBrushReach);
    const auto& distance = brushDistances();
    for (int32_t i = -reach; i <= reach; ++i) {
        const int32_t column = px + i;
        // Stamps near the band's edge may reach past the mask's ends; those entries are skipped.
        if (column < 1 || column > pw)
            continue;
        for (int32_t j = -reach; j <= reach; ++j) {
            // Mask rows run opposite to py, hence the flip.
            const int32_t row = ph - py + j;
            if (row < 1 || row > ph)
                continue;
            const int32_t d = distance[i + kBrushReach][j + kBrushReach];
            // Cuts the square of offsets down to a disc.
            if (d > reach)
                continue;
            uint32_t& entry = mask.at(column, row);
            if (project.penKind >= kPenEraser) {
                entry = 0;
                continue;
            }
            // The added strength falls off with the square of the distance: with reach 20 and fill
            // 0, the centre gains 361 / 4 = 90, distance 10 gains 20 and the rim nothing. Each
            // step of fill halves the weight. Repeated strokes add up to the cap of 255.
            const int32_t weight = ((reach - d - 1) * (reach - d - 1)) >> project.clearLogicFill;
            const int32_t strength = std::min<int32_t>(kFullStrength, static_cast<int32_t>(entry & kStrengthMask) + weight / 4);
            // The pen kind sits above the 16 strength bits and replaces the former kind, even
            // where no strength was added.
            entry = static_cast<uint32_t>(strength | project.penKind << kPenKindShift);
        }
    }
    // Runs once, after the whole stamp is in the mask.
    blendSeamAtColumn(stitcher, px);
    return true;
}
