// Panorama assembly (the three copies and the seams) and the sharpen filter
// on a full-size 6000 x 3000 panorama.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "common/settings_record.h"
#include "engine/assembly.h"
#include "engine/panorama_project.h"
#include "engine/sharpen.h"
#include "engine/stitcher.h"

namespace {

// Width and height of each square part in pixels; preparedStitcher also recognises a finished set
// by it.
constexpr int kPartSize = 3000;

// Three parts of varied content (gradients with noise), prepared once for
// all the benchmarks.
Stitcher& preparedStitcher()
{
    // One instance serves all the benchmarks, so switches set by one are still set in the next.
    // Each benchmark that depends on them sets them itself, before its timed loop.
    static Stitcher stitcher;
    PanoramaProject& project = stitcher.project;
    if (project.partWidth == kPartSize)
        return stitcher;
    stitcher.settings = SettingsRecord{};
    preparePanorama(stitcher, kPartSize * 4 / 3, kPartSize);
    uint32_t state = 12345;
    for (int part = 0; part < 3; ++part)
        for (int r = 1; r <= kPartSize; ++r)
            for (int c = 1; c <= kPartSize; ++c) {
                // A xorshift generator with a fixed non-zero seed: the noise (0 to 31) is the same
                // in every run, and a zero state would stay zero for good. The term 40 * part sets
                // the parts apart, so the seams join differing content. For part 0, c = 24, r = 12
                // and noise 5, the pixel's values are 7, 6 and 1.
                state ^= state << 13, state ^= state >> 17, state ^= state << 5;
                const int noise = static_cast<int>(state & 31);
                project.partImage[part].at(c, r) =
                    packPixel((c / 12 + noise + 40 * part) & 255, (r / 12 + noise) & 255, (c + r) / 24 & 255);
            }
    project.colourLevels = {120, 127, 140};
    return stitcher;
}

// Also resets the seam size to 0.40 and rewrites the whole mask, clearing it when clearLogic is 0,
// so no strokes remain from an earlier benchmark.
void setSeamSwitches(PanoramaProject& project, int morph, int gaussian, int clearLogic)
{
    project.seamSize = 0.40f;
    project.morphOn = morph;
    project.gaussianOn = gaussian;
    project.clearLogicOn = clearLogic;
    // Strokes of all pen kinds over a fifth of the panorama.
    const int64_t w = project.panoramaWidth;
    // Coordinates count from 1, the pixel array from 0. The pen kind goes above bit 15 and a
    // varying low byte below: x = 14, y = 6 is a stroke, as 20 divides by 5, and stores 2 << 16 |
    // 6.
    for (int64_t y = 1; y <= project.panoramaHeight; ++y)
        for (int64_t x = 1; x <= w; ++x)
            project.impositionMask.pixels[(y - 1) * w + (x - 1)] =
                clearLogic && (x + y) % 5 == 0 ? static_cast<uint32_t>((x / 7) % 4) << 16 | (y % 256) : 0;
}

void BM_AssemblePanorama(benchmark::State& state)
{
    Stitcher& stitcher = preparedStitcher();
    PanoramaProject& project = stitcher.project;
    setSeamSwitches(project, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                    static_cast<int>(state.range(2)));
    // Filling the mask stays outside the loop and is not timed. The two calls after the assembly
    // stop the compiler from dropping writes that nothing reads.
    for (auto _ : state) {
        assemblePanorama(stitcher);
        benchmark::DoNotOptimize(project.panorama.pixels.data());
        benchmark::ClobberMemory();
    }
}
// The first row is the baseline; the rows with one switch on show what that switch costs against
// it.
BENCHMARK(BM_AssemblePanorama)
    ->ArgNames({"morph", "gaussian", "clearLogic"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 0})
    ->Args({0, 0, 1})
    ->Args({0, 1, 1})
    ->Unit(benchmark::kMillisecond);

// The assembly with the multi-band blend of the three seams, for the seam
// sizes 0.30 (the widest band) and 0.40.
void BM_AssembleMultiBand(benchmark::State& state)
{
    Stitcher& stitcher = preparedStitcher();
    PanoramaProject& project = stitcher.project;
    setSeamSwitches(project, 0, 0, 0);
    // Has to follow setSeamSwitches, which would put 0.40 back.
    project.seamSize = state.range(0) == 30 ? 0.30f : 0.40f;
    project.blendMode = kBlendMultiBand;
    for (auto _ : state) {
        assemblePanorama(stitcher);
        benchmark::DoNotOptimize(project.panorama.pixels.data());
        benchmark::ClobberMemory();
    }
    // The project is shared, so the cross-fade is restored for the benchmarks that run afterwards.
    project.blendMode = kBlendCrossFade;
}
BENCHMARK(BM_AssembleMultiBand)->ArgName("seamPercent")->Arg(30)->Arg(40)->Unit(benchmark::kMillisecond);

// The three plain copies alone, for comparison with the whole assembly.
void BM_LayParts(benchmark::State& state)
{
    Stitcher& stitcher = preparedStitcher();
    PanoramaProject& project = stitcher.project;
    for (auto _ : state) {
        layPart1(stitcher);
        layPart3(stitcher);
        layPart2(stitcher);
        benchmark::DoNotOptimize(project.panorama.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LayParts)->Unit(benchmark::kMillisecond);

void BM_SharpenPanorama(benchmark::State& state)
{
    Stitcher& stitcher = preparedStitcher();
    PanoramaProject& project = stitcher.project;
    setSeamSwitches(project, 0, 0, 0);
    // Gives the filter an assembled panorama to start from, once and untimed; the loop measures
    // the sharpening alone.
    assemblePanorama(stitcher);
    for (auto _ : state) {
        sharpenPanorama(stitcher);
        benchmark::DoNotOptimize(project.panorama.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SharpenPanorama)->Unit(benchmark::kMillisecond);

} // namespace
