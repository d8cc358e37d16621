// The general stitch of a 4000 x 3000 set into its 6000 x 3000 panorama on
// every core: three shots of a 190-degree equisolid lens, tilted a little,
// with their light and the lens's vignetting divided out; four shots too.

#include <benchmark/benchmark.h>

#include <string>

#include "common/thread_pool.h"
#include "engine/rig/rig_warp.h"

namespace {

// A bright textured disc the size of the circle on black.
PixelBuffer fisheyePicture(int32_t width, int32_t height, double radius)
{
    PixelBuffer picture;
    picture.allocate(width, height);
    uint32_t state = 12345;
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c) {
            state = state * 1664525u + 1013904223u;
            const double dx = c + 0.5 - width / 2.0, dy = r + 0.5 - height / 2.0;
            if (dx * dx + dy * dy <= radius * radius)
                picture.pixels[static_cast<size_t>(r) * width + c] = state >> 8;
        }
    return picture;
}

void rigStitch(benchmark::State& state)
{
    const int32_t shots = static_cast<int32_t>(state.range(0));
    constexpr int32_t kWidth = 4000, kHeight = 3000;
    RigGeometry geometry;
    geometry.lens.projection = LensProjection::equisolid;
    geometry.lens.fieldOfView = 190;
    geometry.lens.vignetteK1 = -0.2;
    const PixelBuffer picture = fisheyePicture(kWidth, kHeight, 1480);
    std::vector<const PixelBuffer*> pictures;
    for (int32_t k = 0; k < shots; ++k) {
        RigShot shot;
        shot.width = kWidth;
        shot.height = kHeight;
        shot.circle = {2000.3, 1500.2, 1480};
        shot.pose = {360.0 * k / shots + 1.5, 1.0, -0.7};
        shot.photometry.exposure = 1.1;
        geometry.shots.push_back(shot);
        pictures.push_back(&picture);
    }
    const int32_t n = rigPanoramaHeight(geometry);
    PixelBuffer panorama;
    panorama.allocate(2 * n, n);
    std::string reason;
    for (auto _ : state)
        if (!warpRig(pictures, geometry, RigWarpOptions{}, panorama, reason))
            state.SkipWithError(reason.c_str());
    state.counters["threads"] = workerThreadCount();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(panorama.width) * panorama.height);
}

BENCHMARK(rigStitch)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
