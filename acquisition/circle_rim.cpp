#include "acquisition/circle_rim.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/thread_pool.h"

namespace {

constexpr int kRays = 720;
constexpr double kRayStep = 0.25;     // pixels between samples along a ray
// Of the radius, either side of the guess: first wide (a detection off by a
// few percent), then narrow around the first fit.
constexpr double kWideRange = 0.12;
constexpr double kNarrowRange = 0.03;
constexpr double kMinInsideLevel = 24; // 8-bit levels; darker rim parts tell nothing
constexpr int kMinEdgePoints = 60;
constexpr int kRaysPerPiece = 16;

// Brightest channel sum / 3 of the three pictures, bilinear, at a position in
// the pixel-centre convention of CircleRim; -1 outside the pictures.
double brightestAt(const std::array<const PixelBuffer*, 3>& pictures, double x, double y)
{
    const PixelBuffer& first = *pictures[0];
    const double px = x - 0.5, py = y - 0.5;
    const int x0 = static_cast<int>(std::floor(px)), y0 = static_cast<int>(std::floor(py));
    if (x0 < 0 || y0 < 0 || x0 + 1 >= first.width || y0 + 1 >= first.height)
        return -1;
    const double fx = px - x0, fy = py - y0;
    double best = 0;
    for (size_t k = 0; k < pictures.size(); ++k) {
        const PixelBuffer* picture = pictures[k];
        // A picture given twice (one picture standing for the set) adds
        // nothing to the maximum.
        if (picture->width != first.width || picture->height != first.height ||
            std::find(pictures.begin(), pictures.begin() + k, picture) != pictures.begin() + k)
            continue;
        auto level = [&](int cx, int cy) {
            const uint32_t p = picture->pixels[static_cast<size_t>(cy) * picture->width + cx];
            return ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) / 3.0;
        };
        const double v = (1 - fy) * ((1 - fx) * level(x0, y0) + fx * level(x0 + 1, y0)) +
                         fy * ((1 - fx) * level(x0, y0 + 1) + fx * level(x0 + 1, y0 + 1));
        best = std::max(best, v);
    }
    return best;
}

struct EdgePoint {
    double x, y;
};

// Least-squares circle through the points (algebraic fit).
bool fitCircle(const std::vector<EdgePoint>& points, double& cx, double& cy, double& radius)
{
    if (points.size() < 3)
        return false;
    double mx = 0, my = 0;
    for (const EdgePoint& p : points)
        mx += p.x, my += p.y;
    mx /= points.size(), my /= points.size();
    double suu = 0, svv = 0, suv = 0, suuu = 0, svvv = 0, suvv = 0, svuu = 0;
    for (const EdgePoint& p : points) {
        const double u = p.x - mx, v = p.y - my;
        suu += u * u, svv += v * v, suv += u * v;
        suuu += u * u * u, svvv += v * v * v, suvv += u * v * v, svuu += v * u * u;
    }
    const double det = suu * svv - suv * suv;
    if (std::fabs(det) < 1e-9)
        return false;
    const double bu = 0.5 * (suuu + suvv), bv = 0.5 * (svvv + svuu);
    const double uc = (bu * svv - bv * suv) / det, vc = (suu * bv - suv * bu) / det;
    cx = mx + uc, cy = my + vc;
    radius = std::sqrt(uc * uc + vc * vc + (suu + svv) / points.size());
    return true;
}

// The edge point on one ray within range x radius of the guess: where the
// level falls to half the level just inside the outermost lit sample. False
// where the ray leaves the pictures or finds no clear edge.
bool edgeOnRay(const std::array<const PixelBuffer*, 3>& pictures, double centreX, double centreY, double radius,
               double range, int ray, std::vector<double>& profile, EdgePoint& point)
{
    const int samples = static_cast<int>(profile.size());
    const double angle = 2 * M_PI * ray / kRays;
    const double dx = std::cos(angle), dy = std::sin(angle);
    const double first = radius * (1 - range);
    for (int i = 0; i < samples; ++i) {
        const double r = first + i * kRayStep;
        profile[static_cast<size_t>(i)] = brightestAt(pictures, centreX + r * dx, centreY + r * dy);
        if (profile[static_cast<size_t>(i)] < 0)
            return false; // the circle leaves the picture here
    }
    // The outermost lit sample, then half the level just inside it.
    int lit = -1;
    for (int i = samples - 1; i >= 0 && lit < 0; --i)
        if (profile[static_cast<size_t>(i)] > kMinInsideLevel / 2)
            lit = i;
    const int insideFrom = lit - static_cast<int>(5 / kRayStep), insideTo = lit - static_cast<int>(3 / kRayStep);
    if (insideFrom < 0 || lit >= samples - 1)
        return false;
    double level = 0;
    for (int i = insideFrom; i <= insideTo; ++i)
        level += profile[static_cast<size_t>(i)];
    level /= insideTo - insideFrom + 1;
    if (level < kMinInsideLevel)
        return false;
    const double half = level / 2;
    int i = samples - 1;
    while (i > insideTo && profile[static_cast<size_t>(i)] < half)
        --i;
    if (i == samples - 1 || i <= insideTo)
        return false;
    const double a = profile[static_cast<size_t>(i)], b = profile[static_cast<size_t>(i + 1)];
    const double r = first + (i + (a - half) / (a - b)) * kRayStep;
    point = {centreX + r * dx, centreY + r * dy};
    return true;
}

} // namespace

// One pass: edge points along rays within range x radius of the guess, and
// the circle through them. The rays are followed on the workers, and their
// points kept in the order of the rays.
bool fitOnce(const std::array<const PixelBuffer*, 3>& pictures, double centreX, double centreY, double radius,
             double range, CircleRim& rim)
{
    if (!(radius > 10))
        return false;
    const int samples = static_cast<int>(2 * range * radius / kRayStep) + 1;
    std::vector<EdgePoint> onRay(kRays);
    std::vector<char> found(kRays, 0);
    parallelFor(kRays, kRaysPerPiece, [&](int64_t begin, int64_t end) {
        std::vector<double> profile(static_cast<size_t>(samples));
        for (int64_t ray = begin; ray < end; ++ray)
            found[static_cast<size_t>(ray)] = edgeOnRay(pictures, centreX, centreY, radius, range, static_cast<int>(ray),
                                                        profile, onRay[static_cast<size_t>(ray)]);
    });
    std::vector<EdgePoint> points;
    for (int ray = 0; ray < kRays; ++ray)
        if (found[static_cast<size_t>(ray)])
            points.push_back(onRay[static_cast<size_t>(ray)]);

    // Fit, drop the points far off the circle (scene edges mistaken for the
    // rim), fit again.
    double cx = 0, cy = 0, r = 0;
    for (int pass = 0; pass < 3; ++pass) {
        if (static_cast<int>(points.size()) < kMinEdgePoints || !fitCircle(points, cx, cy, r))
            return false;
        std::vector<double> off;
        for (const EdgePoint& p : points)
            off.push_back(std::fabs(std::hypot(p.x - cx, p.y - cy) - r));
        std::vector<double> sorted = off;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double limit = std::max(0.5, 3 * sorted[sorted.size() / 2]);
        std::vector<EdgePoint> kept;
        for (size_t k = 0; k < points.size(); ++k)
            if (off[k] <= limit)
                kept.push_back(points[k]);
        points.swap(kept);
    }
    if (static_cast<int>(points.size()) < kMinEdgePoints || !fitCircle(points, cx, cy, r))
        return false;
    rim.centreX = cx;
    rim.centreY = cy;
    rim.diameter = 2 * r;
    rim.edgePoints = static_cast<int>(points.size());
    return true;
}

bool fitCircleRim(const std::array<const PixelBuffer*, 3>& pictures, double centreX, double centreY,
                  double diameter, CircleRim& rim)
{
    CircleRim first;
    return fitOnce(pictures, centreX, centreY, diameter / 2, kWideRange, first) &&
           fitOnce(pictures, first.centreX, first.centreY, first.diameter / 2, kNarrowRange, rim);
}
