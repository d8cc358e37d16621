// The alignment of a general 4000 x 3000 set on every core: three shots of a
// 188-degree equisolid lens rendered by synth, tilted and turned by hand,
// found from the start a set without camera data gets (an equidistant lens of
// the standard field of view, even headings). Four shots too. Counters: the
// residual, the smallest number of matches of an overlap and how far the
// field of view found is from the truth. Also the start geometry's circles
// and the light's fit on the same pictures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "common/thread_pool.h"
#include "engine/rig/rig_align.h"
#include "engine/rig/rig_photometry.h"
#include "engine/rig/rig_start.h"
#include "tools/synth/synth_rig.h"

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;
constexpr double kTrueFieldOfView = 188;

struct RenderedRig {
    RigGeometry truth;
    std::vector<PixelBuffer> pictures;
};

const RenderedRig& renderedRig(int32_t shots)
{
    static std::map<int32_t, std::unique_ptr<RenderedRig>> cache;
    auto& slot = cache[shots];
    if (!slot) {
        slot = std::make_unique<RenderedRig>();
        LensModel lens;
        lens.projection = LensProjection::equisolid;
        lens.fieldOfView = kTrueFieldOfView;
        slot->truth = evenSynthRig(lens, shots, kWidth, kHeight, 0.97 * kHeight);
        for (int32_t k = 0; k < shots; ++k) {
            ShotPose& pose = slot->truth.shots[size_t(k)].pose;
            pose.yaw += (k % 2 ? 2.5 : -1.5) * (k > 0);
            pose.pitch = k % 2 ? 1.0 : -0.5;
            pose.roll = k % 3 ? -1.0 : 0.7;
        }
        SynthQuality quality;
        quality.supersampling = 1;
        slot->pictures.resize(size_t(shots));
        for (int32_t k = 0; k < shots; ++k)
            renderRigPicture(SynthScene{}, slot->truth, k, 0, quality, slot->pictures[size_t(k)]);
    }
    return *slot;
}

void rigAlign(benchmark::State& state)
{
    const int32_t shots = static_cast<int32_t>(state.range(0));
    const RenderedRig& rig = renderedRig(shots);
    RigGeometry start = rig.truth;
    start.lens = LensModel{};
    start.lens.fieldOfView = 180.0 * 20 / 19;
    for (int32_t k = 0; k < shots; ++k)
        start.shots[size_t(k)].pose = {360.0 * k / shots, 0, 0};
    std::vector<const PixelBuffer*> pictures;
    for (const PixelBuffer& p : rig.pictures)
        pictures.push_back(&p);
    RigAlignResult result;
    std::string reason;
    for (auto _ : state)
        if (!alignRig(pictures, start, result, reason))
            state.SkipWithError(reason.c_str());
    int32_t fewest = 1 << 30;
    for (const RigOverlapMatches& o : result.overlaps)
        if (o.second == o.first + 1)
            fewest = std::min(fewest, o.matches);
    state.counters["threads"] = workerThreadCount();
    state.counters["residual_px"] = result.residualPixels;
    state.counters["fewest_matches"] = fewest;
    state.counters["fov_error_deg"] = std::fabs(result.geometry.lens.fieldOfView - kTrueFieldOfView);
    state.counters["features"] = result.method == RigAlignMethod::features;
}

// Wall time, and the CPU time of all threads: on a machine that other work
// keeps busy the second tells what the alignment itself costs.
BENCHMARK(rigAlign)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

// The start geometry before the search: each picture's image circle found
// and its rim measured to a fraction of a pixel.
void rigStart(benchmark::State& state)
{
    const RenderedRig& rig = renderedRig(static_cast<int32_t>(state.range(0)));
    std::vector<const PixelBuffer*> pictures;
    for (const PixelBuffer& p : rig.pictures)
        pictures.push_back(&p);
    RigGeometry start;
    std::string reason;
    for (auto _ : state)
        if (!startRigGeometry(pictures, {}, start, reason))
            state.SkipWithError(reason.c_str());
    state.counters["threads"] = workerThreadCount();
}

BENCHMARK(rigStart)->Arg(3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// What the light adds to the alignment: the overlaps sampled on the true
// geometry of the 4000 x 3000 pictures and the model fitted.
void rigPhotometry(benchmark::State& state)
{
    const RenderedRig& rig = renderedRig(static_cast<int32_t>(state.range(0)));
    std::vector<const PixelBuffer*> pictures;
    for (const PixelBuffer& p : rig.pictures)
        pictures.push_back(&p);
    PhotometricModel model;
    for (auto _ : state) {
        RigGeometry geometry = rig.truth;
        model = fitRigPhotometry(pictures, geometry);
    }
    state.counters["pairs"] = model.pairsUsed;
}

BENCHMARK(rigPhotometry)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
