// Destination pixels per second of the resampler on one core, for the
// stitch projection over a whole part and for the load scale.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/panorama_project.h"
#include "engine/projection.h"
#include "engine/warp.h"
#include "engine/stitcher.h"

namespace {

PixelBuffer noisePicture(int n)
{
    PixelBuffer picture;
    picture.allocate(n, n);
    uint32_t state = 12345;
    // The shift drops the generator's low bits, which repeat after short periods, and leaves the
    // top byte of each pixel zero.
    for (uint32_t& p : picture.pixels) {
        state = state * 1664525u + 1013904223u;
        p = state >> 8;
    }
    return picture;
}

// Sets up a square part of side n in a panorama of width 2n, then warps the same noise picture in
// the given mode until the timing ends. Only the warp and the filling in of its job are timed.
void runWarp(benchmark::State& state, WarpMode mode, bool wideVectors = true)
{
    const int n = static_cast<int>(state.range(0));
    Stitcher stitcher;
    PanoramaProject& project = stitcher.project;
    // updateProjection receives nothing but the stitcher, so the sizes and the angle must be in
    // its project before that call.
    project.partWidth = n;
    project.panoramaWidth = 2 * n;
    project.angleSpan = 2 * 3.14159265358979323846;
    updateProjection(stitcher);
    stitcher.warpWideVectors = wideVectors;

    const PixelBuffer source = noisePicture(n);
    PixelBuffer destination;
    destination.allocate(n, n, kSpareRows);
    for (auto _ : state) {
        WarpJob job = wholeBufferJob(destination, source);
        job.mode = mode;
        job.scaleX = job.scaleY = loadScaleFor(0.967f);
        warpImage(stitcher, job);
        benchmark::DoNotOptimize(destination.pixels.data());
    }
    // Each iteration counts n * n destination pixels, 9 million for n = 3000; kIsRate divides the
    // total by the elapsed time, which is wall time because of UseRealTime below.
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(n) * n * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_WarpStitch(benchmark::State& state) { runWarp(state, kWarpStitch); }
void BM_WarpLoadScale(benchmark::State& state) { runWarp(state, kWarpLoadScale); }
// The 128-bit sampling that processors without 256-bit vectors run.
void BM_WarpStitchBaselineVectors(benchmark::State& state) { runWarp(state, kWarpStitch, false); }

} // namespace

BENCHMARK(BM_WarpStitch)->Arg(1536)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WarpLoadScale)->Arg(1536)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WarpStitchBaselineVectors)->Arg(1536)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
