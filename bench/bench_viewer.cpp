// Frames per second of the [360] viewer's renderer on one core, for a
// 6000 x 3000 panorama, at the smallest usual and the largest image size and
// at several pitches (straight up and down included): once for a view that
// stands still (each frame finds the previous frame's panorama lines in the
// cache as far as they fit) and once for a view turning by a key step per
// frame, as while the user looks around. The still view at 640 x 480 is
// also measured at several yaws for each pitch: at the poles the yaw turns
// the image against the panorama's rows.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/panorama_project.h"
#include "views/viewer_render.h"

namespace {

constexpr int kPanoramaWidth = 6000;
constexpr int kPanoramaHeight = 3000;

const PixelBuffer& noisePanorama()
{
    static const PixelBuffer panorama = [] {
        PixelBuffer p;
        p.allocate(kPanoramaWidth, kPanoramaHeight, kSpareRows);
        uint32_t state = 12345;
        for (size_t i = 0; i < static_cast<size_t>(kPanoramaWidth) * kPanoramaHeight; ++i) {
            state = state * 1664525u + 1013904223u;
            p.pixels[i] = state >> 8;
        }
        return p;
    }();
    return panorama;
}

// A key step: 15 units of 0.05 degrees per frame.
constexpr float kTurnPerFrame = 0.75f;

// Arguments: image width, height, pitch and start yaw in degrees; turning:
// the yaw steps on every frame.
void renderFrames(benchmark::State& state, bool turning)
{
    const PixelBuffer& panorama = noisePanorama();
    ViewerTables tables;
    buildViewerTables(tables, panorama.width);
    ViewerImage image;
    setViewerImageSize(image, static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    allocateViewerImage(image);
    const auto pitch = static_cast<float>(state.range(2));
    auto yaw = static_cast<float>(state.range(3));
    ViewerRotation rotation = buildViewerRotation(yaw, pitch, 65.0f, image.width);
    // Warm up: the tables, the image and the lines of the first view.
    drawViewerPixels(rotation, image, tables, panorama);
    for (auto _ : state) {
        if (turning) {
            yaw = yaw + kTurnPerFrame > 180.0f ? yaw + kTurnPerFrame - 360.0f : yaw + kTurnPerFrame;
            rotation = buildViewerRotation(yaw, pitch, 65.0f, image.width);
        }
        drawViewerPixels(rotation, image, tables, panorama);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RenderViewer(benchmark::State& state)
{
    renderFrames(state, false);
}

void BM_RenderViewerTurning(benchmark::State& state)
{
    renderFrames(state, true);
}

} // namespace

BENCHMARK(BM_RenderViewer)
    ->ArgsProduct({{400}, {300}, {0, 45, -90, 90}, {-90}})
    ->ArgsProduct({{640}, {480}, {30, 60}, {-90}})
    ->ArgsProduct({{640}, {480}, {0, 45, -90, 90}, {-90, 0, 45, 180}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_RenderViewerTurning)
    ->ArgsProduct({{400}, {300}, {0, 45, -90, 90}, {-90}})
    ->ArgsProduct({{640}, {480}, {0, 45, -90, 90}, {-90}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
