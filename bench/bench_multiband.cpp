// The multi-band blend and the photometric fit at full size: a blend of two
// 6000 x 3000 layers across a seam line, and the fit of a set of N = 3000
// from the pairs its overlaps give.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "common/pixel_buffer.h"
#include "engine/multiband_blend.h"
#include "engine/rig/rig_photometry.h"

namespace {

constexpr int32_t kWidth = 6000, kHeight = 3000;

struct Layers {
    std::vector<uint32_t> a, b;
};

// Both layers are built on the first call and shared by the blend and the seam benchmark, which
// ask for them before their timing loops.
const Layers& layersOnce()
{
    static const Layers layers = [] {
        Layers l;
        l.a.resize(size_t(kWidth) * kHeight);
        l.b.resize(l.a.size());
        // Must not be zero: the shifts and exclusive ors below would then yield zero for ever.
        uint32_t state = 12345;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                state ^= state << 13, state ^= state >> 17, state ^= state << 5;
                const int noise = static_cast<int>(state & 15);
                const size_t at = size_t(y) * kWidth + x;
                // The ramps wrap at 256, which puts hard edges into the picture: at x = 2880 with
                // noise 15 this layer holds 255, while the other gets 275 & 255 = 19. Layer b is
                // 20 higher in the first channel, has double noise in the second and equals this
                // one in the third.
                l.a[at] = packPixel((x / 12 + noise) & 255, (y / 12 + noise) & 255, (x + y) / 48 & 255);
                l.b[at] = packPixel((x / 12 + noise + 20) & 255, (y / 12 + 2 * noise) & 255, (x + y) / 48 & 255);
            }
        return l;
    }();
    return layers;
}

// The seam line anywhere in the middle half, six pyramid levels.
void BM_MultiBandBlendFullPanorama(benchmark::State& state)
{
    const Layers& l = layersOnce();
    SeamBlendInput input;
    input.width = kWidth;
    input.height = kHeight;
    input.a = l.a.data();
    input.b = l.b.data();
    input.firstSeamColumn = kWidth / 4;
    input.lastSeamColumn = 3 * kWidth / 4;
    input.levels = 6;
    std::vector<uint32_t> out(l.a.size());
    for (auto _ : state) {
        // The seam search is timed together with the blend; BM_SeamLineFullPanorama times the
        // search alone on the same input, so the difference is roughly the blend's share.
        multiBandBlend(input, seamOfLeastDifference(input), out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MultiBandBlendFullPanorama)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pairs that the overlaps of a three-shot set of N = 3000 give (about
// 30 000 places), from a known model with a few per cent of outliers.
std::vector<PhotometricPair> pairsOnce()
{
    static const std::vector<PhotometricPair> pairs = [] {
        std::vector<PhotometricPair> p;
        std::mt19937 random(3);
        std::uniform_real_distribution<double> uniform(0, 1);
        const double exposure[3] = {0.85, 1.0, 1.18};
        const Vignetting fallOff{-0.21, -0.14, 0};
        for (int i = 0; i < 30000; ++i) {
            PhotometricPair pair;
            // Pairs run 0-1, 1-2, 2-0 in turn, 10 000 of each, so the three shots form a closed
            // ring.
            pair.a.shot = i % 3;
            pair.b.shot = (i + 1) % 3;
            pair.a.radius = 0.3 + 0.66 * uniform(random);
            // The two radii run against each other: a place at 0.5 in one shot lies near 0.76 in
            // the other, give or take 0.1. The clamp keeps the result within 0.3 to 0.96, the
            // range of the first radius.
            pair.b.radius = std::min(0.96, std::max(0.3, 1.26 - pair.a.radius + 0.2 * (uniform(random) - 0.5)));
            for (size_t ch = 0; ch < 3; ++ch) {
                const double scene = 20 + 200 * uniform(random);
                pair.a.rgb[ch] = scene * exposure[pair.a.shot] * fallOff.at(pair.a.radius);
                // The 5 per cent chance is drawn per channel, so about 14 per cent of the pairs
                // have at least one wrong channel. A wrong value replaces only the scene
                // brightness; exposure and fall-off still apply to it.
                pair.b.rgb[ch] = (uniform(random) < 0.05 ? 30 + 200 * uniform(random) : scene) *
                                 exposure[pair.b.shot] * fallOff.at(pair.b.radius);
            }
            p.push_back(pair);
        }
        return p;
    }();
    return pairs;
}

void BM_PhotometricFit(benchmark::State& state)
{
    const std::vector<PhotometricPair>& pairs = pairsOnce();
    for (auto _ : state) {
        PhotometricModel model = fitPhotometry(pairs, 3);
        benchmark::DoNotOptimize(model.shots.data());
    }
}
BENCHMARK(BM_PhotometricFit)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
namespace {
// Keep this input equal to that of BM_MultiBandBlendFullPanorama, or the two times can no longer
// be compared.
void BM_SeamLineFullPanorama(benchmark::State& state)
{
    const Layers& l = layersOnce();
    SeamBlendInput input;
    input.width = kWidth;
    input.height = kHeight;
    input.a = l.a.data();
    input.b = l.b.data();
    input.firstSeamColumn = kWidth / 4;
    input.lastSeamColumn = 3 * kWidth / 4;
    input.levels = 6;
    for (auto _ : state) {
        auto seam = seamOfLeastDifference(input);
        benchmark::DoNotOptimize(seam.data());
    }
}
BENCHMARK(BM_SeamLineFullPanorama)->Unit(benchmark::kMillisecond)->UseRealTime();
}
