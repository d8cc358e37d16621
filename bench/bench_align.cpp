// The automatic alignment on synthetic sets: how long the search takes at
// N = 1536 and 3000 (all cores), and what the panorama is worth against the
// ground truth before and after it. Each set is rendered once per run.
//
// The quality cases print one line each: whole-panorama PSNR for the default
// settings, Auto Lock, the true circle and Auto Lock followed by the
// alignment; then, after the alignment, the cross-fade bands against the
// part middles and the largest brightness step across a seam.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "common/settings_record.h"
#include "engine/align_set.h"
#include "engine/stitcher.h"
#include "engine/panorama_project.h"
#include "tools/synth/synth_trial.h"

namespace {

struct TrialCase {
    const char* name;
    int32_t height;
    double centreX, centreY, diameter; // diameter as a fraction of the height
    double fieldOfView;                // 0: what the load step assumes
    std::array<double, 3> exposure;
    double noise;
    uint32_t seed;
};

// None of these is the set the search was written against (the default
// circle of velmora-cli synth at N = 1024).
const TrialCase kCases[] = {
    {"1536 default circle", 1536, 975, 774, 0.967, 0, {0, 0, 0}, 0, 1},
    {"1536 small circle off centre", 1536, 1010, 760, 0.92, 0, {0, 0, 0}, 1.0, 7},
    {"1536 large circle, 185 deg lens", 1536, 960, 770, 0.985, 185, {0, 0, 0}, 1.0, 11},
    {"1536 exposures 0.85 / 1.15 / 1.0", 1536, 990, 768, 0.95, 0, {-0.2345, 0.2016, 0}, 1.0, 3},
    {"1536 circle 0.90 at 940,780, 192 deg", 1536, 940, 780, 0.90, 192, {0.1, -0.1, 0}, 0.5, 5},
    {"3000 default circle", 3000, 1904, 1512, 0.967, 0, {0, 0, 0}, 0, 1},
    {"3000 circle 0.94 at 1950,1490", 3000, 1950, 1490, 0.94, 0, {0, 0, 0}, 1.0, 9},
};

struct RenderedTrial {
    std::filesystem::path folder;
    SynthTrialSet set;
};

const RenderedTrial& renderedTrial(const TrialCase& c)
{
    static std::map<std::string, std::unique_ptr<RenderedTrial>> cache;
    auto& slot = cache[c.name];
    if (!slot) {
        slot = std::make_unique<RenderedTrial>();
        slot->folder = std::filesystem::temp_directory_path() /
                       ("velmora-bench-align-" + std::to_string(std::hash<std::string>()(c.name)));
        std::filesystem::create_directories(slot->folder);
        SynthTrialSetup setup;
        setup.camera.width = c.height * 4 / 3;
        setup.camera.height = c.height;
        setup.camera.centreX = c.centreX;
        setup.camera.centreY = c.centreY;
        setup.camera.diameter = c.diameter * c.height;
        setup.camera.fieldOfView = c.fieldOfView;
        setup.exposure = c.exposure;
        setup.noise = c.noise;
        setup.seed = c.seed;
        const std::string failure = renderSynthTrial(setup, slot->folder.string(), slot->set);
        if (!failure.empty())
            std::fprintf(stderr, "cannot render %s: %s\n", c.name, failure.c_str());
    }
    return *slot;
}

void useSettings(Stitcher& stitcher, bool autoLock)
{
    initDefaultSettings(stitcher.defaultSettings);
    stitcher.settings = stitcher.defaultSettings;
    stitcher.settings.autoLock = autoLock ? 1 : 0;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Search time: the set loaded with Auto Lock as velmora-cli stitch loads it,
// then the alignment found (decoding the three pictures and measuring the rim
// included) and applied once.
void alignmentTime(benchmark::State& state, const TrialCase& c)
{
    const RenderedTrial& trial = renderedTrial(c);
    Stitcher stitcher;
    useSettings(stitcher, true);
    if (!stitchSynthTrial(stitcher, trial.set)) {
        state.SkipWithError("cannot load the set");
        return;
    }
    SetAlignment alignment;
    double search = 0, found = 0, photometry = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        findSetAlignment(stitcher, alignment);
        found += seconds(start);
        search += alignment.searchSeconds;
        photometry += alignment.photometrySeconds;
    }
    const auto start = std::chrono::steady_clock::now();
    applySetAlignment(stitcher, alignment);
    state.counters["search_s"] = search / state.iterations();
    state.counters["photometry_s"] = photometry / state.iterations(); // sampling the overlaps and the fit
    state.counters["with_decode_s"] = found / state.iterations();
    state.counters["apply_s"] = seconds(start);
}

double wholePsnr(Stitcher& stitcher, const RenderedTrial& trial, bool autoLock, bool trueCircle)
{
    useSettings(stitcher, autoLock);
    if (trueCircle)
        placeTrueCircle(trial.set.camera, stitcher.settings);
    stitchSynthTrial(stitcher, trial.set);
    return scorePanorama(stitcher.project, trial.set.truth).wholePsnr;
}

void alignmentQuality(benchmark::State& state, const TrialCase& c)
{
    const RenderedTrial& trial = renderedTrial(c);
    for (auto _ : state) {
        Stitcher stitcher;
        const double byDefault = wholePsnr(stitcher, trial, false, false);
        const double autoLock = wholePsnr(stitcher, trial, true, false);
        const double trueCircle = wholePsnr(stitcher, trial, false, true);
        const PanoramaScore trueScore = scorePanorama(stitcher.project, trial.set.truth);
        useSettings(stitcher, true);
        stitchSynthTrial(stitcher, trial.set);
        SetAlignment alignment;
        alignSet(stitcher, &alignment);
        const PanoramaScore aligned = scorePanorama(stitcher.project, trial.set.truth);
        const double step = std::max({aligned.seamStep[0], aligned.seamStep[1], aligned.seamStep[2]});
        const double trueStep = std::max({trueScore.seamStep[0], trueScore.seamStep[1], trueScore.seamStep[2]});
        state.counters["default_dB"] = byDefault;
        state.counters["autolock_dB"] = autoLock;
        state.counters["true_dB"] = trueCircle;
        state.counters["aligned_dB"] = aligned.wholePsnr;
        state.counters["seams_dB"] = aligned.seamPsnr;
        state.counters["middles_dB"] = aligned.middlePsnr;
        state.counters["step_pct"] = 100 * step;
        std::printf("%-40s default %5.2f  autolock %5.2f  true %5.2f (seams %5.2f, middles %5.2f, step %.2f %%)"
                    "  aligned %5.2f (seams %5.2f, middles %5.2f, step %.2f %%)  h %.4f v %.4f rot %.3f %.3f %.3f"
                    " part3X %d part2X %d focus %.3f offsets %d,%d levels %d %d %d\n",
                    c.name, byDefault, autoLock, trueCircle, trueScore.seamPsnr, trueScore.middlePsnr,
                    100 * trueStep, aligned.wholePsnr, aligned.seamPsnr, aligned.middlePsnr, 100 * step,
                    alignment.geometry.horizontalDistance, alignment.geometry.verticalDistance,
                    alignment.geometry.partRotation[0], alignment.geometry.partRotation[1],
                    alignment.geometry.partRotation[2], alignment.geometry.part3X, alignment.geometry.part2X,
                    alignment.geometry.focus, alignment.geometry.frameOffsetX, alignment.geometry.frameOffsetY,
                    alignment.partBrightness[0], alignment.partBrightness[1], alignment.partBrightness[2]);
        std::fflush(stdout);
    }
}

const bool kRegistered = [] {
    for (const TrialCase& c : kCases) {
        if (c.exposure == std::array<double, 3>{0, 0, 0} && c.noise == 0)
            benchmark::RegisterBenchmark(("AlignmentTime/" + std::to_string(c.height)).c_str(),
                                         [&c](benchmark::State& s) { alignmentTime(s, c); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        benchmark::RegisterBenchmark((std::string("AlignmentQuality/") + c.name).c_str(),
                                     [&c](benchmark::State& s) { alignmentQuality(s, c); })
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    }
    return true;
}();

} // namespace
