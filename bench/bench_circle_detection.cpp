// Circle detection of a 4000 x 3000 fisheye set, on one core: from the three
// JPEG files (decoding included, as detectFisheyeCircle does it) and from
// pictures already in memory.

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include "acquisition/circle_detection.h"
#include "acquisition/fisheye_positioning.h"
#include "acquisition/frame_cutting.h"
#include "common/settings_record.h"

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;

// A noisy bright disc of diameter 2900 on black.
PixelBuffer drawPicture(unsigned seed)
{
    // The same seed gives the same sequence wherever this runs, so each seed stands for one fixed
    // picture and timings stay comparable.
    std::mt19937 random(seed);
    PixelBuffer picture;
    picture.allocate(kWidth, kHeight);
    // The centre is off the middle of the picture (2000, 1500). With this radius the disc spans
    // columns 560 to 3460 and rows 45 to 2945, so no edge cuts it.
    const double cx = 2010, cy = 1495, radius = 1450;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (dx * dx + dy * dy <= radius * radius) {
                // One draw serves all three channels: bits 0-5, 6-11 and 12-17 each add 0 to 63,
                // so the first value runs from 120 to 183. The shift binds tighter than the mask.
                const uint32_t noise = random();
                picture.pixels[size_t(y) * kWidth + x] =
                    packPixel(120 + (noise & 63), 110 + (noise >> 6 & 63), 100 + (noise >> 12 & 63));
            }
        }
    return picture;
}

// Owns the pictures and their JPEG copies on disk: the constructor draws, compresses and writes
// them, the destructor deletes the whole folder.
struct BenchSet {
    std::filesystem::path folder;
    std::array<std::string, 3> fisheyePaths;
    std::array<PixelBuffer, 3> pictures;
    BenchSet()
    {
        folder = std::filesystem::temp_directory_path() / "velmora-bench-detection";
        std::filesystem::create_directories(folder);
        tjhandle handle = tjInitCompress();
        for (int k = 0; k < 3; ++k) {
            pictures[k] = drawPicture(k + 1);
            // A null pointer with size 0 makes TurboJPEG allocate the output itself, hence the
            // tjFree in each round.
            unsigned char* jpeg = nullptr;
            unsigned long size = 0;
            // The bottom-up flag makes the last row in memory the top row of the JPEG; the pitch
            // is in bytes, four per pixel.
            tjCompress2(handle, reinterpret_cast<const unsigned char*>(pictures[k].data()), kWidth, kWidth * 4,
                        kHeight, TJPF_BGRX, &jpeg, &size, TJSAMP_420, 90, TJFLAG_BOTTOMUP);
            const std::string path = (folder / ("bench000" + std::to_string(k + 1) + ".jpg")).string();
            if (FILE* file = std::fopen(path.c_str(), "wb")) {
                std::fwrite(jpeg, 1, size, file);
                std::fclose(file);
            }
            fisheyePaths[k] = path;
            tjFree(jpeg);
        }
        tjDestroy(handle);
    }
    ~BenchSet()
    {
        // With an error code remove_all reports a failure instead of throwing, and an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

BenchSet& benchSet()
{
    // Built by whichever benchmark asks first and destroyed at program exit. Each benchmark asks
    // before its timing loop, so drawing, compressing and writing are not measured.
    static BenchSet set;
    return set;
}

void BM_DetectFisheyeCircleFromFiles(benchmark::State& state)
{
    const BenchSet& set = benchSet();
    const SettingsRecord settings;
    SetPictures setPictures;
    PixelBuffer currentPicture;
    FisheyePositioning positioning;
    for (auto _ : state) {
        detectFisheyeCircle(settings, set.fisheyePaths, setPictures, currentPicture, positioning);
        benchmark::DoNotOptimize(positioning.circleCentreX);
    }
    // Set after the loop, so the counters show the result of the last detection.
    state.counters["centreX"] = positioning.circleCentreX;
    state.counters["centreY"] = positioning.circleCentreY;
    state.counters["focus"] = positioning.detectedFocus;
}
BENCHMARK(BM_DetectFisheyeCircleFromFiles)->Unit(benchmark::kMillisecond);

void BM_FindFisheyeCircleInMemory(benchmark::State& state)
{
    const BenchSet& set = benchSet();
    for (auto _ : state)
        benchmark::DoNotOptimize(findFisheyeCircle(set.pictures[0], set.pictures[1], set.pictures[2], 2));
}
BENCHMARK(BM_FindFisheyeCircleInMemory)->Unit(benchmark::kMillisecond);

void BM_TurnQuarterLeft(benchmark::State& state)
{
    const BenchSet& set = benchSet();
    for (auto _ : state)
        benchmark::DoNotOptimize(turnQuarterLeft(set.pictures[0]).pixels.data());
}
BENCHMARK(BM_TurnQuarterLeft)->Unit(benchmark::kMillisecond);

} // namespace
