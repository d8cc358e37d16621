#include "engine/brightness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "common/thread_pool.h"
#include "engine/assembly.h"
#include "engine/panorama_project.h"
#include "engine/pixel_offsets.h"
#include "engine/ui_hooks.h"
#include "engine/stitcher.h"

namespace {

constexpr float kNormaliseTarget = 0.37f; // of the sum of the three means

size_t partArea(const PanoramaProject& project)
{
    return static_cast<size_t>(project.partWidth) * static_cast<size_t>(project.partWidth);
}

// 128 - level on all four bytes (+1 at the neutral level 127).
PixelOffsets brightnessOffsets(const PanoramaProject& project, int part)
{
    const int d = 128 - project.partBrightness[part];
    return makePixelOffsets(d, d, d, d);
}

using ChannelValues = std::array<double, 3>; // blue, green, red

// Mean of blue, green and red over rows N - 200 .. N and columns 200 .. N - 200.
// The sums are exact integers: a float sum stops counting single steps long
// before the window of a full-size part is summed.
ChannelValues windowMeans(const PanoramaProject& project, const PixelBuffer& part, int64_t& count)
{
    const int64_t n = project.partWidth;
    const int64_t firstRow = std::max<int64_t>(1, n - 200);
    const int64_t firstColumn = 200;
    const int64_t lastColumn = n - 200;
    ChannelValues means{0, 0, 0};
    count = 0;
    if (lastColumn < firstColumn)
        return means;
    std::array<uint64_t, 3> sums{0, 0, 0};
    for (int64_t r = firstRow; r <= n; ++r) {
        const uint32_t* row = part.data() + (r - 1) * n;
        for (int64_t c = firstColumn; c <= lastColumn; ++c) {
            const uint32_t p = row[c - 1];
            sums[0] += p & 0xFF;
            sums[1] += (p >> 8) & 0xFF;
            sums[2] += (p >> 16) & 0xFF;
        }
    }
    count = (n - firstRow + 1) * (lastColumn - firstColumn + 1);
    const double reciprocal = 1.0 / static_cast<double>(count);
    for (int ch = 0; ch < 3; ++ch)
        means[ch] = static_cast<double>(sums[ch]) * reciprocal;
    return means;
}

// byte * gain, 255 above 255, else rounded halves to even; as a table of the
// shifted channel values.
std::array<uint32_t, 256> gainTable(double gain, int shift)
{
    std::array<uint32_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        const double scaled = v * gain;
        const uint32_t byte = scaled > 255 ? 255u : static_cast<uint32_t>(roundHalfEven(scaled));
        table[v] = byte << shift;
    }
    return table;
}

// Pixels per piece of the whole-part loops on the worker threads.
constexpr int64_t kPixelsPerPiece = int64_t(1) << 16;

// dst = src with the offsets over a part's N x N area.
void offsetPart(const PanoramaProject& project, uint32_t* dst, const uint32_t* src, PixelOffsets offsets)
{
    parallelFor(static_cast<int64_t>(partArea(project)), kPixelsPerPiece, [&](int64_t begin, int64_t end) {
        addPixelOffsets(dst + begin, src + begin, static_cast<size_t>(end - begin), offsets);
    });
}

void scaleChannels(const PanoramaProject& project, PixelBuffer& part, const ChannelValues& gains)
{
    const auto blue = gainTable(gains[0], 0);
    const auto green = gainTable(gains[1], 8);
    const auto red = gainTable(gains[2], 16);
    uint32_t* p = part.data();
    parallelFor(static_cast<int64_t>(partArea(project)), kPixelsPerPiece, [&](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; ++i) {
            const uint32_t v = p[i];
            p[i] = (v & 0xFF000000u) | blue[v & 0xFF] | green[(v >> 8) & 0xFF] | red[(v >> 16) & 0xFF];
        }
    });
}

} // namespace

void reportBrightnessLevels(Stitcher& stitcher)
{
    callHook(stitcher.uiHooks.brightnessLevelsChanged, stitcher.project.partBrightness);
}

void applyPartBrightness(Stitcher& stitcher, int k)
{
    PanoramaProject& project = stitcher.project;
    if (k < 1 || k > 3)
        return;
    reportBrightnessLevels(stitcher);
    const int part = k - 1;
    offsetPart(project, project.partImage[part].data(), project.partSource[part].data(), brightnessOffsets(project, part));
    assemblePanorama(stitcher);
}

void fixBrightness(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    for (int part = 0; part < 3; ++part) {
        uint32_t* source = project.partSource[part].data();
        offsetPart(project, source, source, brightnessOffsets(project, part));
    }
    assemblePanorama(stitcher);
}

void normaliseBrightness(Stitcher& stitcher, int fix)
{
    PanoramaProject& project = stitcher.project;
    auto& parts = fix == 1 ? project.partSource : project.partImage;

    std::array<ChannelValues, 3> means{};
    int64_t count = 0;
    for (int part = 0; part < 3; ++part)
        means[part] = windowMeans(project, parts[part], count);

    // An empty window (parts narrower than 400 pixels) or a channel that is
    // black throughout the window leaves that gain at 1.
    std::array<ChannelValues, 3> gains{};
    for (int ch = 0; ch < 3; ++ch) {
        const double target = kNormaliseTarget * (means[0][ch] + means[1][ch] + means[2][ch]);
        for (int part = 0; part < 3; ++part)
            gains[part][ch] = count > 0 && means[part][ch] > 0 ? target / means[part][ch] : 1.0;
    }

    for (int part = 0; part < 3; ++part)
        scaleChannels(project, parts[part], gains[part]);
    if (fix == 1)
        for (int part = 0; part < 3; ++part)
            copyPixelBuffer(project.partImage[part], project.partSource[part]);
    assemblePanorama(stitcher);
}
