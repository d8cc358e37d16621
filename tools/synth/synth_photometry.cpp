/*
 * Turns a set's gains, white-balance factors and vignetting amount into one multiplier per colour
 * channel and pixel, and applies it to the stored bytes. The per-picture gains and the fall-off
 * polynomial come from two small functions, so that other code can report the same numbers as are
 * applied. The range check is separate: applying does not repeat it.
 */
#include "tools/synth/synth_photometry.h"

#include <algorithm>
#include <cmath>

Vignetting synthVignetting(double amount)
{
    // Amount 0.35 gives -0.21 and -0.14, so the factor at the rim is 1 - 0.35 = 0.65.
    return {-0.6 * amount, -0.4 * amount, 0.0};
}

ShotGains synthShotGains(const SynthPhotometry& photometry, int k)
{
    ShotGains g;
    // A negative k becomes a huge index and so gets the default gains too.
    const size_t at = static_cast<size_t>(k);
    if (at < photometry.gain.size())
        g.exposure = photometry.gain[at];
    if (at < photometry.whiteBalance.size())
        g.whiteBalance = {photometry.whiteBalance[at][0], 1.0, photometry.whiteBalance[at][1]};
    return g;
}

std::string checkSynthPhotometry(const SynthPhotometry& photometry, size_t pictures)
{
    if (photometry.gain.size() > pictures || photometry.whiteBalance.size() > pictures)
        return "more gains or white-balance factors than pictures";
    // Written as a negated range so that NaN, which fails every comparison, is refused as well.
    for (double g : photometry.gain)
        if (!(g >= 0.1 && g <= 10))
            return "gains must be 0.1 to 10";
    for (const auto& wb : photometry.whiteBalance)
        if (!(wb[0] >= 0.1 && wb[0] <= 10 && wb[1] >= 0.1 && wb[1] <= 10))
            return "white-balance factors must be 0.1 to 10";
    if (!(photometry.vignetting >= 0 && photometry.vignetting < 1))
        return "vignetting must be 0 to below 1";
    return "";
}

void applySynthPhotometry(const SynthPhotometry& photometry, int k, const SynthCamera& camera, PixelBuffer& picture)
{
    applySynthPhotometry(photometry, k, camera.centreX, camera.centreY, camera.diameter / 2, picture);
}

void applySynthPhotometry(const SynthPhotometry& photometry, int k, double centreX, double centreY, double radius,
                          PixelBuffer& picture)
{
    // The radius is a divisor below.
    if (!photometry.any() || radius <= 0)
        return;
    const ShotGains g = synthShotGains(photometry, k);
    const Vignetting fallOff = synthVignetting(photometry.vignetting);
    // Blue, green, red: the bytes' order.
    const double channel[3] = {g.exposure * g.whiteBalance[2], g.exposure, g.exposure * g.whiteBalance[0]};
    for (int32_t j = 0; j < picture.height; ++j) {
        // Row j from the bottom has its centre at height - j - 0.5 from the top.
        const double ey = picture.height - j - 0.5 - centreY;
        uint32_t* row = picture.data() + static_cast<size_t>(j) * picture.width;
        for (int32_t x = 0; x < picture.width; ++x) {
            const double ex = x + 0.5 - centreX;
            // Beyond the rim r stays at 1, so corners get the rim's factor.
            const double r = std::min(1.0, std::sqrt(ex * ex + ey * ey) / radius);
            const double v = fallOff.at(r);
            uint32_t out = row[x] & 0xFF000000u;
            for (int ch = 0; ch < 3; ++ch) {
                // Clamping before the cast keeps large products, such as 200 * 2 = 400, from
                // spilling into the next channel.
                const double value = ((row[x] >> (8 * ch)) & 0xFF) * channel[ch] * v;
                out |= static_cast<uint32_t>(std::clamp(std::nearbyint(value), 0.0, 255.0)) << (8 * ch);
            }
            row[x] = out;
        }
    }
}
