/*
 * Renders fisheye pictures and the matching panorama by going backwards from each pixel: sample
 * positions become viewing directions, sceneRadiance gives the linear light there, and the sum is
 * averaged and encoded to sRGB bytes. The three renderers share that path and differ in how a
 * position becomes a direction. Work is split by rows, each with its own noise generator, so a
 * seed gives the same picture whatever the thread count. Rows are counted from the top while
 * rendering but stored bottom first.
 */
#include "tools/synth/synth_render.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/settings_record.h"
#include "common/thread_pool.h"
#include "tools/synth/synth_rig.h"

namespace {

// The picture size the stored default offsets are meant for.
constexpr double kReferenceWidth = 2048;
constexpr double kReferenceHeight = 1536;

double srgbToLinear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double linearToSrgb(double v)
{
    // Light above 1 clips here, before noise is added, so an overexposed pixel varies around 255
    // and not around some higher value.
    if (v <= 0)
        return 0;
    if (v >= 1)
        return 1;
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// Runs rowJob(row) for every row on the thread pool. Every row is written by
// one piece only, so the result does not depend on how many threads there are.
template <typename RowJob>
void forEachRow(int32_t rows, const RowJob& rowJob)
{
    parallelFor(rows, 1, [&](int64_t first, int64_t end) {
        for (int64_t row = first; row < end; ++row)
            rowJob(static_cast<int32_t>(row));
    });
}

// Gaussian noise that depends only on the seed, the picture and the row.
struct RowNoise {
    uint64_t state;
    RowNoise(uint32_t seed, int picture, int32_t row)
        : state((uint64_t(seed) << 32 | uint32_t(picture) << 24 | uint32_t(row)) * 0x9E3779B97F4A7C15ull)
    {
    }
    double uniform() // in (0, 1]
    {
        // The state advances by a fixed odd step and the lines below scramble a copy of it, so the
        // sequence follows entirely from the starting state.
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 53 bits plus 1 give 1 to 2^53, divided by 2^53. Zero cannot occur, which keeps
        // the logarithm in gaussian() finite.
        return (double(z >> 11) + 1) / 9007199254740992.0;
    }
    // Box-Muller transform: two uniform draws make one value of mean 0 and standard deviation 1.
    double gaussian() { return std::sqrt(-2 * std::log(uniform())) * std::cos(2 * kPi * uniform()); }
};

// Noise is added after the sRGB curve, in 8-bit levels, with a separate draw for each channel. A
// noise above 0 needs a non-null generator; with the default arguments the pixel is encoded
// without noise.
uint32_t encodePixel(LinearColour c, double noise = 0, RowNoise* random = nullptr)
{
    std::array<double, 3> channel = {c.r, c.g, c.b};
    std::array<int, 3> byte{};
    for (int i = 0; i < 3; ++i) {
        double v = 255 * linearToSrgb(channel[i]);
        if (noise > 0)
            v += noise * random->gaussian();
        byte[i] = static_cast<int>(std::clamp(std::nearbyint(v), 0.0, 255.0));
    }
    return packPixel(byte[0], byte[1], byte[2]);
}

} // namespace

bool synthSceneFromPicture(const PixelBuffer& picture, SynthScene& scene)
{
    // A refused picture leaves the scene as it was.
    if (picture.width < 2 || picture.height < 2)
        return false;
    scene.picture = picture;
    return true;
}

LinearColour sceneRadiance(const SynthScene& scene, Vec3 d)
{
    const PixelBuffer& p = scene.picture;
    if (p.pixels.empty())
        return interiorRadiance(d);
    // Built once, on first use. Initialisation of a local static is thread-safe, which matters
    // because the row jobs call this function concurrently.
    static const std::array<double, 256> linear = [] {
        std::array<double, 256> table{};
        for (int i = 0; i < 256; ++i)
            table[i] = srgbToLinear(i / 255.0);
        return table;
    }();
    // Bilinear between pixel centres, in linear light; columns wrap around,
    // rows stop at the poles.
    double heading = std::atan2(d.x, d.z);
    // atan2 gives -pi to pi, while the columns run from 0 to 2 pi.
    if (heading < 0)
        heading += 2 * kPi;
    // Rounding can leave d.y slightly above 1, for which acos would return NaN.
    const double colatitude = std::acos(std::clamp(d.y, -1.0, 1.0));
    // The half pixel moves from edges to centres. Heading 0 in a picture 360 wide gives x = -0.5,
    // which blends columns 359 and 0 equally.
    const double x = heading / (2 * kPi) * p.width - 0.5;
    const double y = std::clamp(colatitude / kPi * p.height - 0.5, 0.0, p.height - 1.0);
    const double fx = x - std::floor(x), fy = y - std::floor(y);
    // The width is added first because % keeps the sign of a negative column: -1 has to become the
    // last column.
    const int32_t x0 = (static_cast<int32_t>(std::floor(x)) + p.width) % p.width;
    const int32_t x1 = (x0 + 1) % p.width;
    const int32_t y0 = static_cast<int32_t>(y);
    const int32_t y1 = std::min(y0 + 1, p.height - 1);
    auto texel = [&](int32_t column, int32_t rowFromTop) {
        // at() counts from 1 with the bottom row first, so row 0 from the top is row p.height.
        const uint32_t v = p.at(column + 1, p.height - rowFromTop);
        return LinearColour{linear[pixelRed(v)], linear[pixelGreen(v)], linear[pixelBlue(v)]};
    };
    return mix(mix(texel(x0, y0), texel(x1, y0), fx), mix(texel(x0, y1), texel(x1, y1), fx), fy);
}

// The stored offsets are in pixels of the reference size and are scaled separately across and
// down, whereas the diameter is a fraction of the height. The field of view is derived from that
// diameter, so it has to be set after it.
SynthCamera defaultSynthCamera(int32_t width, int32_t height)
{
    const SettingsRecord defaults{};
    SynthCamera camera;
    camera.width = width;
    camera.height = height;
    // The frame of side N = height is cut at the stored offsets and the circle
    // sits in its middle.
    camera.centreX = (defaults.savedOffsetX + kReferenceHeight / 2) * width / kReferenceWidth;
    camera.centreY = (defaults.savedOffsetY + kReferenceHeight / 2) * height / kReferenceHeight;
    camera.diameter = defaults.savedFocus * height;
    camera.fieldOfView = loadStepFieldOfView(camera.diameter, height);
    return camera;
}

double loadStepFieldOfView(double diameter, int32_t height)
{
    // About 189.47 degrees for a circle smaller than the height, about 186.21 otherwise. A
    // diameter equal to the height takes the second case.
    return diameter < height ? 180.0 * 20 / 19 : 180.0 * 30 / 29;
}

void renderSynthPicture(const SynthScene& scene, const SynthCamera& camera, int k,
                        double exposure, const SynthQuality& quality, PixelBuffer& out)
{
    out.allocate(camera.width, camera.height);
    // k counts from 1 here and must be 1 to 3, as nothing checks it before the lookup.
    const double heading = kSynthHeadings[k - 1] * kPi / 180;
    const double sinH = std::sin(heading), cosH = std::cos(heading);
    const double radius = camera.diameter / 2;
    // Half the field of view in radians, spread over the radius. 180 degrees on a radius of 900
    // pixels makes 0.1 degree per pixel.
    const double radiansPerPixel = camera.fieldOfView * kPi / 360 / radius;
    const int32_t s = quality.supersampling;
    // Each EV doubles the light. Dividing by all s * s samples, including those outside the
    // circle, makes rim pixels fade in proportion to how much of them is covered.
    const double gain = std::pow(2.0, exposure) / (s * s);
    // A pixel whose centre is farther than this from the circle's centre has
    // no sample inside the circle.
    const double reach = radius + 0.7072;

    forEachRow(camera.height, [&](int32_t py) {
        RowNoise random(quality.seed, k, py);
        uint32_t* row = &out.at(1, camera.height - py);
        for (int32_t px = 0; px < camera.width; ++px) {
            // Skipped pixels get no noise and take no draws from the row's generator.
            if (std::hypot(px + 0.5 - camera.centreX, camera.centreY - py - 0.5) > reach)
                continue; // black, as allocated
            LinearColour sum;
            bool covered = false;
            for (int32_t sj = 0; sj < s; ++sj)
                for (int32_t si = 0; si < s; ++si) {
                    const double ox = px + (si + 0.5) / s - camera.centreX;
                    const double oy = camera.centreY - py - (sj + 0.5) / s; // upwards
                    const double r = std::hypot(ox, oy);
                    if (r > radius)
                        continue;
                    // Kept apart from the sum so that a covered pixel that sees pure black still
                    // gets its noise.
                    covered = true;
                    // Equidistant: the angle from the axis grows with the radius.
                    const double theta = r * radiansPerPixel;
                    // Scales the offset so that its length becomes sin(theta). At the exact centre
                    // the quotient would be 0 / 0, so its limit is used.
                    const double sideways = r > 0 ? std::sin(theta) / r : radiansPerPixel;
                    const double right = ox * sideways, up = oy * sideways, ahead = std::cos(theta);
                    // Turns the camera about the vertical axis. At heading 90 degrees ahead is +x
                    // and the picture's right is -z.
                    const Vec3 d{right * cosH + ahead * sinH, up, ahead * cosH - right * sinH};
                    sum = sum + sceneRadiance(scene, d);
                }
            if (covered)
                row[px] = encodePixel(sum * gain, quality.noise, &random);
        }
    });
}

void renderSynthTruth(const SynthScene& scene, int32_t height, const SynthQuality& quality,
                      PixelBuffer& out)
{
    const int32_t width = 2 * height;
    out.allocate(width, height);
    const int32_t s = quality.supersampling;
    // The width is twice the height, so 2 pi across and pi down give the same step; a height of
    // 1800 makes 0.1 degree.
    const double step = kPi / height; // radians per pixel, both ways
    forEachRow(height, [&](int32_t ry) {
        uint32_t* row = &out.at(1, height - ry);
        for (int32_t rx = 0; rx < width; ++rx) {
            LinearColour sum;
            for (int32_t sj = 0; sj < s; ++sj) {
                // Starts at the zenith and falls towards the nadir as ry grows.
                const double elevation = kPi / 2 - (ry + (sj + 0.5) / s) * step;
                for (int32_t si = 0; si < s; ++si)
                    sum = sum + sceneRadiance(scene, directionOf((rx + (si + 0.5) / s) * step, elevation));
            }
            // No exposure gain and no generator: the truth is a plain average of the samples.
            row[rx] = encodePixel(sum * (1.0 / (s * s)));
        }
    });
}

void renderRigPicture(const SynthScene& scene, const RigGeometry& geometry, int32_t k, double exposure,
                      const SynthQuality& quality, PixelBuffer& out)
{
    // k counts from 0 here, unlike in renderSynthPicture, and must be a valid index into the
    // shots.
    const RigShot& shot = geometry.shots[static_cast<size_t>(k)];
    out.allocate(shot.width, shot.height);
    const RigRotation toWorld = cameraToWorld(shot.pose);
    const double radius = shot.circle.radius;
    const int32_t s = quality.supersampling;
    const double gain = std::pow(2.0, exposure) / (s * s);
    // Slightly more than half a pixel's diagonal (0.70711), so the quick test below cannot drop a
    // pixel that has a sample inside the circle.
    const double reach = radius + 0.7072;

    forEachRow(shot.height, [&](int32_t py) {
        // Adding 1 seeds the noise with the same picture numbers, from 1, as renderSynthPicture
        // uses.
        RowNoise random(quality.seed, k + 1, py);
        uint32_t* row = &out.at(1, shot.height - py);
        for (int32_t px = 0; px < shot.width; ++px) {
            if (std::hypot(px + 0.5 - shot.circle.centreX, py + 0.5 - shot.circle.centreY) > reach)
                continue; // black, as allocated
            LinearColour sum;
            bool covered = false;
            for (int32_t sj = 0; sj < s; ++sj)
                for (int32_t si = 0; si < s; ++si) {
                    const double x = px + (si + 0.5) / s, y = py + (sj + 0.5) / s;
                    RigVector d;
                    // The rim test comes first, so positions outside the circle never reach the
                    // lens model. A position for which the model yields no ray is left out like
                    // one beyond the rim, and adds no light.
                    if (std::hypot(x - shot.circle.centreX, y - shot.circle.centreY) > radius ||
                        !pictureToWorld(geometry.lens, shot, toWorld, x, y, d))
                        continue;
                    covered = true;
                    sum = sum + sceneRadiance(scene, Vec3{d.x, d.y, d.z});
                }
            if (covered)
                row[px] = encodePixel(sum * gain, quality.noise, &random);
        }
    });
}
