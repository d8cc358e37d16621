/*
 * Measures how well the stitcher rebuilds a scene whose true panorama is known. renderSynthTrial
 * writes three pictures and keeps the truth in memory, stitchSynthTrial loads those pictures and
 * runs the stitching sequence, and scorePanorama compares project.panorama with the truth.
 * placeTrueCircle fills a settings record with the rendered circle, for trials that start from the
 * right geometry; it has to be in the stitcher's settings before the pictures are loaded.
 */
#include "tools/synth/synth_trial.h"

#include <algorithm>
#include <cmath>

#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "engine/compile_driver.h"
#include "engine/load_fisheye.h"
#include "engine/panorama_project.h"
#include "engine/stitcher.h"
#include "tools/synth/synth_set.h"

std::string renderSynthTrial(const SynthTrialSetup& setup, const std::string& folder, SynthTrialSet& set)
{
    SynthSetOptions options;
    options.camera = setup.camera;
    // The default is resolved here and handed on in set.camera, so placeTrueCircle later sees the
    // angle that was really rendered.
    if (options.camera.fieldOfView <= 0)
        options.camera.fieldOfView = loadStepFieldOfView(options.camera.diameter, options.camera.height);
    options.exposure = setup.exposure;
    options.photometry = setup.photometry;
    options.quality.noise = setup.noise;
    options.quality.seed = setup.seed;
    options.quality.supersampling = setup.supersampling;
    options.folder = folder;
    options.firstName = "trial0001.jpg";
    // The truth is rendered into set.truth below, so no file of it is needed.
    options.writeTruth = false;
    options.jpegQuality = 95;
    options.chroma420 = false;
    const SynthScene scene;
    SynthSetFiles files;
    const std::string failure = writeSynthSet(scene, options, &files);
    if (!failure.empty())
        return failure;
    set.pictures = files.pictures;
    set.camera = options.camera;
    SynthQuality truthQuality = options.quality;
    // The truth serves as the reference, so the noise of the pictures must not enter it.
    truthQuality.noise = 0;
    renderSynthTruth(scene, options.camera.height, truthQuality, set.truth);
    return std::string();
}

void placeTrueCircle(const SynthCamera& camera, SettingsRecord& record)
{
    const double n = camera.height;
    record.savedOffsetX = static_cast<int32_t>(std::nearbyint(camera.centreX - n / 2));
    record.savedOffsetY = static_cast<int32_t>(std::nearbyint(camera.centreY - n / 2));
    record.savedFocus = static_cast<float>(camera.diameter / n);
    // The distances stretch the load step's lens to the rendered one.
    const double assumed = loadStepFieldOfView(camera.diameter, camera.height);
    // A lens rendered at 190 degrees where the load step assumes 180 gives 190 / 180 = 1.056. A
    // field of view of 0 stands for the assumed one and gives 1.
    record.storedHorizontalDistance = record.storedVerticalDistance =
        static_cast<float>(camera.fieldOfView > 0 ? camera.fieldOfView / assumed : 1.0);
    // Parts 2 and 3 start one column before their headings' first.
    record.part2Offset = record.part3Offset = 1;
    record.autoLock = 0;
}

bool stitchSynthTrial(Stitcher& stitcher, const SynthTrialSet& set)
{
    PanoramaProject& project = stitcher.project;
    stitcher.fisheyePaths = set.pictures;
    stitcher.positioning.positioningDone = 0;
    for (int k = 1; k <= 3; ++k)
        if (!loadFisheyeIntoPart(stitcher, set.pictures[static_cast<size_t>(k - 1)], k))
            return false;
    stitcher.currentPicture.release();
    // Checked apart from the return values of the loads, so either sign of a bad picture stops the
    // trial before stitching.
    if (stitcher.positioning.unreadablePicture != 0)
        return false;
    // scorePanorama reads this value again to find the cross-fade bands; 0.40 leaves the middle
    // fifth of each overlap.
    project.seamSize = 0.40f;
    runSetLoadedSequence(stitcher);
    return true;
}

namespace {

struct Squares {
    double sum = 0;
    size_t count = 0;
    void add(uint32_t a, uint32_t b)
    {
        // The three colour bytes are compared and the top byte is ignored. The truth is raised by
        // 1 but capped at 255, so white against white counts as no error.
        for (int shift : {0, 8, 16}) {
            const double d = double((a >> shift) & 255) - std::min(255.0, double((b >> shift) & 255) + 1);
            sum += d * d;
        }
        count += 3;
    }
    // The floor under the sum keeps the result finite for identical pictures, and no samples give
    // 0. An error of 1 in every channel gives 48.13 dB.
    double psnr() const { return count ? 10 * std::log10(255.0 * 255.0 * count / std::max(sum, 1e-9)) : 0; }
};

double luminance(uint32_t p)
{
    return 0.299 * pixelRed(p) + 0.587 * pixelGreen(p) + 0.114 * pixelBlue(p);
}

} // namespace

PanoramaScore scorePanorama(const PanoramaProject& project, const PixelBuffer& truth)
{
    const int n = project.partWidth, pw = project.panoramaWidth;
    const int firstRow = n / 10 + 1, lastRow = n - n / 10;
    const double s = project.seamSize;
    // Panorama columns (1-based) of each seam's cross-fade band.
    struct Band { int first, last; };
    // A seam's column x0 + c has t = c / L (1-3) or 1 - c / L (the others);
    // the band s < t < 1 - s is the same columns either way.
    auto band = [&](int x0, double l) {
        // Rounding goes inwards: x0 = 100, l = 201 and s = 0.4 give 180.4 and 220.6, so columns
        // 181 to 220.
        return Band{static_cast<int>(std::ceil(x0 + s * l)), static_cast<int>(std::floor(x0 + (1 - s) * l))};
    };
    const Band bands[3] = {
        band(project.part3X, project.part1LeftEnd - project.part3X),
        band(project.part2X - 1, project.part3X + n - project.part2X),
        band(project.part1RightStart, project.part2X + n - project.part1RightStart),
    };
    auto inBand = [&](int x) {
        for (const Band& b : bands)
            if (x >= b.first && x <= b.last)
                return true;
        return false;
    };
    // The middle third of each part: around column 0, part3X + N / 2, part2X + N / 2.
    auto inMiddle = [&](int x) {
        // Half the width of a middle third, taken to both sides of a centre. Part 1 lies across
        // the panorama's edge, so it needs both 0 and pw as centres.
        const int third = n / 6;
        for (int centre : {0, pw, project.part3X + n / 2, project.part2X + n / 2})
            if (std::abs(x - centre) <= third)
                return true;
        return false;
    };

    PanoramaScore score;
    Squares whole, seams, middles;
    for (int y = firstRow; y <= lastRow; ++y)
        for (int x = 1; x <= pw; ++x) {
            const uint32_t p = project.panorama.at(x, y), t = truth.at(x, y);
            whole.add(p, t);
            // A column in a band is never counted as middle, and one in neither adds to the whole
            // score alone.
            if (inBand(x))
                seams.add(p, t);
            else if (inMiddle(x))
                middles.add(p, t);
        }
    score.wholePsnr = whole.psnr();
    score.seamPsnr = seams.psnr();
    score.middlePsnr = middles.psnr();

    constexpr int kStrip = 16;
    for (int k = 0; k < 3; ++k) {
        double panoLeft = 0, panoRight = 0, truthLeft = 0, truthRight = 0;
        for (int y = firstRow; y <= lastRow; ++y)
            for (int d = 1; d <= kStrip; ++d) {
                // Strips that reach past the panorama's edge repeat its outermost column; they do
                // not wrap round.
                const int left = std::max(1, bands[k].first - d), right = std::min(pw, bands[k].last + d);
                panoLeft += luminance(project.panorama.at(left, y));
                panoRight += luminance(project.panorama.at(right, y));
                truthLeft += luminance(truth.at(left, y));
                truthRight += luminance(truth.at(right, y));
            }
        // Both sides sum equally many pixels, so the ratio of sums is the ratio of means. With 1.2
        // in the panorama and 1.1 in the truth the step is 0.091.
        score.seamStep[static_cast<size_t>(k)] =
            std::fabs((panoLeft / panoRight) / (truthLeft / truthRight) - 1);
    }
    return score;
}
