/*
 * Paints a repeatable picture row by row from noise fields laid out beforehand. One Random feeds
 * the fields, then the boxes, then the grain, so the same size and seed give the same picture, and
 * an added or moved draw changes all that come after it. For each row the fields are summed into
 * row buffers; each pixel then takes sky or ground, any boxes over it, and grain last.
 */
#pragma once
// A synthetic picture with the statistics of a photograph, for the encoder's
// tests and benchmarks: a sky with soft clouds over textured ground, a few
// hard-edged objects and a little grain. Bottom row first, as PixelBuffer.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace natural_picture {

struct Random {
    uint64_t state;
    uint32_t next()
    {
        // A linear congruential step that wraps modulo 2^64. The upper 31 bits are returned
        // because the low bits of such a generator repeat after short periods.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    }
    // 24 bits fit a float exactly, so the largest result stays below 1.
    float unit() { return float(next() & 0xFFFFFF) / float(0x1000000); } // [0, 1)
};

// Sum of value-noise octaves from cells of `largest` pixels down to `smallest`,
// each weaker by `falloff`; roughly within -1 to 1.
struct Fractal {
    struct Octave {
        int cell, gridWidth;
        float amplitude;
        std::vector<float> grid;
    };
    std::vector<Octave> octaves;

    Fractal(int width, int height, int largest, int smallest, float falloff, Random& random)
    {
        float amplitude = 0.5f;
        // Cells halve each time: 64 down to 2 gives six octaves. smallest must be at least 1, or
        // the cell would reach 0 and be divided by.
        for (int cell = largest; cell >= smallest; cell /= 2, amplitude *= falloff) {
            // The 2 extra nodes cover the partial last cell and its right-hand neighbour: width
            // 100 with cell 64 needs nodes 0 to 2, and 100 / 64 + 2 is 3.
            Octave o{cell, width / cell + 2, amplitude, {}};
            o.grid.resize(size_t(o.gridWidth) * size_t(height / cell + 2));
            for (float& v : o.grid)
                v = 2 * random.unit() - 1;
            octaves.push_back(std::move(o));
        }
    }

    // Values of row y for x = 0 .. width - 1, added into row.
    void addRow(int y, std::vector<float>& row) const
    {
        for (const Octave& o : octaves) {
            const int gy = y / o.cell;
            float fy = float(y % o.cell) / float(o.cell);
            // Smoothstep has zero slope at both ends, so no creases show along the grid lines;
            // 0.25 becomes 0.15625.
            fy = fy * fy * (3 - 2 * fy);
            const float* g0 = o.grid.data() + size_t(gy) * size_t(o.gridWidth);
            const float* g1 = g0 + o.gridWidth;
            for (size_t x = 0; x < row.size(); ++x) {
                const int gx = int(x) / o.cell;
                float fx = float(int(x) % o.cell) / float(o.cell);
                fx = fx * fx * (3 - 2 * fx);
                const float top = g0[gx] + (g0[gx + 1] - g0[gx]) * fx;
                const float bottom = g1[gx] + (g1[gx + 1] - g1[gx]) * fx;
                row[x] += o.amplitude * (top + (bottom - top) * fy);
            }
        }
    }
};

inline uint8_t toByte(float v)
{
    return uint8_t(std::clamp(std::lround(v), 0l, 255l));
}

} // namespace natural_picture

inline std::vector<uint32_t> makeNaturalPicture(int width, int height, uint64_t seed = 1)
{
    using namespace natural_picture;
    Random random{seed};
    // Large features grow with the picture: 1024 x 512 gives scale 2, and a shorter side under 512
    // gives 1.
    const int scale = std::max(1, std::min(width, height) / 256);
    const Fractal texture(width, height, 64 * scale, 2, 0.95f, random);
    const Fractal clouds(width, height, 128 * scale, 4, 0.6f, random);
    const Fractal tint(width, height, 256 * scale, 32 * scale, 0.5f, random);
    const Fractal horizon(width, 1, 128 * scale, 8, 0.5f, random);

    struct Box {
        int x0, y0, x1, y1;
        float r, g, b;
    };
    std::vector<Box> boxes;
    for (int i = 0; i < 12; ++i) {
        const int w = 8 + int(random.next() % uint32_t(std::max(1, width / 6)));
        const int h = 8 + int(random.next() % uint32_t(std::max(1, height / 3)));
        const int x = int(random.next() % uint32_t(width));
        const int y = height / 3 + int(random.next() % uint32_t(std::max(1, height * 2 / 3)));
        // Braced initialisers are evaluated left to right, which fixes the order of the three
        // colour draws. Boxes may reach past the edges, as they are only tested pixel by pixel.
        boxes.push_back({x, y, x + w, y + h, 60 + 150 * random.unit(), 60 + 130 * random.unit(), 50 + 120 * random.unit()});
    }

    std::vector<float> sky(size_t(width), 0.f);
    horizon.addRow(0, sky);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    std::vector<float> fine(static_cast<size_t>(width)), soft(fine), hue(fine);
    for (int y = 0; y < height; ++y) {
        std::fill(fine.begin(), fine.end(), 0.f);
        std::fill(soft.begin(), soft.end(), 0.f);
        std::fill(hue.begin(), hue.end(), 0.f);
        texture.addRow(y, fine);
        clouds.addRow(y, soft);
        tint.addRow(y, hue);
        // y counts from the top, so y = 0 lands in the last stored row.
        uint32_t* out = pixels.data() + size_t(height - 1 - y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            // The horizon varies by column: at height 100 a noise value of 0.5 puts it at 48.
            const float line = height * (0.42f + 0.12f * sky[x]);
            float r, g, b;
            if (y < line) {
                const float t = y / line;
                // Noise below -0.0625 leaves clear sky, and from 0.5625 up the cloud is full.
                const float cloud = std::clamp(1.6f * soft[x] + 0.1f, 0.f, 1.f);
                r = 70 + 90 * t;
                g = 120 + 70 * t;
                b = 200 + 40 * t;
                r += (235 - r) * cloud;
                g += (235 - g) * cloud;
                b += (240 - b) * cloud;
            } else {
                const float mix = std::clamp(0.5f + hue[x], 0.f, 1.f);
                const float shade = 1 + 0.45f * fine[x];
                r = (60 + 70 * mix) * shade;
                g = (100 - 10 * mix) * shade;
                b = (40 + 20 * mix) * shade;
            }
            // There is no break, so later boxes cover earlier ones.
            for (const Box& box : boxes)
                if (x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1) {
                    const float light = 0.8f + 0.4f * float(x - box.x0) / float(box.x1 - box.x0) + 0.15f * fine[x];
                    r = box.r * light;
                    g = box.g * light;
                    b = box.b * light;
                }
            // One draw serves all three channels, so grain changes brightness by up to 1.5 and not
            // the hue.
            const float grain = 3 * (random.unit() - 0.5f);
            out[x] = uint32_t(toByte(r + grain)) << 16 | uint32_t(toByte(g + grain)) << 8 | toByte(b + grain);
        }
    }
    return pixels;
}
