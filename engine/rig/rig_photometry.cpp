/*
 * Estimates each shot's exposure and white balance and the lens's light fall-off from places that
 * two shots both see. A grid of directions is projected into the pictures, and the patch means
 * found there are paired. In logarithms the scene's own brightness cancels within a pair, which
 * leaves a least-squares problem solved by repeated Gauss-Newton steps, with outliers losing
 * weight after the first ones. The gains are then centred on 1 and written into the geometry
 * together with the vignetting. Work is split into fixed pieces joined in order, so results repeat
 * exactly.
 */
#include "engine/rig/rig_photometry.h"

#include <algorithm>
#include <cmath>

#include "common/thread_pool.h"
#include "engine/patch_mean.h"

namespace {

// Channel values outside these levels say little: the noise of the darkest
// ones is a large share of their value, and clipped ones hide the ratio.
constexpr double kDarkestUsable = 10.0;
constexpr double kBrightestUsable = 245.0;
// Residuals this many robust spreads out count a tenth as much (Cauchy weights).
constexpr double kCauchyWidth = 3.0;
// The spread of the residuals is never taken below 0.5 % (noise-free sets).
constexpr double kLeastSpread = 0.005;
// A tiny pull of every gain towards 1: fixes the gains' common level, which
// the ratios leave open, without moving anything the pairs decide.
constexpr double kGainRidge = 1e-6;
// The piece size also fixes the order in which the sums of a step are rounded, so changing it can
// change the last digits of a fit.
constexpr int64_t kPairsPerPiece = 2048;

// Places the unknowns in one vector: three logarithms per shot, then the three vignetting terms if
// they are fitted. With 4 shots that makes 15 parameters; shot 2 has its exposure at 6, red at 7
// and blue at 8, and the vignetting sits at 12 to 14.
struct Layout {
    int32_t shots = 0;
    bool vignetting = true;
    int size() const { return 3 * shots + (vignetting ? 3 : 0); }
    // Parameter of the shot's log exposure, and of its log white balance of
    // red (channel 0) or blue (channel 2); -1 for green.
    int exposure(int32_t shot) const { return 3 * shot; }
    int whiteBalance(int32_t shot, int channel) const
    {
        // Green has no parameter of its own: a gain common to all three channels could otherwise
        // be booked as exposure or as white balance, and the fit could not tell them apart.
        return channel == 0 ? 3 * shot + 1 : channel == 2 ? 3 * shot + 2 : -1;
    }
    int vignette(int k) const { return 3 * shots + k; }
};

// Takes the coefficients from x while they are being fitted and from the fixed ones otherwise. The
// lower bound keeps the logarithm and the divisions in viewTerm finite when a step proposes
// extreme coefficients.
double fallOff(const std::vector<double>& x, const Layout& layout, const Vignetting& fixed, double radius)
{
    Vignetting v = fixed;
    if (layout.vignetting)
        v = {x[layout.vignette(0)], x[layout.vignette(1)], x[layout.vignette(2)]};
    return std::max(kLeastFallOff, v.at(radius));
}

// The log of a view's value divided by its shot's factors, and the
// derivatives of that with respect to the parameters it involves.
struct ViewTerm {
    double value = 0;
    int exposure = 0, whiteBalance = -1;
    std::array<double, 3> vignette{}; // d value / d k1..k3
};

// Needs a channel value above zero for the logarithm; the callers ensure it by testing usable()
// first.
ViewTerm viewTerm(const PhotometricView& view, int channel, const std::vector<double>& x, const Layout& layout,
                  const Vignetting& fixed)
{
    ViewTerm t;
    t.exposure = layout.exposure(view.shot);
    t.whiteBalance = layout.whiteBalance(view.shot, channel);
    const double v = fallOff(x, layout, fixed, view.radius);
    t.value = std::log(view.rgb[static_cast<size_t>(channel)]) - x[t.exposure] - std::log(v);
    if (t.whiteBalance >= 0)
        t.value -= x[t.whiteBalance];
    const double r2 = view.radius * view.radius;
    // The coefficients multiply r^2, r^4 and r^6 in the fall-off v, and v enters as -log(v), hence
    // the minus signs and the division. For r = 0.5 and v = 0.8 the three derivatives are about
    // -0.3125, -0.0781 and -0.0195.
    t.vignette = {-r2 / v, -r2 * r2 / v, -r2 * r2 * r2 / v};
    return t;
}

// Both limits are included, and NaN fails the comparisons, so it is rejected too.
bool usable(double value) { return value >= kDarkestUsable && value <= kBrightestUsable; }

// Guards the indexing by shot number. A pair within one shot is turned down as well, since its
// gains would cancel and say nothing about them.
bool pairFits(const PhotometricPair& pair, int32_t shots)
{
    return pair.a.shot >= 0 && pair.a.shot < shots && pair.b.shot >= 0 && pair.b.shot < shots &&
           pair.a.shot != pair.b.shot && std::isfinite(pair.a.radius) && std::isfinite(pair.b.radius);
}

// Residuals of every usable channel pair (NaN where unusable), in pair order.
std::vector<double> residuals(const std::vector<PhotometricPair>& pairs, const std::vector<double>& x,
                              const Layout& layout, const Vignetting& fixed)
{
    // NaN holds the place of a skipped channel, so pair i keeps slots 3i to 3i + 2 and the pieces
    // can write without a lock. Whoever reads the residuals has to pass over NaN.
    std::vector<double> out(pairs.size() * 3, std::nan(""));
    parallelFor(static_cast<int64_t>(pairs.size()), kPairsPerPiece, [&](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; ++i) {
            const PhotometricPair& p = pairs[static_cast<size_t>(i)];
            if (!pairFits(p, layout.shots))
                continue;
            for (int ch = 0; ch < 3; ++ch)
                if (usable(p.a.rgb[ch]) && usable(p.b.rgb[ch]))
                    out[static_cast<size_t>(i) * 3 + ch] =
                        viewTerm(p.a, ch, x, layout, fixed).value - viewTerm(p.b, ch, x, layout, fixed).value;
        }
    });
    return out;
}

// The median magnitude times 1.4826, which estimates the standard deviation for normally
// distributed residuals and hardly notices outliers. Magnitudes 0.01, 0.02, 0.03 and 0.5 give
// index 2, so 0.03 and a spread of about 0.044. With an even count the upper of the two middle
// values is taken.
double robustSpread(const std::vector<double>& r)
{
    std::vector<double> magnitudes;
    magnitudes.reserve(r.size());
    for (double v : r)
        if (!std::isnan(v))
            magnitudes.push_back(std::fabs(v));
    if (magnitudes.empty())
        return kLeastSpread;
    const size_t middle = magnitudes.size() / 2;
    std::nth_element(magnitudes.begin(), magnitudes.begin() + static_cast<std::ptrdiff_t>(middle), magnitudes.end());
    return std::max(kLeastSpread, 1.4826 * magnitudes[middle]);
}

// Falls smoothly from 1 at no residual to 1/2 at three spreads and 1/10 at nine. The spread must
// be above zero; callers use a weight of 1 instead while it is still 0.
double cauchyWeight(double residual, double spread)
{
    const double u = residual / (kCauchyWidth * spread);
    return 1 / (1 + u * u);
}

// A spread of 0 gives the plain root mean square; without any usable residual the result is 0.
double weightedRms(const std::vector<double>& r, double spread)
{
    double sum = 0, weights = 0;
    for (double v : r)
        if (!std::isnan(v)) {
            const double w = spread > 0 ? cauchyWeight(v, spread) : 1.0;
            sum += w * v * v;
            weights += w;
        }
    return weights > 0 ? std::sqrt(sum / weights) : 0.0;
}

// Solves the symmetric positive system a x = b (Cholesky); false when it is
// not positive definite.
bool solveSymmetric(std::vector<double> a, std::vector<double> b, std::vector<double>& x)
{
    const size_t m = b.size();
    // Factorises column by column into the lower triangle of the local copy a; the upper triangle
    // is never read. For the rows (4, 2) and (2, 3) the factor is 2, then 1 and the root of 2.
    for (size_t j = 0; j < m; ++j) {
        double d = a[j * m + j];
        for (size_t k = 0; k < j; ++k)
            d -= a[j * m + k] * a[j * m + k];
        // Written as a negation so that a NaN pivot is refused as well.
        if (!(d > 0))
            return false;
        d = std::sqrt(d);
        a[j * m + j] = d;
        for (size_t i = j + 1; i < m; ++i) {
            double s = a[i * m + j];
            for (size_t k = 0; k < j; ++k)
                s -= a[i * m + k] * a[j * m + k];
            a[i * m + j] = s / d;
        }
    }
    // Forward substitution, which overwrites b with the intermediate solution; row i needs the
    // finished values before it.
    for (size_t i = 0; i < m; ++i) {
        double s = b[i];
        for (size_t k = 0; k < i; ++k)
            s -= a[i * m + k] * b[k];
        b[i] = s / a[i * m + i];
    }
    x.assign(m, 0.0);
    // Back substitution with the transposed factor, hence a[k * m + i]. The decrement inside the
    // condition lets the unsigned index stop after 0 without wrapping into the loop.
    for (size_t i = m; i-- > 0;) {
        double s = b[i];
        for (size_t k = i + 1; k < m; ++k)
            s -= a[k * m + i] * x[k];
        x[i] = s / a[i * m + i];
    }
    return true;
}

// One reweighted Gauss-Newton step: the normal equations of the weighted
// residuals plus the priors, summed piece by piece in a fixed order so that
// the result does not depend on the number of threads.
bool step(const std::vector<PhotometricPair>& pairs, std::vector<double>& x, const Layout& layout,
          const PhotometricFitOptions& options, double spread)
{
    const int m = layout.size();
    const int64_t count = static_cast<int64_t>(pairs.size());
    // Rounded up: 5000 pairs make three pieces of 2048, 2048 and 904.
    const int64_t pieces = (count + kPairsPerPiece - 1) / kPairsPerPiece;
    std::vector<std::vector<double>> normal(static_cast<size_t>(pieces)), right(static_cast<size_t>(pieces));
    parallelFor(pieces, 1, [&](int64_t first, int64_t last) {
        for (int64_t piece = first; piece < last; ++piece) {
            // Each piece fills its own matrix and right side, so threads share nothing they write
            // to.
            std::vector<double>& a = normal[static_cast<size_t>(piece)];
            std::vector<double>& b = right[static_cast<size_t>(piece)];
            a.assign(static_cast<size_t>(m) * m, 0.0);
            b.assign(static_cast<size_t>(m), 0.0);
            const int64_t end = std::min(count, (piece + 1) * kPairsPerPiece);
            std::vector<double> row(static_cast<size_t>(m));
            std::vector<int> touched;
            for (int64_t i = piece * kPairsPerPiece; i < end; ++i) {
                const PhotometricPair& p = pairs[static_cast<size_t>(i)];
                if (!pairFits(p, layout.shots))
                    continue;
                for (int ch = 0; ch < 3; ++ch) {
                    if (!usable(p.a.rgb[ch]) || !usable(p.b.rgb[ch]))
                        continue;
                    const ViewTerm ta = viewTerm(p.a, ch, x, layout, options.start);
                    const ViewTerm tb = viewTerm(p.b, ch, x, layout, options.start);
                    const double r = ta.value - tb.value;
                    const double w = spread > 0 ? cauchyWeight(r, spread) : 1.0;
                    touched.clear();
                    // An entry of zero means not touched yet, which is why row must be all zeros
                    // before each channel. The two shots differ, so every parameter is added once
                    // and appears once in touched; a repeat would be counted twice in the sums
                    // below.
                    auto add = [&](int k, double d) {
                        if (row[static_cast<size_t>(k)] == 0)
                            touched.push_back(k);
                        row[static_cast<size_t>(k)] += d;
                    };
                    // The residual is a's term minus b's, and each term subtracts its own gains,
                    // so a's parameters have the derivative -1 and b's +1.
                    add(ta.exposure, -1);
                    add(tb.exposure, 1);
                    if (ta.whiteBalance >= 0)
                        add(ta.whiteBalance, -1);
                    if (tb.whiteBalance >= 0)
                        add(tb.whiteBalance, 1);
                    if (layout.vignetting)
                        for (int k = 0; k < 3; ++k)
                            add(layout.vignette(k), ta.vignette[k] - tb.vignette[k]);
                    // At most seven parameters are involved (two exposures, two white balances,
                    // three vignetting terms), so at most 49 products are added instead of m * m.
                    // The right side takes the negative gradient, which makes the solution a
                    // change to add to x.
                    for (int j : touched) {
                        const double rj = row[static_cast<size_t>(j)];
                        b[static_cast<size_t>(j)] -= w * rj * r;
                        for (int k : touched)
                            a[static_cast<size_t>(j) * m + k] += w * rj * row[static_cast<size_t>(k)];
                    }
                    for (int j : touched)
                        row[static_cast<size_t>(j)] = 0;
                }
            }
        }
    });
    std::vector<double> a(static_cast<size_t>(m) * m, 0.0), b(static_cast<size_t>(m), 0.0);
    // Adding in piece order rather than in order of completion keeps the rounding the same on
    // every run. The right side has only m entries against m * m, hence the inner test.
    for (int64_t piece = 0; piece < pieces; ++piece)
        for (size_t k = 0; k < a.size(); ++k) {
            a[k] += normal[static_cast<size_t>(piece)][k];
            if (k < b.size())
                b[k] += right[static_cast<size_t>(piece)][k];
        }
    // Also gives a shot that no usable pair reaches a diagonal above zero; its row would otherwise
    // be empty and the factorisation would fail. The right side pulls each logarithm towards 0,
    // which is a gain of 1.
    for (int k = 0; k < 3 * layout.shots; ++k) {
        a[static_cast<size_t>(k) * m + k] += kGainRidge;
        b[static_cast<size_t>(k)] -= kGainRidge * x[static_cast<size_t>(k)];
    }
    // Pulls the coefficients towards their starting values, not towards zero. It decides them
    // alone where the pairs cannot, as when both views of every pair lie at the same radius.
    if (layout.vignetting) {
        const double start[3] = {options.start.k1, options.start.k2, options.start.k3};
        for (int k = 0; k < 3; ++k) {
            const int at = layout.vignette(k);
            a[static_cast<size_t>(at) * m + at] += options.vignettingPrior;
            b[static_cast<size_t>(at)] -= options.vignettingPrior * (x[static_cast<size_t>(at)] - start[k]);
        }
    }
    std::vector<double> delta;
    if (!solveSymmetric(a, b, delta))
        return false;
    for (int k = 0; k < m; ++k)
        x[static_cast<size_t>(k)] += delta[static_cast<size_t>(k)];
    return true;
}

} // namespace

// Fits in logarithms from gains of 1 and the starting vignetting. With fewer than two shots, or no
// usable pair, it returns default gains and the starting vignetting unchanged.
PhotometricModel fitPhotometry(const std::vector<PhotometricPair>& pairs, int32_t shotCount,
                               const PhotometricFitOptions& options)
{
    PhotometricModel model;
    model.shots.assign(static_cast<size_t>(std::max(shotCount, 0)), ShotGains{});
    model.vignetting = options.start;
    if (shotCount < 2)
        return model;

    Layout layout;
    layout.shots = shotCount;
    layout.vignetting = options.fitVignetting;
    std::vector<double> x(static_cast<size_t>(layout.size()), 0.0);
    if (layout.vignetting) {
        x[static_cast<size_t>(layout.vignette(0))] = options.start.k1;
        x[static_cast<size_t>(layout.vignette(1))] = options.start.k2;
        x[static_cast<size_t>(layout.vignette(2))] = options.start.k3;
    }

    // Which shots the usable pairs reach, and how many pairs count.
    std::vector<bool> reached(static_cast<size_t>(shotCount), false);
    for (const PhotometricPair& p : pairs) {
        if (!pairFits(p, shotCount))
            continue;
        // One usable channel is enough for a pair to count and to reach both its shots.
        bool any = false;
        for (int ch = 0; ch < 3; ++ch)
            any = any || (usable(p.a.rgb[ch]) && usable(p.b.rgb[ch]));
        if (!any)
            continue;
        ++model.pairsUsed;
        reached[static_cast<size_t>(p.a.shot)] = reached[static_cast<size_t>(p.b.shot)] = true;
    }
    if (model.pairsUsed == 0)
        return model;

    const std::vector<double> start = residuals(pairs, x, layout, options.start);
    std::vector<double> r = start;
    // The first steps weigh every pair alike; then the outliers lose weight.
    double spread = 0;
    // The spread is first set after the second step, so steps one and two are unweighted and the
    // third is the first to play down outliers. If a step fails, x and r both stay at the last one
    // that succeeded.
    for (int iteration = 0; iteration < options.iterations; ++iteration) {
        const std::vector<double> previous = x;
        if (!step(pairs, x, layout, options, spread)) {
            x = previous;
            break;
        }
        r = residuals(pairs, x, layout, options.start);
        if (iteration >= 1)
            spread = robustSpread(r);
    }
    // Both with the final weights, so that outliers count alike.
    model.rmsBefore = weightedRms(start, spread);
    model.rmsAfter = weightedRms(r, spread);

    // The common level of the reached shots' logarithms to zero.
    double means[3] = {0, 0, 0};
    // Cannot remain 0 here: one used pair already reaches two different shots.
    int reachedCount = 0;
    for (int32_t s = 0; s < shotCount; ++s)
        if (reached[static_cast<size_t>(s)]) {
            ++reachedCount;
            means[0] += x[static_cast<size_t>(layout.exposure(s))];
            means[1] += x[static_cast<size_t>(layout.whiteBalance(s, 0))];
            means[2] += x[static_cast<size_t>(layout.whiteBalance(s, 2))];
        }
    for (double& mean : means)
        mean /= reachedCount;
    // Removing the mean keeps the ratios between shots and makes the geometric mean of the reached
    // gains 1. Log exposures of 0.1 and 0.3 have the mean 0.2 and become about 0.905 and 1.105.
    // Unreached shots keep their default gains.
    for (int32_t s = 0; s < shotCount; ++s) {
        if (!reached[static_cast<size_t>(s)])
            continue;
        ShotGains& g = model.shots[static_cast<size_t>(s)];
        g.exposure = std::exp(x[static_cast<size_t>(layout.exposure(s))] - means[0]);
        g.whiteBalance = {std::exp(x[static_cast<size_t>(layout.whiteBalance(s, 0))] - means[1]), 1.0,
                          std::exp(x[static_cast<size_t>(layout.whiteBalance(s, 2))] - means[2])};
    }
    if (layout.vignetting)
        model.vignetting = {x[static_cast<size_t>(layout.vignette(0))], x[static_cast<size_t>(layout.vignette(1))],
                            x[static_cast<size_t>(layout.vignette(2))]};
    return model;
}

// The product of fall-off, exposure and white balance for one channel: 0.8 with 1.1 and 1.05 gives
// 0.924. Radii beyond the rim count as 1, so the polynomial is not extrapolated; an unknown shot
// number leaves the fall-off alone.
double photometricFactor(const PhotometricModel& model, int32_t shot, int channel, double radius)
{
    double factor = std::max(kLeastFallOff, model.vignetting.at(std::min(radius, 1.0)));
    if (shot >= 0 && static_cast<size_t>(shot) < model.shots.size()) {
        const ShotGains& g = model.shots[static_cast<size_t>(shot)];
        factor *= g.exposure * g.whiteBalance[static_cast<size_t>(std::clamp(channel, 0, 2))];
    }
    return factor;
}

namespace {

// Views further out than this share of the circle's radius are left out:
// the rim carries colour fringes, flare and the anti-aliased edge.
constexpr double kUsableRigRadius = 0.96;
// Rows of the direction grid from pole to pole; each row holds directions
// in proportion to the cosine of its elevation.
constexpr int32_t kGridRows = 180;
constexpr int32_t kGridColumnsAtHorizon = 360;
// Each view is the mean of (2 x kViewReach + 1)^2 pixels.
constexpr int32_t kViewReach = 1;

// Mean red, green and blue around the pixel nearest to a picture position
// (pixel centres at k + 0.5, y down); false when the patch leaves the picture.
bool rigPatchMean(const PixelBuffer& picture, double px, double py, std::array<double, 3>& rgb)
{
    // With px = 10.7 and py = 10.7 in a picture 100 high, this takes column 10 and stored row 89.
    const int32_t column = static_cast<int32_t>(std::floor(px));
    const int32_t row = picture.height - 1 - static_cast<int32_t>(std::floor(py)); // bottom row first
    return patchMean(picture, column, row, kViewReach, rgb);
}

} // namespace

// Returns no pairs when there are fewer than two shots, or when a picture is missing, differs in
// size from its shot or has no circle radius.
std::vector<PhotometricPair> rigOverlapPairs(const std::vector<const PixelBuffer*>& pictures,
                                             const RigGeometry& geometry)
{
    const size_t shots = geometry.shots.size();
    if (pictures.size() != shots || shots < 2)
        return {};
    for (size_t s = 0; s < shots; ++s)
        if (!pictures[s] || pictures[s]->width != geometry.shots[s].width ||
            pictures[s]->height != geometry.shots[s].height || !(geometry.shots[s].circle.radius > 0))
            return {};
    // The transpose of a rotation is its inverse. It is worked out once per shot, not for each
    // direction.
    std::vector<RigRotation> worldToCamera;
    for (const RigShot& shot : geometry.shots)
        worldToCamera.push_back(cameraToWorld(shot.pose).transposed());

    // One list per grid row lets threads append without a lock and keeps the order of pairs
    // independent of their timing.
    std::vector<std::vector<PhotometricPair>> rows(kGridRows);
    parallelFor(kGridRows, 4, [&](int64_t begin, int64_t end) {
        std::vector<PhotometricView> views;
        for (int64_t i = begin; i < end; ++i) {
            // Half-row offsets keep directions off the poles: the first row lies at 89.5 degrees
            // and gets 3 columns, while those next to the horizon get 360. Directions are thus
            // spread about evenly over the sphere, and the poles do not dominate the fit.
            const double elevation = kRigPi / 2 - kRigPi * (i + 0.5) / kGridRows;
            const int32_t columns =
                std::max(1, static_cast<int32_t>(std::lround(kGridColumnsAtHorizon * std::cos(elevation))));
            for (int32_t j = 0; j < columns; ++j) {
                const double heading = 2 * kRigPi * (j + 0.5) / columns;
                const RigVector direction{std::sin(heading) * std::cos(elevation), std::sin(elevation),
                                          std::cos(heading) * std::cos(elevation)};
                views.clear();
                for (size_t s = 0; s < shots; ++s) {
                    const RigShot& shot = geometry.shots[s];
                    double px = 0, py = 0;
                    if (!worldToPicture(geometry.lens, shot, worldToCamera[s], direction, px, py))
                        continue;
                    PhotometricView view;
                    view.shot = static_cast<int32_t>(s);
                    view.radius = std::hypot(px - shot.circle.centreX, py - shot.circle.centreY) / shot.circle.radius;
                    if (view.radius < kUsableRigRadius && rigPatchMean(*pictures[s], px, py, view.rgb))
                        views.push_back(view);
                }
                // Every two shots that see the direction form a pair, so three views give three
                // pairs. Views are gathered in shot order, so a is the lower shot number.
                for (size_t a = 0; a < views.size(); ++a)
                    for (size_t b = a + 1; b < views.size(); ++b)
                        rows[static_cast<size_t>(i)].push_back({views[a], views[b]});
            }
        }
    });
    std::vector<PhotometricPair> pairs;
    for (const std::vector<PhotometricPair>& row : rows)
        pairs.insert(pairs.end(), row.begin(), row.end());
    return pairs;
}

// Starts from the lens's present vignetting and replaces the photometry in the geometry. The gains
// are not multiplied onto earlier ones, because the pairs are measured on the pictures themselves.
PhotometricModel fitRigPhotometry(const std::vector<const PixelBuffer*>& pictures, RigGeometry& geometry)
{
    PhotometricFitOptions options;
    options.start = {geometry.lens.vignetteK1, geometry.lens.vignetteK2, geometry.lens.vignetteK3};
    const PhotometricModel model =
        fitPhotometry(rigOverlapPairs(pictures, geometry), static_cast<int32_t>(geometry.shots.size()), options);
    // Without a usable pair the geometry keeps the photometry and vignetting it had.
    if (model.pairsUsed == 0)
        return model;
    for (size_t s = 0; s < geometry.shots.size(); ++s) {
        ShotPhotometry& light = geometry.shots[s].photometry;
        light.exposure = model.shots[s].exposure;
        light.whiteBalance = model.shots[s].whiteBalance;
    }
    geometry.lens.vignetteK1 = model.vignetting.k1;
    geometry.lens.vignetteK2 = model.vignetting.k2;
    geometry.lens.vignetteK3 = model.vignetting.k3;
    return model;
}
