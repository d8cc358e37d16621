#include "engine/rig/rig_rim.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Directions around the circle the profile is taken in.
constexpr int kAngles = 720;
// Brightness the rim may keep of the level further in before it counts as dark.
constexpr double kDarkShare = 0.8;
// Pixels added inside the point where the rim comes back to its level.
constexpr double kBandMargin = 2.0;

} // namespace

double measureRimBand(const PixelBuffer& picture, const ShotCircle& circle)
{
    const double radius = circle.radius;
    const double least = std::max(kLeastRimBandPixels, kLeastRimBandShare * radius);
    const double widest = std::max(least, kWidestRimBandShare * radius);
    const int steps = static_cast<int>(std::ceil(widest)) + 1;
    if (!(radius > 0) || picture.width <= 0 || picture.height <= 0)
        return least;
    // Mean grey level on circles 0 .. steps pixels inside the rim, over the
    // directions that lie on the picture.
    std::vector<double> level(static_cast<size_t>(steps), 0.0);
    std::vector<int> count(static_cast<size_t>(steps), 0);
    for (int a = 0; a < kAngles; ++a) {
        const double angle = 2 * kRigPi * (a + 0.5) / kAngles;
        const double cx = std::cos(angle), cy = std::sin(angle);
        for (int d = 0; d < steps; ++d) {
            const double r = radius - 0.5 - d;
            const int column = static_cast<int>(std::floor(circle.centreX + r * cx));
            const int fromTop = static_cast<int>(std::floor(circle.centreY + r * cy));
            if (column < 0 || column >= picture.width || fromTop < 0 || fromTop >= picture.height)
                continue;
            const uint32_t p = picture.pixels[size_t(picture.height - 1 - fromTop) * picture.width + column];
            level[static_cast<size_t>(d)] += ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) / 3.0;
            ++count[static_cast<size_t>(d)];
        }
    }
    for (int d = 0; d < steps; ++d)
        level[static_cast<size_t>(d)] = count[static_cast<size_t>(d)] ? level[static_cast<size_t>(d)] / count[static_cast<size_t>(d)] : 0;
    // The level well inside: the innermost circle of the profile.
    const double inner = level[static_cast<size_t>(steps - 1)];
    if (!(inner > 0))
        return least;
    // The outermost circle from which on, inwards, the level stays bright.
    int dark = -1;
    for (int d = 0; d < steps; ++d)
        if (level[static_cast<size_t>(d)] < kDarkShare * inner)
            dark = d;
    return std::clamp(dark + 1 + kBandMargin, least, widest);
}
