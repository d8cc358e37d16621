#pragma once
// What a real camera does to brightness and colour, added to rendered
// pictures so that the photometric fit can be tried against a known truth:
// an exposure gain per picture, a white-balance drift per picture and the
// lens's fall-off towards the rim of the image circle. They act on the
// pictures' code values, as the fit models them.

#include <array>
#include <string>
#include <vector>

#include "common/pixel_buffer.h"
#include "engine/rig/rig_photometry.h"
#include "tools/synth/synth_render.h"

struct SynthPhotometry {
    std::vector<double> gain;                        // per picture; missing entries 1
    std::vector<std::array<double, 2>> whiteBalance; // red and blue factor per picture; missing 1, 1
    double vignetting = 0; // how much darker the rim of the circle is (0.35: 35 % darker)
    bool any() const { return !gain.empty() || !whiteBalance.empty() || vignetting != 0; }
};

// The fall-off of a vignetting amount: 1 - amount (0.6 r^2 + 0.4 r^4).
Vignetting synthVignetting(double amount);

// Gains of picture k (0-based) as the fit reports them: exposure and
// red, green (1), blue.
ShotGains synthShotGains(const SynthPhotometry& photometry, int k);

// Empty when the impairments can be applied to a set of that many pictures,
// else what is wrong with them.
std::string checkSynthPhotometry(const SynthPhotometry& photometry, size_t pictures = 3);

// Multiplies picture k (0-based; bottom row first) by its gains and the
// fall-off at each pixel's radius in its image circle (centre and radius in
// pixels from the top-left corner); rounded, clipped at 255.
void applySynthPhotometry(const SynthPhotometry& photometry, int k, double centreX, double centreY, double radius,
                          PixelBuffer& picture);
void applySynthPhotometry(const SynthPhotometry& photometry, int k, const SynthCamera& camera, PixelBuffer& picture);
