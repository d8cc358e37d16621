#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/panorama_project.h"
#include "engine/projection.h"
#include "engine/ui_hooks.h"
#include "engine/warp.h"
#include "tests/fresh_state.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Deterministic pixels with all four bytes random.
std::vector<uint32_t> noise(size_t count, uint32_t seed)
{
    std::vector<uint32_t> pixels(count);
    uint32_t state = seed * 2654435761u + 1;
    for (uint32_t& p : pixels) {
        state = state * 1664525u + 1013904223u;
        p = state ^ (state >> 13);
    }
    return pixels;
}

PixelBuffer noiseBuffer(int width, int height, int spare, uint32_t seed)
{
    PixelBuffer buffer;
    buffer.allocate(width, height, spare);
    const std::vector<uint32_t> pixels = noise(buffer.pixels.size(), seed);
    buffer.pixels.assign(pixels.begin(), pixels.end());
    return buffer;
}

// The mappings written plainly, straight from the formulas.
SourceOffset referenceOffset(Stitcher& stitcher, double dx, double dy, const WarpJob& job)
{
    PanoramaProject& project = stitcher.project;
    double u = 0, v = 0;
    if (job.mode == kWarpStitch) {
        const double rpp = project.radiansPerPixel;
        const double lon = dx * rpp;
        const double col = static_cast<double>(1.570796f) - dy * rpp;
        const double s = std::sin(col), c = std::cos(col);
        const double a = std::sin(lon) * s;
        const double r = std::sqrt(c * c + a * a);
        const double theta = std::atan(r / (std::cos(lon) * s));
        const double k = theta / r;
        u = a * project.fisheyeScaleX * k;
        v = c * project.fisheyeScaleY * k;
    } else if (job.mode == kWarpRotation) {
        const double phi = job.rotationDegrees * static_cast<double>(0.01745329f);
        u = dx * std::cos(phi) - dy * std::sin(phi);
        v = dx * std::sin(phi) + dy * std::cos(phi);
    } else if (job.mode == kWarpLoadScale || job.mode == kWarpUniformScale) {
        u = dx * job.scaleX;
        v = dy * job.scaleY;
    }
    return {u, v};
}

// The warp written plainly, one pixel after the other. The buffers must hold
// every pixel the job can address.
void referenceWarp(Stitcher& stitcher, const WarpJob& job)
{
    float byteValue[256];
    for (int i = 0; i < 256; ++i)
        byteValue[i] = static_cast<float>(i);
    auto weights = [](float f, float w[4]) {
        w[0] = ((0.5f - 0.16666999f * f) * f - 0.33333001f) * f;
        w[1] = ((0.5f * f - 1.0f) * f - 0.5f) * f + 1.0f;
        w[2] = ((1.0f - f) * f * 0.5f + 1.0f) * f;
        w[3] = (f * f - 1.0f) * f * 0.16666999f;
    };
    const double cxd = job.destinationWidth / 2.0 - 0.5, cyd = job.destinationHeight / 2.0 - 0.5;
    const double cxs = job.sourceWidth / 2.0 - 0.5, cys = job.sourceHeight / 2.0 - 0.5;
    const int sourceStride = job.sourceRowBytes / 4, destinationStride = job.destinationRowBytes / 4;

    for (int y = 0; y < job.destinationHeight; ++y) {
        for (int x = 0; x < job.destinationWidth; ++x) {
            const auto [u, v] = referenceOffset(stitcher, x - cxd, y - cyd, job);
            const double px = cxs + u, py = cys + v;
            const double column = std::nearbyint(px), row = std::nearbyint(py);
            if (column < 1 || column > job.sourceWidth - 3 || row < 1 || row > job.sourceHeight - 3)
                continue;
            float wx[4], wy[4];
            weights(static_cast<float>(px - column), wx);
            weights(static_cast<float>(py - row), wy);
            uint32_t& target = job.destinationPixels[y * destinationStride + x];
            uint32_t result = target & 0xFF000000u;
            for (int channel = 0; channel < 3; ++channel) {
                float sum = 0;
                for (int j = 0; j < 4; ++j) {
                    float rowValue = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int c = static_cast<int>(column) - 1 + i, r = static_cast<int>(row) - 1 + j;
                        const uint32_t p = job.sourcePixels[r * sourceStride + c];
                        rowValue += wx[i] * byteValue[(p >> (8 * channel)) & 0xFF];
                    }
                    sum += wy[j] * rowValue;
                }
                const float rounded = std::nearbyint(sum);
                const uint32_t byte = rounded < 0 ? 0 : rounded > 255 ? 255 : static_cast<uint32_t>(rounded);
                result |= byte << (8 * channel);
            }
            target = result;
        }
    }
}

// Square part-sized job for both forms: the fast warp and the reference get
// the same source and equal copies of a noisy destination, and the mapping
// settings of `settings`.
void expectSameAsReference(Stitcher& stitcher, int n, uint32_t seed, const WarpJob& settings)
{
    const PixelBuffer source = noiseBuffer(n, n, 0, seed);
    PixelBuffer fast = noiseBuffer(n, n, kSpareRows, seed + 1);
    PixelBuffer reference = fast;
    auto job = [&](PixelBuffer& destination) {
        WarpJob j = wholeBufferJob(destination, source);
        j.mode = settings.mode;
        j.scaleX = settings.scaleX;
        j.scaleY = settings.scaleY;
        j.rotationDegrees = settings.rotationDegrees;
        return j;
    };
    WarpJob fastJob = job(fast);
    warpImage(stitcher, fastJob);
    referenceWarp(stitcher, job(reference));
    EXPECT_TRUE(fast.pixels == reference.pixels) << "mode " << static_cast<int>(settings.mode) << ", N = " << n;
}

struct ProgressCall {
    int width, height;
    bool operator==(const ProgressCall& other) const { return width == other.width && height == other.height; }
};

class WarpTest : public FreshStateTest {
protected:
    // Projection values for parts of side n.
    void setProjection(int n, double angleSpan, float horizontal, float vertical)
    {
        project.partWidth = n;
        project.panoramaWidth = 2 * n;
        project.angleSpan = angleSpan;
        project.horizontalDistance = horizontal;
        project.verticalDistance = vertical;
        updateProjection(stitcher);
    }
};

} // namespace

// Both vector widths of the sampler against the plain form, for odd sizes
// (with an exact centre pixel) and even ones.
TEST_F(WarpTest, FastWarpMatchesThePlainFormulaByteForByte)
{
    struct Projection { double angleSpan; float horizontal, vertical; };
    for (const bool wide : {true, false}) {
        stitcher.warpWideVectors = wide;
        for (const int n : {37, 64, 101}) {
            WarpJob job;
            job.mode = kWarpStitch;
            for (const Projection p : {Projection{2 * kPi, 1.0f, 1.0f}, Projection{2 * kPi, 0.9f, 1.1f},
                                       Projection{1.0, 1.02f, 0.97f}, Projection{4.0, 2.0f, 0.01f}}) {
                setProjection(n, p.angleSpan, p.horizontal, p.vertical);
                expectSameAsReference(stitcher, n, n * 7 + 1, job);
            }

            job.mode = kWarpRotation;
            for (const float degrees : {90.0f, 33.3f, -12.5f, 180.0f}) {
                job.rotationDegrees = degrees;
                expectSameAsReference(stitcher, n, n * 11 + 2, job);
            }

            job.mode = kWarpLoadScale;
            for (const float scale : {0.9025f, 1.16f, 0.5f}) {
                job.scaleX = job.scaleY = scale;
                expectSameAsReference(stitcher, n, n * 13 + 3, job);
            }
            job.scaleX = 0.9f;
            job.scaleY = 1.1f;
            expectSameAsReference(stitcher, n, n * 17 + 4, job);
        }
    }
}

// The stitch projection that the previews call point by point is the warp's.
TEST_F(WarpTest, MapStitchIsThePlainFormula)
{
    setProjection(101, 2 * kPi, 0.95f, 1.03f);
    for (const double dx : {-50.0, -17.5, 0.0, 0.5, 33.0, 50.0}) {
        for (const double dy : {-50.0, -0.5, 0.0, 12.0, 49.5}) {
            const SourceOffset fast = mapStitch(stitcher, dx, dy), plain = referenceOffset(stitcher, dx, dy, WarpJob{});
            EXPECT_EQ(fast.u, plain.u) << dx << ", " << dy;
            EXPECT_EQ(fast.v, plain.v) << dx << ", " << dy;
        }
    }
}

// The nadir strip's job: destination rows longer than the buffer's row (each
// row's overrun is overwritten by the next) and source rows four pixels
// longer than the picture's, read through the end of a buffer that is not
// padded. Both buffers end exactly where the job's rows say; the warp must
// stay inside them and match the reference run on padded copies.
TEST_F(WarpTest, ScaleWarpWithRowOverrunStaysInsideItsBuffers)
{
    const int pictureWidth = 157, pictureHeight = 12, panoramaWidth = 120;
    const float scale = static_cast<float>(pictureWidth) / panoramaWidth;
    const int stripRows = roundHalfEven(pictureHeight / scale);
    const std::vector<uint32_t> picture = noise(static_cast<size_t>(pictureWidth) * pictureHeight, 5);
    std::vector<uint32_t> strip = noise(static_cast<size_t>(panoramaWidth) * stripRows, 6);

    std::vector<uint32_t> paddedPicture = picture;
    paddedPicture.resize(picture.size() + 8, 0u);
    std::vector<uint32_t> paddedStrip = strip;
    paddedStrip.resize(strip.size() + 8, 0u);

    auto job = [&](uint32_t* destination, size_t destinationCapacity, const uint32_t* source, size_t sourceCapacity) {
        WarpJob j;
        j.destinationWidth = panoramaWidth + 4;
        j.destinationHeight = stripRows;
        j.destinationRowBytes = 4 * panoramaWidth;
        j.destinationPixels = destination;
        j.destinationCapacity = destinationCapacity;
        j.sourceWidth = pictureWidth + 4;
        j.sourceHeight = pictureHeight;
        j.sourceRowBytes = 4 * pictureWidth;
        j.sourcePixels = source;
        j.sourceCapacity = sourceCapacity;
        j.mode = kWarpUniformScale;
        j.scaleX = j.scaleY = scale;
        return j;
    };
    WarpJob fastJob = job(strip.data(), strip.size(), picture.data(), picture.size());
    warpImage(stitcher, fastJob);
    referenceWarp(stitcher, job(paddedStrip.data(), paddedStrip.size(), paddedPicture.data(), paddedPicture.size()));
    paddedStrip.resize(strip.size());
    EXPECT_TRUE(strip == paddedStrip);
}

TEST_F(WarpTest, ScaleOneReturnsTheSourceInsideTheStencilBounds)
{
    const int width = 23, height = 17;
    const PixelBuffer source = noiseBuffer(width, height, 0, 21);
    for (const WarpMode mode : {kWarpLoadScale, kWarpUniformScale}) {
        PixelBuffer destination = noiseBuffer(width, height, 0, 22);
        const PixelBuffer before = destination;
        WarpJob job = wholeBufferJob(destination, source);
        job.mode = mode;
        warpImage(stitcher, job);
        EXPECT_EQ(job.destinationWidth, width - 1);
        EXPECT_EQ(job.destinationHeight, height - 1);
        for (int r = 1; r <= height; ++r) {
            for (int c = 1; c <= width; ++c) {
                // Element (x, y) = pixel (x + 1, y + 1); the stencil fits for 1 <= x, y <= size - 3.
                const bool inside = c >= 2 && c <= width - 2 && r >= 2 && r <= height - 2;
                const uint32_t expected =
                    inside ? (source.at(c, r) & 0x00FFFFFFu) | (before.at(c, r) & 0xFF000000u) : before.at(c, r);
                ASSERT_EQ(destination.at(c, r), expected) << "mode " << static_cast<int>(mode) << " at "<< c << ", " << r;
            }
        }
    }
}

// A source under 4 x 4 pixels has no stencil inside it; a mode without a
// mapping has nothing to sample.
TEST_F(WarpTest, WarpsThatCannotSampleWriteNothing)
{
    struct Case { int mode, width, height; };
    setProjection(16, 2 * kPi, 1.0f, 1.0f);
    for (const Case k : {Case{0, 3, 3}, Case{4, 3, 16}, Case{4, 16, 3}, Case{0, 0, 0}, Case{3, 16, 16}}) {
        const PixelBuffer source = noiseBuffer(k.width, k.height, 0, 31);
        PixelBuffer destination = noiseBuffer(16, 16, 0, 32);
        const PixelBuffer before = destination;
        WarpJob job = wholeBufferJob(destination, source);
        job.mode = static_cast<WarpMode>(k.mode);
        warpImage(stitcher, job);
        EXPECT_TRUE(destination.pixels == before.pixels) << k.width << " x " << k.height << ", mode " << k.mode;
    }
}

// Source with blue = column and green = row (from 0): the cubic kernel
// reproduces a linear ramp, so each written pixel shows where it sampled.
TEST_F(WarpTest, StitchSamplesAlongTheLensAxisAndNinetyDegreesOff)
{
    const int n = 101, centre = 50;
    setProjection(n, 2 * kPi, 1.0f, 1.0f);
    PixelBuffer source;
    source.allocate(n, n);
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= n; ++c)
            source.at(c, r) = packPixel(7, r - 1, c - 1);
    PixelBuffer part;
    part.allocate(n, n, kSpareRows);
    WarpJob job = wholeBufferJob(part, source);
    warpImage(stitcher, job);

    // The centre column samples the fisheye's centre column on every row it reaches.
    int written = 0;
    for (int r = 1; r <= n; ++r) {
        const uint32_t p = part.at(centre + 1, r);
        if (p == 0)
            continue;
        ++written;
        EXPECT_EQ(pixelBlue(p), centre) << "row " << r;
    }
    EXPECT_GT(written, n - 10);
    // The exact centre of the odd part samples the fisheye centre.
    EXPECT_EQ(part.at(centre + 1, centre + 1), packPixel(7, centre, centre));

    // The part's edge columns look 90 degrees off axis: N / 2 from the centre.
    const double edge = n / 2.0 - 0.5;
    for (const double dx : {-edge, edge}) {
        const SourceOffset o = mapStitch(stitcher, dx, 0.0);
        EXPECT_NEAR(o.u, dx, 0.01);
        EXPECT_NEAR(o.v, 0.0, 0.01);
    }
    // On the horizon the stencil reaches the outermost columns the bounds allow,
    // and the edge columns themselves sample outside and keep their value.
    EXPECT_NEAR(pixelBlue(part.at(2, centre + 1)), 1, 1);
    EXPECT_NEAR(pixelBlue(part.at(n - 2, centre + 1)), n - 3, 1);
    EXPECT_EQ(part.at(1, centre + 1), 0u);
    EXPECT_EQ(part.at(n, centre + 1), 0u);
}

// 90 degrees samples the source at the offset turned counter-clockwise;
// the project's part rotations play no part.
TEST_F(WarpTest, RotationTurnsByTheJobsAngle)
{
    struct Case { float degrees; int quarterTurns; };
    const int n = 37, c = 18;
    const PixelBuffer source = noiseBuffer(n, n, 0, 41);
    project.partRotation = {45.0f, 45.0f, 45.0f};
    for (const Case k : {Case{90.0f, 1}, Case{0.0f, 0}, Case{-90.0f, -1}}) {
        PixelBuffer destination = noiseBuffer(n, n, kSpareRows, 42);
        const PixelBuffer before = destination;
        WarpJob job = wholeBufferJob(destination, source);
        job.mode = kWarpRotation;
        job.rotationDegrees = k.degrees;
        warpImage(stitcher, job);
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const int dx = x - c, dy = y - c;
                const int sx = c + (k.quarterTurns == 0 ? dx : -k.quarterTurns * dy);
                const int sy = c + (k.quarterTurns == 0 ? dy : k.quarterTurns * dx);
                const bool inside = sx >= 1 && sx <= n - 3 && sy >= 1 && sy <= n - 3;
                const uint32_t old = before.at(x + 1, y + 1);
                const uint32_t expected =
                    inside ? (source.at(sx + 1, sy + 1) & 0x00FFFFFFu) | (old & 0xFF000000u) : old;
                ASSERT_EQ(destination.at(x + 1, y + 1), expected)
                    << k.degrees << " degrees at " << x << ", " << y;
            }
        }
    }
}

// The row counter runs on across warps; every 64th row reports the rows done
// (row y of rows 0 to height - 1) and lets messages through; the end reports
// none done.
TEST_F(WarpTest, ProgressEveryNthRowAndBackToNone)
{
    struct Case { int startCount, rows; std::vector<std::string> progress; int endCount; };
    std::vector<std::string> calls;
    uiHooks.progressChanged = [&](int64_t done, int64_t total) {
        calls.push_back("progress " + std::to_string(done) + " of " + std::to_string(total));
    };
    uiHooks.processPendingMessages = [&] { calls.push_back("messages"); };
    const PixelBuffer source = noiseBuffer(8, 8, 0, 51);
    for (const Case& k : {Case{0, 130, {"63 of 129", "127 of 129"}, 2}, Case{0, 64, {"63 of 63"}, 0},
                         Case{10, 64, {"53 of 63"}, 10}, Case{0, 10, {}, 10}, Case{63, 1, {"1 of 1"}, 0}}) {
        project.warpProgressRows = k.startCount;
        calls.clear();
        PixelBuffer destination;
        destination.allocate(8, k.rows);
        WarpJob job = wholeBufferJob(destination, source);
        job.mode = kWarpLoadScale;
        warpImage(stitcher, job);
        std::vector<std::string> expected;
        for (const std::string& progress : k.progress) {
            expected.push_back("progress " + progress);
            expected.push_back("messages");
        }
        expected.push_back("progress 0 of 1");
        EXPECT_EQ(calls, expected) << k.rows << " rows from " << k.startCount;
        EXPECT_EQ(project.warpProgressRows, k.endCount);
    }
}

TEST(LoadScale, ShrinksTheImageCircleSlightlyBelowThePart)
{
    EXPECT_NEAR(loadScaleFor(0.95f), 0.9025f, 1e-6);
    EXPECT_NEAR(loadScaleFor(1.2f), 1.16f, 1e-6);
    EXPECT_NEAR(loadScaleFor(1.0f), 1.0f - 1.0f / 30, 1e-6);
    EXPECT_NEAR(loadScaleFor(0.967f), 0.967f * 19 / 20, 1e-6);
}
