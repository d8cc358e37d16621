#include "engine/align_photometry.h"

#include <algorithm>
#include <cmath>

#include "engine/patch_mean.h"
#include "engine/projection.h"

namespace {

constexpr double kAxisColatitude = 1.570796f; // the stitch projection's lens axis
constexpr double kRotationRadians = 0.01745329f;
// Places further out than this share of the circle's radius are left out:
// the rim carries colour fringes and the anti-aliased edge.
constexpr double kUsableRadius = 0.96;
// About this many places over the three overlaps.
constexpr double kWantedPlaces = 30000;
// Rows of the panorama sampled, as shares of its height.
constexpr double kFirstRowShare = 0.04, kLastRowShare = 0.96;
// Each view is the mean of (2 x kPatchReach + 1)^2 pixels.
constexpr int kPatchReach = 1;

// Picture that feeds each part: part 1 picture 1, part 2 picture 3, part 3 picture 2.
constexpr int kPictureOfPart[3] = {0, 2, 1};

// The engine's chain from a part pixel to the picture position it shows.
struct PartChain {
    double centre = 0;
    double radiansPerPixel = 0, pixelsPerRadian = 0;
    double loadScale = 1;
    double frameX = 0, frameY = 0; // picture position of the frame's centre
    const PartGeometry* geometry = nullptr;

    // 0-based part column and row (rows from the bottom) to a 0-based
    // picture position; false where the chain has no picture position.
    bool map(int part, double column, double row, double& x, double& y) const
    {
        const PartGeometry& g = *geometry;
        const double phi = g.partRotation[static_cast<size_t>(part)] * kRotationRadians;
        const double dx = column - centre, dy = row - centre;
        const double rx = dx * std::cos(phi) - dy * std::sin(phi), ry = dx * std::sin(phi) + dy * std::cos(phi);
        const double lon = rx * radiansPerPixel, col = kAxisColatitude - ry * radiansPerPixel;
        const double s = std::sin(col), c = std::cos(col);
        const double a = std::sin(lon) * s, z = std::cos(lon) * s;
        if (!(z > 0))
            return false;
        const double r = std::sqrt(c * c + a * a);
        const double k = r > 1e-12 ? std::atan(r / z) / r : 1 / z;
        const double u = a * k * pixelsPerRadian / g.horizontalDistance * loadScale;
        const double v = c * k * pixelsPerRadian / g.verticalDistance * loadScale;
        if (std::fabs(u) > centre - 1 || std::fabs(v) > centre - 1)
            return false;
        x = frameX + u;
        y = frameY + v;
        return true;
    }
};

} // namespace

std::vector<PhotometricPair> partOverlapPairs(const std::array<const PixelBuffer*, 3>& pictures,
                                              const PartGeometry& geometry, const PartCircle& circle)
{
    std::vector<PhotometricPair> pairs;
    const int n = geometry.n;
    if (n <= 0 || !pictures[0] || !pictures[1] || !pictures[2] || circle.diameter <= 0)
        return pairs;
    const PixelBuffer& first = *pictures[0];
    PartChain chain;
    chain.geometry = &geometry;
    chain.centre = n / 2.0 - 0.5;
    chain.radiansPerPixel = M_PI / n;
    chain.pixelsPerRadian = n / M_PI;
    chain.loadScale = loadScaleFor(geometry.focus);
    const double frameBottom = first.height > n ? first.height - n : 0;
    chain.frameX = geometry.frameOffsetX + chain.centre;
    chain.frameY = frameBottom - geometry.frameOffsetY + chain.centre;
    const double radius = circle.diameter / 2;

    const int leftEnd = n / 2, rightStart = 2 * n - leftEnd;
    // Seams 1-3, 3-2, 2-1: parts (indices) and their panorama columns.
    struct Overlap {
        int partA, partB, firstX, lastX;
    };
    const Overlap overlaps[3] = {{0, 2, geometry.part3X, leftEnd},
                                 {1, 2, geometry.part2X, geometry.part3X + n - 1},
                                 {1, 0, rightStart + 1, geometry.part2X + n - 1}};
    double area = 0;
    for (const Overlap& o : overlaps)
        area += std::max(0, o.lastX - o.firstX + 1) * static_cast<double>(n);
    const int stride = std::max(1, static_cast<int>(std::ceil(std::sqrt(area / kWantedPlaces))));
    auto partColumn = [&](int part, int x) {
        if (part == 0)
            return x > rightStart ? x - rightStart : x + leftEnd;
        return x - (part == 1 ? geometry.part2X : geometry.part3X) + 1;
    };
    auto view = [&](int part, int x, int y, PhotometricView& v) {
        const int picture = kPictureOfPart[part];
        double px = 0, py = 0;
        if (!chain.map(part, partColumn(part, x) - 1, y - 1, px, py))
            return false;
        const double ex = px + 0.5 - circle.centreX, ey = py + 0.5 - circle.centreY;
        v.shot = picture;
        v.radius = std::sqrt(ex * ex + ey * ey) / radius;
        // The patch around the picture pixel nearest to (px, py).
        return v.radius < kUsableRadius &&
               patchMean(*pictures[static_cast<size_t>(picture)], static_cast<int32_t>(std::lround(px)),
                         static_cast<int32_t>(std::lround(py)), kPatchReach, v.rgb);
    };
    const int firstY = std::max(1, static_cast<int>(n * kFirstRowShare));
    const int lastY = std::min(n, static_cast<int>(n * kLastRowShare));
    for (const Overlap& o : overlaps)
        for (int y = firstY; y <= lastY; y += stride)
            for (int x = o.firstX; x <= o.lastX; x += stride) {
                PhotometricPair pair;
                if (view(o.partA, x, y, pair.a) && view(o.partB, x, y, pair.b))
                    pairs.push_back(pair);
            }
    return pairs;
}

WarpPhotometry loadStepPhotometry(const PhotometricModel& model, int picture, const PartGeometry& geometry,
                                  const PartCircle& circle, int32_t pictureHeight)
{
    WarpPhotometry p;
    const double frameBottom = pictureHeight > geometry.n ? pictureHeight - geometry.n : 0;
    p.centreX = circle.centreX - 0.5 - geometry.frameOffsetX;
    p.centreY = circle.centreY - 0.5 - frameBottom + geometry.frameOffsetY;
    p.radius = std::max(1.0, circle.diameter / 2);
    p.vignetting = model.vignetting;
    if (picture >= 0 && static_cast<size_t>(picture) < model.shots.size()) {
        const ShotGains& g = model.shots[static_cast<size_t>(picture)];
        // Blue, green, red.
        p.gain = {static_cast<float>(1 / (g.exposure * g.whiteBalance[2])),
                  static_cast<float>(1 / (g.exposure * g.whiteBalance[1])),
                  static_cast<float>(1 / (g.exposure * g.whiteBalance[0]))};
    }
    return p;
}
