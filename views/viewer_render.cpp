/*
 * Turns the view angles into a picture by mapping image pixels to points of the panorama with
 * integer table arithmetic. For a frame, renderViewer first advances the state,
 * buildViewerRotation turns the angles into nine integers, and drawViewerPixels checks its input,
 * gives blocks of columns to a vector loop where one can run and leaves the rest to
 * drawViewerRowPlain. The tables belong to one panorama width, so buildViewerTables must run
 * before the first drawing and again when the width changes.
 */
#include "views/viewer_render.h"

#include <cmath>

#include "common/rounding.h"
#include "views/viewer_pixels.h"

// Starts with panoramaWidth 0, which drawViewerPixels rejects, so nothing is drawn until the
// tables are built.
ViewerTables viewerTables;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Fixed-point scale of the rotation: ray components stay below 2^20, so that
// a component shifted left by 12 bits still fits in 32 unsigned bits.
constexpr double kRayScale = 131072;
constexpr double kNarrowestScaledFov = 0.3;

// The table covers a quarter turn: the magnitudes are looked up and the signs choose the quadrant.
// For a = -1, b = 1 the table gives about 32 x width (45 degrees); less halfTurn that is -96 x
// width, and the flip makes it 96 x width, 135 degrees.
inline int32_t signedAngle(const ViewerTables& tables, int32_t a, int32_t b)
{
    const uint32_t ua = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
    const uint32_t ub = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
    const int32_t angle = tableAngle(tables, ua, ub);
    const bool ahead = a >= 0;
    const int32_t base = ahead ? angle : angle - tables.halfTurn;
    const bool flip = ahead ? b <= 0 : b >= 0;
    return flip ? -base : base;
}

// Blue, green and red spread into 21-bit lanes of one 64-bit word, so that
// one multiply weighs all three channels and no lane carries into the next.
constexpr uint64_t kLaneMask12 = 0xFFFull | 0xFFFull << 21 | 0xFFFull << 42;
inline uint64_t spread(uint32_t p)
{
    return (p & 0xFFull) | (static_cast<uint64_t>(p & 0xFF00u) << 13) | (static_cast<uint64_t>(p & 0xFF0000u) << 26);
}

// The bilinear blend: weights fx and 255 - fx along the row (a sum shifted
// right by 4), then fy and 255 - fy across the rows (times 16, shifted right
// by 16, that is shifted right by 12).
inline uint32_t blend(uint32_t l, uint32_t r, uint32_t l2, uint32_t r2, uint32_t fx, uint32_t fy)
{
    // A lane holds at most 255 x 255 = 65025 before the shift and 4064 after it, which fits in 12
    // bits. The mask removes the bits that the shift brings down from the next lane.
    const uint64_t top = ((fx * spread(r) + (255 - fx) * spread(l)) >> 4) & kLaneMask12;
    const uint64_t upper = ((fx * spread(r2) + (255 - fx) * spread(l2)) >> 4) & kLaneMask12;
    const uint64_t value = (fy * upper + (255 - fy) * top) >> 12;
    return static_cast<uint32_t>((value & 0xFF) | ((value >> 13) & 0xFF00) | ((value >> 26) & 0xFF0000));
}

} // namespace

void buildViewerTables(ViewerTables& tables, int32_t panoramaWidth)
{
    const double k = panoramaWidth / (2 * kPi);
    for (int i = 0; i <= kViewerTableSteps; ++i) {
        const double t = static_cast<double>(i) / kViewerTableSteps;
        tables.radiusTable[i] = roundHalfEven(kViewerTableSteps * std::sqrt(1 + t * t));
    }
    // Stops before the last entry, where 1 - t is zero; that entry is a quarter turn and is set
    // below. Entry 2048 has t = 0.5, tangent 1, so 45 degrees.
    for (int i = 0; i < kViewerTableSteps; ++i) {
        const double t = static_cast<double>(i) / kViewerTableSteps;
        tables.atanTable[i] = roundHalfEven(256 * k * std::atan(t / (1 - t)) + 0.5);
    }
    tables.atanTable[kViewerTableSteps] = roundHalfEven(256 * k * kPi / 2 + 0.5);
    tables.quarterTurn = 64 * panoramaWidth;
    tables.halfTurn = 128 * panoramaWidth;
    tables.panoramaWidth = panoramaWidth;
}

int32_t fixedAtan2(const ViewerTables& tables, int32_t a, int32_t b)
{
    return signedAngle(tables, a, b);
}

ViewerRotation buildViewerRotation(float yawDegrees, float pitchDegrees, float fovDegrees, int32_t imageWidth)
{
    const double fov = fovDegrees * 2 * kPi / 360;
    const double f = imageWidth / (2 * std::tan(fov / 2));
    const double p = pitchDegrees * kPi / 180, y = yawDegrees * kPi / 180;
    const double cy = std::cos(y), sy = std::sin(y), cp = std::cos(p), sp = std::sin(p);
    const double r[9] = {
        cy / f,  sy * sp / f, sy * cp,
        0,       cp / f,      -sp,
        -sy / f, cy * sp / f, cy * cp,
    };
    // The angles depend on ratios of ray components, so this common factor cancels out. It grows
    // as the field narrows, to keep the small steps per pixel precise, and stops growing at 0.3
    // radians to bound the components. At 65 degrees s is about 115500, and a 400-pixel image at
    // yaw 0 steps by about 368.
    const double s = kRayScale / (fov > kNarrowestScaledFov ? fov : kNarrowestScaledFov);
    ViewerRotation rotation;
    for (int i = 0; i < 9; ++i)
        rotation.m[i] = roundHalfEven(r[i] * s + 0.5);
    return rotation;
}

bool viewerRaysFit(float fovDegrees, int32_t imageWidth, int32_t imageHeight)
{
    // The radius product (at most 5793 x the largest component) must fit in 32 unsigned bits.
    constexpr double kLargestComponent = 700000;
    const double fov = fovDegrees * 2 * kPi / 360;
    // The negated comparisons also reject a NaN field of view.
    if (imageWidth <= 0 || imageHeight <= 0 || !(fov > 0) || !(fov < kPi))
        return false;
    const double halfX = std::tan(fov / 2);
    const double halfY = halfX * imageHeight / imageWidth;
    const double s = kRayScale / (fov > kNarrowestScaledFov ? fov : kNarrowestScaledFov);
    // The longest ray goes to an image corner, and turning it keeps its length, which therefore
    // bounds its components. 5793 x 700000 is 4055100000, below 2^32.
    return s * std::sqrt(1 + halfX * halfX + halfY * halfY) + 16 < kLargestComponent;
}

// The ray passed in belongs to column x0, while line points at column 0. Y does not change along a
// row, so its magnitude is taken once.
void drawViewerRowPlain(const ViewerFrame& frame, const ViewerRotation& rotation, uint32_t* line, int32_t x0,
                        int32_t x1, int32_t rayX, int32_t rayY, int32_t rayZ)
{
    const ViewerTables& tables = *frame.tables;
    const int32_t stepX = rotation.m[0], stepZ = rotation.m[6];
    const uint32_t absY = rayY < 0 ? 0u - static_cast<uint32_t>(rayY) : static_cast<uint32_t>(rayY);
    for (int32_t x = x0; x < x1; ++x, rayX += stepX, rayZ += stepZ) {
        const int32_t lon = signedAngle(tables, rayZ, rayX);

        const uint32_t a = rayZ < 0 ? 0u - static_cast<uint32_t>(rayZ) : static_cast<uint32_t>(rayZ);
        const uint32_t b = rayX < 0 ? 0u - static_cast<uint32_t>(rayX) : static_cast<uint32_t>(rayX);
        const uint32_t high = a > b ? a : b, low = a > b ? b : a;
        // The larger component times sqrt(1 + (low / high)^2): 3000 and 4000 give index 3072,
        // entry 5120 and radius 5000. When both are zero the divisor becomes 1 and the radius 0.
        const uint32_t radius =
            (static_cast<uint32_t>(tables.radiusTable[(low << 12) / (high | (high == 0))]) * high) >> 12;

        const int32_t angle = tableAngle(tables, radius, absY);
        const int32_t lat = rayY > 0 ? angle : -angle;

        // The shift rounds down and the low 8 bits are the fraction, so -1 means column -1 plus
        // 255/256. As unsigned numbers, negative positions become huge and fail the same
        // comparison as those past the end.
        const uint32_t col = static_cast<uint32_t>((lon >> 8) + frame.halfWidth);
        const uint32_t row = static_cast<uint32_t>((lat >> 8) + frame.halfHeight);
        if (col > frame.lastColumn || row > frame.lastRow)
            continue;
        const uint32_t* below = frame.source + static_cast<size_t>(row) * frame.width + col;
        const uint32_t* above = below + frame.width;
        line[x] = blend(below[0], below[1], above[0], above[1], static_cast<uint32_t>(lon & 255),
                        static_cast<uint32_t>(lat & 255));
    }
}

bool viewerWideVectors = true;
bool viewerWidestVectors = true;

void drawViewerPixels(const ViewerRotation& rotation, ViewerImage& image, const ViewerTables& tables,
                      const PixelBuffer& panorama)
{
    const int32_t pw = panorama.width, ph = panorama.height;
    if (pw <= 0 || ph <= 0 || tables.panoramaWidth != pw)
        return;
    if (image.pixels.size() < static_cast<size_t>(image.pixelCount) || panorama.spareRows < kViewerSpareRows)
        return;
    ViewerFrame frame;
    frame.tables = &tables;
    frame.source = panorama.data();
    frame.width = pw;
    frame.lastColumn = static_cast<uint32_t>(pw - 1);
    frame.lastRow = static_cast<uint32_t>(ph - 1);
    frame.halfWidth = pw / 2;
    frame.halfHeight = ph / 2;
    // The vector loop addresses pixels with 32-bit signed indexes.
    const bool wide = viewerWideVectors && viewerHasWideVectors() &&
                      static_cast<uint64_t>(pw) * (static_cast<uint64_t>(ph) + 1) < (uint64_t(1) << 31);
    const bool widest = wide && viewerWidestVectors && viewerHasWidestVectors();
    // The result counts the columns already drawn from the left. The 256-bit loop draws 296 of 300
    // columns, and the plain loop below adds the last four of each row.
    const int32_t done = widest ? drawViewerTilesWidest(frame, rotation, image)
                         : wide ? drawViewerTilesWide(frame, rotation, image)
                                : 0;
    if (done == image.width)
        return;
    const auto& m = rotation.m;
    for (int32_t y = image.ymin; y <= image.ymax; ++y) {
        const int32_t x = image.xmin + done;
        uint32_t* line = image.pixels.data() + static_cast<size_t>(y - image.ymin) * image.width;
        drawViewerRowPlain(frame, rotation, line, done, image.width, m[0] * x + m[1] * y + m[2], m[4] * y + m[5],
                           m[6] * x + m[7] * y + m[8]);
    }
}

bool renderViewer(ViewerState& state, ViewerImage& image, const ViewerTables& tables, const PixelBuffer& panorama)
{
    // Motion comes before the rotation is built, so the picture shows the new angles.
    const bool zoomChanged = advanceViewerMotion(state);
    drawViewerPixels(buildViewerRotation(state.yawDegrees, state.pitchDegrees, state.fovDegrees, image.width),
                     image, tables, panorama);
    return zoomChanged;
}
