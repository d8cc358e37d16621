#pragma once
// Brightness and colour of the shots of a set, fitted from the places where
// they overlap: an exposure gain per shot, a white-balance gain per colour
// channel per shot and the lens's radial fall-off, shared by every shot. A
// picture shows the scene's channel value times exposure times that
// channel's white-balance gain times the fall-off at its radius, so two shots
// that see the same place agree once each is divided by its own factors.

#include <array>
#include <cstdint>
#include <vector>

#include "common/pixel_buffer.h"
#include "engine/rig/rig_geometry.h"

// One shot's view of a place: its normalised picture radius (1 on the rim of
// the image circle) and the channel values it shows there (red, green, blue,
// 0 to 255, the mean of a few pixels).
struct PhotometricView {
    int32_t shot = 0;
    double radius = 0;
    std::array<double, 3> rgb{};
};

// Two shots' views of one place.
struct PhotometricPair {
    PhotometricView a, b;
};

// A fall-off is never taken below this: a wildly extrapolated curve can then
// neither blow a pixel up nor make a logarithm infinite.
constexpr double kLeastFallOff = 0.2;

// Radial fall-off 1 + k1 r^2 + k2 r^4 + k3 r^6 of the normalised radius r.
struct Vignetting {
    double k1 = 0, k2 = 0, k3 = 0;
    double at(double radius) const
    {
        const double r2 = radius * radius;
        return 1 + r2 * (k1 + r2 * (k2 + r2 * k3));
    }
};

struct ShotGains {
    double exposure = 1.0;
    std::array<double, 3> whiteBalance{1.0, 1.0, 1.0}; // red, green (always 1), blue
};

struct PhotometricModel {
    std::vector<ShotGains> shots;
    Vignetting vignetting;
    int32_t pairsUsed = 0;   // pairs with at least one channel inside the usable levels
    double rmsBefore = 0;    // rms log ratio of the channel pairs before and after, both
                             // with the final weights
    double rmsAfter = 0;
};

struct PhotometricFitOptions {
    Vignetting start;     // e.g. from a lens database; 0 when unknown
    bool fitVignetting = true;
    // How strongly the fall-off is held near the start where the overlaps say
    // little about it (per coefficient, in units of one pair's weight).
    double vignettingPrior = 2.0;
    int32_t iterations = 12;
};

// The model of shotCount shots from the pairs, by reweighted least squares on
// the logarithms of the channel values: pairs that disagree far more than
// the rest (something moved, a reflection) count less and less, and channel
// values near black or clipped near white are left out. The gains keep the
// set's overall brightness and colour: their logarithms average to zero over
// the shots (green's white balance is 1 by definition). Shots that no pair
// reaches keep gains 1.
PhotometricModel fitPhotometry(const std::vector<PhotometricPair>& pairs, int32_t shotCount,
                               const PhotometricFitOptions& options = {});

// Factor by which a shot's picture is divided on channel ch (red 0, green 1,
// blue 2) at a normalised radius (taken as 1 beyond the rim).
double photometricFactor(const PhotometricModel& model, int32_t shot, int channel, double radius);

// ---- the general path ----

// Pairs of views of the same places by every two shots of a general set
// that both see them inside their image circles (away from the rim), on a
// grid of directions spread evenly over the sphere; pictures bottom row
// first, one per shot. Deterministic for every number of threads.
std::vector<PhotometricPair> rigOverlapPairs(const std::vector<const PixelBuffer*>& pictures,
                                             const RigGeometry& geometry);

// Fits the model of a general set from its overlaps, starting from the
// lens's fall-off as the geometry holds it (from a lens database where
// known), and writes it into the geometry: each shot's exposure and white
// balance, the lens's fall-off. The model fitted, for reports.
PhotometricModel fitRigPhotometry(const std::vector<const PixelBuffer*>& pictures, RigGeometry& geometry);
