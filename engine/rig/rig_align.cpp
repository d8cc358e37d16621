#include "engine/rig/rig_align.h"

#include <algorithm>
#include <cmath>

#include "common/thread_pool.h"
#include "engine/rig/rig_align_steps.h"

namespace {

// Features are found on pictures reduced to about this circle radius: first
// coarsely over wide views, for the lens and rough poses, then finely over
// the overlaps as the geometry found places them.
constexpr double kCoarseRadius = 320;
constexpr double kFineRadius = 450;
constexpr double kCoarseMarginDegrees = 12;
constexpr double kFineMarginDegrees = 3;
// The lenses tried before the bundle adjustment: every projection, fields of
// view around the start's in these steps.
constexpr double kFieldOfViewReach = 15;
constexpr double kFieldOfViewStep = 1.5;
constexpr double kWidestOrthographic = 180;
// Thresholds in working pixels: the rotation model's while the lens is only
// roughly known, and the robust scale of the bundle adjustment.
constexpr double kRansacPixels = 3;
constexpr double kRobustPixels = 1.5;
// A pair needs this many consistent matches to tie its shots together.
constexpr int32_t kLeastPairMatches = 12;
// The radial correction is kept when it lowers the residual by this much.
constexpr double kRadialGain = 0.9;
constexpr int32_t kFewestShots = 2;
constexpr int32_t kMostShots = 8;
constexpr uint32_t kRansacSeed = 17;
constexpr int kRadiusChecks = 100;
constexpr size_t kMostBundleMatches = 400;

struct LensTrial {
    LensModel lens;
    std::vector<RigPairRotation> rotations; // per pair
    int64_t inliers = 0;
    double error = 0;
};

LensTrial tryLens(const RigGeometry& start, const LensModel& lens, const std::vector<RigPairMatches>& pairs,
                  double thresholdPixels)
{
    LensTrial t;
    t.lens = lens;
    RigGeometry g = start;
    g.lens = lens;
    for (size_t n = 0; n < pairs.size(); ++n) {
        t.rotations.push_back(fitPairRotation(g, pairs[n], thresholdPixels, kRansacSeed + uint32_t(n)));
        t.inliers += static_cast<int64_t>(t.rotations.back().inliers.size());
        t.error += t.rotations.back().meanError * t.rotations.back().inliers.size();
    }
    if (t.inliers > 0)
        t.error /= double(t.inliers);
    return t;
}

bool betterTrial(const LensTrial& a, const LensTrial& b)
{
    return a.inliers != b.inliers ? a.inliers > b.inliers : a.error < b.error;
}

// Poses from the pair rotations along the pairs with the most matches,
// from the first shot's start pose.
bool chainPoses(const RigGeometry& start, const std::vector<RigPairMatches>& pairs,
                const std::vector<RigPairRotation>& rotations, RigGeometry& g)
{
    const size_t shots = start.shots.size();
    std::vector<bool> placed(shots, false);
    std::vector<RigRotation> toWorld(shots);
    placed[0] = true;
    toWorld[0] = cameraToWorld(start.shots[0].pose);
    for (size_t added = 1; added < shots; ++added) {
        int best = -1;
        for (size_t n = 0; n < pairs.size(); ++n) {
            const bool a = placed[size_t(pairs[n].first)], b = placed[size_t(pairs[n].second)];
            if (a == b || int32_t(rotations[n].inliers.size()) < kLeastPairMatches)
                continue;
            if (best < 0 || rotations[n].inliers.size() > rotations[size_t(best)].inliers.size())
                best = int(n);
        }
        if (best < 0)
            return false;
        const RigPairMatches& p = pairs[size_t(best)];
        const RigRotation& r = rotations[size_t(best)].secondToFirst;
        if (placed[size_t(p.first)])
            toWorld[size_t(p.second)] = multiplyRotations(toWorld[size_t(p.first)], r);
        else
            toWorld[size_t(p.first)] = multiplyRotations(toWorld[size_t(p.second)], r.transposed());
        placed[size_t(p.first)] = placed[size_t(p.second)] = true;
    }
    g = start;
    for (size_t k = 0; k < shots; ++k)
        g.shots[k].pose = poseOfRotation(toWorld[k]);
    g.shots[0].pose = start.shots[0].pose;
    return true;
}

// True when the pairs with enough kept matches tie every shot to the first.
bool allTied(size_t shots, const std::vector<RigPairMatches>& pairs, const std::vector<std::vector<int32_t>>& kept)
{
    std::vector<bool> tied(shots, false);
    tied[0] = true;
    for (size_t round = 0; round < shots; ++round)
        for (size_t n = 0; n < pairs.size(); ++n)
            if (int32_t(kept[n].size()) >= kLeastPairMatches &&
                tied[size_t(pairs[n].first)] != tied[size_t(pairs[n].second)])
                tied[size_t(pairs[n].first)] = tied[size_t(pairs[n].second)] = true;
    return std::all_of(tied.begin(), tied.end(), [](bool t) { return t; });
}

std::string checkInput(const std::vector<const PixelBuffer*>& pictures, const RigGeometry& start)
{
    const int32_t shots = static_cast<int32_t>(start.shots.size());
    if (shots < kFewestShots || shots > kMostShots)
        return "a set has 2 to 8 shots";
    if (pictures.size() != start.shots.size())
        return "the set has not one picture per shot";
    for (size_t k = 0; k < pictures.size(); ++k) {
        const RigShot& s = start.shots[k];
        if (!pictures[k] || pictures[k]->width != s.width || pictures[k]->height != s.height || s.width < 16 ||
            s.height < 16 || pictures[k]->pixels.size() < size_t(s.width) * size_t(s.height))
            return "a picture is not of the size its shot gives";
        if (!(s.circle.radius > 8))
            return "a picture shows no image circle";
    }
    if (!(start.lens.fieldOfView > 90 && start.lens.fieldOfView < 300))
        return "the start lens has no usable field of view";
    return "";
}

// Whether the corrected radius grows from the centre to the rim: a lens
// that folds back would show parts of the circle twice.
bool radiusGrows(const LensModel& lens)
{
    const double d = 1 - lens.a - lens.b - lens.c;
    for (int i = 0; i <= kRadiusChecks; ++i) {
        const double r = double(i) / kRadiusChecks;
        if (((4 * lens.a * r + 3 * lens.b) * r + 2 * lens.c) * r + d <= 0)
            return false;
    }
    return true;
}

// At most kMostBundleMatches of a pair's matches, evenly through the list:
// beyond that more matches cost time and tell little more.
std::vector<int32_t> thinned(const std::vector<int32_t>& matches)
{
    if (matches.size() <= kMostBundleMatches)
        return matches;
    std::vector<int32_t> kept;
    for (size_t i = 0; i < kMostBundleMatches; ++i)
        kept.push_back(matches[i * matches.size() / kMostBundleMatches]);
    return kept;
}

double largestFactor(const std::vector<RigGreyPicture>& greys)
{
    double factor = 1;
    for (const RigGreyPicture& g : greys)
        factor = std::max(factor, double(g.factor));
    return factor;
}

// Headings from 0 up to 360 degrees, as the start spreads them.
void normaliseHeadings(RigGeometry& g)
{
    for (RigShot& s : g.shots) {
        s.pose.yaw = std::fmod(s.pose.yaw, 360.0);
        if (s.pose.yaw < 0)
            s.pose.yaw += 360;
    }
}

// Every alignment ends the same way: the rig levelled with the first shot at
// its start heading, the headings in 0 to 360 degrees.
void levelAndNormalise(RigGeometry& g, const RigGeometry& start)
{
    levelRig(g, start.shots[0].pose.yaw);
    normaliseHeadings(g);
}

} // namespace

bool alignRig(const std::vector<const PixelBuffer*>& pictures, const RigGeometry& start, RigAlignResult& result,
              std::string& reason)
{
    reason = checkInput(pictures, start);
    if (!reason.empty())
        return false;
    const std::vector<RigGreyPicture> coarse = reduceRigPictures(pictures, start, kCoarseRadius);
    const std::vector<RigPairMatches> pairs = matchRigOverlaps(coarse, start, kCoarseMarginDegrees);
    double factor = largestFactor(coarse);

    // Every projection over a range of fields of view: the rotation model
    // keeps most matches where the lens is nearest the truth.
    std::vector<LensModel> lenses;
    const int steps = static_cast<int>(std::lround(kFieldOfViewReach / kFieldOfViewStep));
    for (int p = 0; p < 4; ++p)
        for (int i = -steps; i <= steps; ++i) {
            LensModel lens = start.lens;
            lens.projection = static_cast<LensProjection>(p);
            lens.fieldOfView = start.lens.fieldOfView + i * kFieldOfViewStep;
            if (lens.projection != LensProjection::orthographic || lens.fieldOfView <= kWidestOrthographic)
                lenses.push_back(lens);
        }
    std::vector<LensTrial> trials(lenses.size());
    parallelFor(static_cast<int64_t>(lenses.size()), 1, [&](int64_t begin, int64_t end) {
        for (int64_t n = begin; n < end; ++n)
            trials[size_t(n)] = tryLens(start, lenses[size_t(n)], pairs, kRansacPixels * factor);
    });
    std::vector<const LensTrial*> bestOfProjection(4, nullptr);
    for (const LensTrial& t : trials) {
        const LensTrial*& best = bestOfProjection[size_t(t.lens.projection)];
        if (!best || betterTrial(t, *best))
            best = &t;
    }

    // Each projection from its best lens: poses, field of view and centres.
    // The four adjustments leave most workers idle: those reduce the pictures
    // for the fine matching meanwhile.
    std::vector<RigBundleResult> adjusted(4);
    std::vector<char> usable(4, 0); // one byte each: the four are written side by side
    std::vector<RigGreyPicture> fine = rigGreyPictureSizes(pictures, start, kFineRadius);
    const std::vector<RigRowPiece> fineRows = rigReducedRowPieces(fine);
    parallelFor(4 + static_cast<int64_t>(fineRows.size()), 1, [&](int64_t begin, int64_t end) {
        for (int64_t p = begin; p < end; ++p) {
            if (p >= 4) {
                const RigRowPiece& rows = fineRows[size_t(p - 4)];
                reduceRigRows(*pictures[rows.picture], fine[rows.picture], rows.first, rows.end);
                continue;
            }
            const LensTrial* t = bestOfProjection[size_t(p)];
            RigGeometry g = start;
            g.lens = t ? t->lens : start.lens;
            if (!t || !chainPoses(g, pairs, t->rotations, g))
                continue;
            std::vector<std::vector<int32_t>> use;
            for (const RigPairRotation& r : t->rotations)
                use.push_back(thinned(r.inliers));
            adjusted[size_t(p)] = adjustRigBundle(g, pairs, use, RigBundleFreedom{}, kRobustPixels * factor);
            usable[size_t(p)] = allTied(start.shots.size(), pairs, adjusted[size_t(p)].kept);
        }
    });
    int chosen = -1;
    for (int p = 0; p < 4; ++p)
        if (usable[size_t(p)] && (chosen < 0 || adjusted[size_t(p)].rmsPixels < adjusted[size_t(chosen)].rmsPixels))
            chosen = p;

    if (chosen < 0) {
        double residual = 0;
        result.geometry = searchRigPhotometric(pictures, start, residual);
        levelAndNormalise(result.geometry, start);
        result.method = RigAlignMethod::photometric;
        result.residualPixels = 0;
        result.greyResidual = residual;
        result.overlaps.clear();
        for (const RigPairMatches& p : pairs)
            result.overlaps.push_back({p.first, p.second, 0});
        return true;
    }

    RigBundleResult best = adjusted[size_t(chosen)];
    // Matched again at the geometry found: each overlap's two views now show
    // the scene nearly alike, so more features match, and more sharply.
    factor = largestFactor(fine);
    std::vector<RigPairMatches> pairsFound = matchRigOverlaps(fine, best.geometry, kFineMarginDegrees);
    std::vector<std::vector<int32_t>> use(pairsFound.size());
    parallelFor(static_cast<int64_t>(pairsFound.size()), 1, [&](int64_t begin, int64_t end) {
        for (int64_t n = begin; n < end; ++n)
            use[size_t(n)] = thinned(fitPairRotation(best.geometry, pairsFound[size_t(n)], kRansacPixels * factor,
                                                     kRansacSeed + uint32_t(n))
                                         .inliers);
    });
    const RigBundleResult again = adjustRigBundle(best.geometry, pairsFound, use, RigBundleFreedom{}, kRobustPixels * factor);
    const std::vector<RigPairMatches>* finalPairs = &pairs;
    if (allTied(start.shots.size(), pairsFound, again.kept)) {
        best = again;
        finalPairs = &pairsFound;
    }
    // The radial correction and the circle centres only where they lower the
    // residual clearly: a centre moved along the rim looks much like a turn of
    // the shot, and a, b and c bend the lens where no overlap constrains it,
    // so without need they would trade against the poses. b comes first, then
    // a and c, then the centres.
    const auto adjust = [&](const RigBundleResult& from, RigRadialFreedom radial, bool centres) {
        RigBundleFreedom freedom;
        freedom.radial = radial;
        freedom.circleCentres = centres;
        return adjustRigBundle(from.geometry, *finalPairs, from.kept, freedom, kRobustPixels * factor);
    };
    const auto better = [&](const RigBundleResult& refined, const RigBundleResult& than) {
        return refined.rmsPixels < kRadialGain * than.rmsPixels && radiusGrows(refined.geometry.lens) &&
               allTied(start.shots.size(), *finalPairs, refined.kept);
    };
    // b alone and all three side by side, each from the same geometry; beside
    // them the centres from that geometry too, which is the start of the
    // centres' trial whenever neither radial trial is kept.
    const RigRadialFreedom radialTrials[2] = {RigRadialFreedom::bOnly, RigRadialFreedom::all};
    std::vector<RigBundleResult> withRadial(2);
    RigBundleResult heldWithCentres;
    parallelFor(3, 1, [&](int64_t begin, int64_t end) {
        for (int64_t n = begin; n < end; ++n)
            if (n < 2)
                withRadial[size_t(n)] = adjust(best, radialTrials[n], false);
            else
                heldWithCentres = adjust(best, RigRadialFreedom::held, true);
    });
    RigRadialFreedom radial = RigRadialFreedom::held;
    for (int n = 0; n < 2; ++n)
        if (better(withRadial[size_t(n)], best)) {
            best = withRadial[size_t(n)];
            radial = radialTrials[n];
        }
    const RigBundleResult withCentres = radial == RigRadialFreedom::held ? heldWithCentres : adjust(best, radial, true);
    if (better(withCentres, best))
        best = withCentres;

    result.geometry = best.geometry;
    levelAndNormalise(result.geometry, start);
    result.method = RigAlignMethod::features;
    result.residualPixels = best.rmsPixels;
    result.overlaps.clear();
    // Every match the geometry explains counts, not only those adjusted.
    for (const RigPairMatches& p : *finalPairs)
        result.overlaps.push_back({p.first, p.second, countConsistentMatches(best.geometry, p, kRobustPixels * factor)});
    return true;
}
