// The built-in scene: a furnished room seen from a point 1.5 m above its
// floor. Tiled floor with a rug, a plastered wall with two windows onto a
// street, a papered wall with paintings and a sofa, a wall with a door and a
// clock, a brick wall with a bookcase, a beamed ceiling with a pendant lamp.
// Every surface carries texture at several scales and sharp edges, so that a
// misaligned stitch or a visible seam shows.
//
// Lengths are metres, the camera is at the origin; see synth_math.h for the
// axes. Wall coordinates (u, v): u runs along the wall, growing with the
// heading as seen from inside, v is the height above the floor.

#include <algorithm>
#include <cmath>

#include "tools/synth/synth_render.h"

namespace {

constexpr double kFloor = -1.5, kCeiling = 1.2;
constexpr double kLeft = -2.6, kRight = 3.3, kBack = -3.2, kFront = 2.8;
constexpr double kRoomHeight = kCeiling - kFloor;

// ---- noise -----------------------------------------------------------------

uint32_t hashInts(int32_t a, int32_t b, int32_t c)
{
    // The casts to unsigned make negative cell numbers and the overflowing products well defined
    // (arithmetic modulo 2^32). The result depends on nothing but the three numbers, so
    // neighbouring rays agree about a tile, brick or book without any stored table.
    uint32_t h = uint32_t(a) * 0x8DA6B343u ^ uint32_t(b) * 0xD8163841u ^ uint32_t(c) * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Dividing by 2^32 gives a range of 0 up to but not including 1. The third number serves as a
// seed, so that one cell can yield several unrelated values.
double hash01(int32_t a, int32_t b, int32_t c = 0) { return hashInts(a, b, c) / 4294967296.0; }

// Position within a period, 0 to period, for negative x too.
double wrap(double x, double period) { return x - period * std::floor(x / period); }

// The slope is zero at t = 0 and t = 1, so noise cells meet without a visible crease. For example
// 0.25 becomes 0.15625.
double smooth(double t) { return t * t * (3 - 2 * t); }

// Blends hashed values at the four corners of the lattice cell around (x, y). Adjacent cells hash
// the same shared corners, which keeps the noise continuous; the result stays within 0 to 1.
double valueNoise(double x, double y, int32_t seed)
{
    // Floor, not truncation, is what keeps negative coordinates right: -0.3 belongs to cell -1 at
    // fraction 0.7. A plain cast would put it in cell 0 with a negative fraction.
    const double fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
    const double c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Sum of octaves, 0 to 1.
double fbm(double x, double y, int octaves, int32_t seed)
{
    // At least one octave is required, as total would otherwise be zero in the final division.
    // Octave i uses seed + i, so calls whose seed ranges overlap share noise layers: seed 11 with
    // three octaves uses 11, 12 and 13.
    double sum = 0, amplitude = 0.5, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * valueNoise(x, y, seed + i);
        total += amplitude;
        // The factor is slightly off 2 and the offsets are fractional, so that the lattices of
        // successive octaves don't line up and show as a grid.
        x = x * 2.03 + 17.1;
        y = y * 2.03 + 5.3;
        amplitude *= 0.5;
    }
    // Dividing by the summed amplitudes (0.875 for three octaves) keeps the range at 0 to 1
    // whatever the octave count, which the thresholds in the materials depend on.
    return sum / total;
}

LinearColour grey(double v) { return {v, v, v}; }

// 1 inside [a, b], else 0.
double band(double x, double a, double b) { return x >= a && x <= b ? 1 : 0; }

bool inside(double u, double v, double u0, double u1, double v0, double v1)
{
    // The borders count as inside, so where two areas touch, the one tested first wins.
    return u >= u0 && u <= u1 && v >= v0 && v <= v1;
}

// Distance to the nearest edge of a rectangle from a point inside it.
double edgeDistance(double u, double v, double u0, double u1, double v0, double v1)
{
    // The result turns negative outside the rectangle, so callers test inside() first; otherwise a
    // "less than frame width" test would also accept points beyond the frame.
    return std::min(std::min(u - u0, u1 - u), std::min(v - v0, v1 - v));
}

// ---- materials -------------------------------------------------------------

// What a ray sees at a surface: the light it reflects and any light it sends.
struct Surface {
    // An albedo of exactly zero marks a pure light source: interiorRadiance then returns the
    // emission and skips the lighting. A dark material therefore needs a small non-zero albedo.
    LinearColour albedo;
    LinearColour emission;
};

LinearColour woodGrain(double along, double across, LinearColour base, int32_t seed)
{
    // The noise is stretched along the grain by using a much lower frequency there (0.8 against
    // 9). It shifts the phase of the sine below by up to 14 radians, bending the regular stripes,
    // about 7 cm apart, into irregular rings.
    const double rings = fbm(along * 0.8, across * 9, 3, seed);
    const double grain = 0.5 + 0.5 * std::sin(across * 90 + rings * 14);
    const double fine = fbm(along * 6, across * 60, 2, seed + 7);
    // The factor runs from 0.78 to 1.08, so the base colour is close to the brightest wood rather
    // than the average.
    return base * (0.78 + 0.14 * grain + 0.16 * fine);
}

LinearColour plaster(double u, double v, LinearColour base, int32_t seed)
{
    // Two scales are multiplied: broad blotches about 30 cm across and a fine roughness of about 3
    // cm. Together they stay between roughly 0.89 and 1.02 of the base.
    return base * (0.92 + 0.08 * fbm(u * 3, v * 3, 3, seed)) * (0.97 + 0.05 * fbm(u * 35, v * 35, 2, seed + 9));
}

// Painted wooden frame with a bevel: lighter on its upper and left sides.
LinearColour bevelFrame(double u, double v, double u0, double u1, double v0, double v1, LinearColour paint)
{
    // The nearer pair of edges decides the side, so the shades change where du equals dv. That is
    // the diagonal from each corner, which looks like a mitred joint.
    const double du = std::min(u - u0, u1 - u), dv = std::min(v - v0, v1 - v);
    double shade = 1;
    if (du < dv)
        shade = u - u0 < u1 - u ? 1.06 : 0.86;
    else
        shade = v - v0 < v1 - v ? 0.84 : 1.08;
    return paint * shade;
}

// The street outside the front windows: a row of houses behind trees, sky.
LinearColour outdoor(Vec3 d)
{
    // Colours are linear light and may exceed 1, here for the bright sky near the horizon.
    const LinearColour zenith{0.38, 0.56, 1.05}, horizon{1.05, 1.1, 1.18};
    const double facadeZ = kFront + 14;
    // The facade is a flat plane 16.8 m ahead. The limit on d.z keeps the distance t at or below
    // 336 and avoids dividing by zero; flatter or backward directions fall through to the sky.
    if (d.z > 0.05) {
        const double t = facadeZ / d.z;
        const double x = d.x * t, y = d.y * t;
        // Trees in front of the houses.
        const double treeTop = -1.2 + 3.0 * fbm(x * 0.35, 3.1, 4, 41) + 0.4 * std::sin(x * 0.9);
        // Tests run from near to far: trees, houses, then sky. The tree line depends on x alone,
        // so everything below that height is foliage and the silhouette has no holes.
        if (y < treeTop) {
            const double leaves = fbm(x * 3.2, y * 3.2, 4, 43);
            const double dark = fbm(x * 0.7, y * 0.7, 2, 47);
            return LinearColour{0.10, 0.19, 0.06} * (0.45 + 1.4 * leaves * (0.6 + 0.8 * dark));
        }
        // Houses are 7.3 m wide, and the index seeds their roof height and tint. At x = 0, 40 /
        // 7.3 gives house 5 and hx = 3.5, measured from that house's left end.
        const int32_t house = static_cast<int32_t>(std::floor((x + 40) / 7.3));
        const double roof = 2.2 + 2.8 * hash01(house, 3);
        if (y < roof) {
            const double hx = x + 40 - house * 7.3;
            const LinearColour stucco = LinearColour{0.85, 0.75, 0.6} * (0.7 + 0.35 * hash01(house, 5)) *
                               LinearColour{1, 0.95 + 0.1 * hash01(house, 6), 0.9 + 0.15 * hash01(house, 7)};
            if (hx < 0.12)
                return grey(0.35); // the gap between two houses
            // Repeats the windows every 1.45 m across and every 2.9 m up. With hx = 3.5, wx is
            // 0.6, which falls in a window column (0.35 to 1.1).
            const double wx = wrap(hx, 1.45), wy = wrap(y, 2.9);
            if (wx > 0.35 && wx < 1.1 && wy > 0.9 && wy < 2.3) {
                // A 5 cm border on all four sides and a 5 cm bar in the middle, 0.725 being
                // halfway between 0.35 and 1.1.
                if (wx < 0.4 || wx > 1.05 || wy < 0.95 || wy > 2.25 || std::fabs(wx - 0.725) < 0.025)
                    return grey(0.95); // window frames
                return LinearColour{0.16, 0.2, 0.28} * (0.8 + 0.5 * (wy - 0.9)); // glass mirroring the sky
            }
            if (roof - y < 0.35)
                return LinearColour{0.42, 0.22, 0.16} * (0.8 + 0.3 * fbm(x * 5, y * 5, 2, 49)); // eaves
            return stucco * (0.85 + 0.2 * fbm(x * 2, y * 2, 3, 51));
        }
    }
    // Downward directions are clamped to the horizon colour, which also keeps the square root
    // valid. The root puts most of the colour change low in the sky: at up = 0.25 the mix is
    // already halfway.
    const double up = std::max(d.y, 0.0);
    LinearColour sky = mix(horizon, zenith, std::sqrt(up));
    if (d.y > 0.02) {
        // Dividing by d.y projects the ray onto a flat cloud layer, so clouds shrink towards the
        // horizon. The test on d.y above bounds the coordinates, which would otherwise grow
        // without limit.
        const double cloud = fbm(d.x / d.y * 1.6, d.z / d.y * 1.6, 5, 53);
        // Noise below 0.52 leaves clear sky, and above about 0.81 the cloud is opaque. At 0.66 the
        // amount is 0.49.
        const double amount = std::clamp((cloud - 0.52) * 3.5, 0.0, 1.0);
        sky = mix(sky, grey(1.35 - 0.35 * cloud), amount);
    }
    return sky;
}

// The two windows of the front wall, in its (u, v) coordinates.
struct Window {
    double u0, u1, v0, v1;
};
// The limits include the frame, and v is measured from the floor, not from the camera. The list is
// shared by the wall's drawing and by the lighting, so moving a window moves its daylight and sun
// patch too.
constexpr Window kWindows[2] = {{-1.95, -0.55, 0.95, 2.35}, {0.55, 1.95, 0.95, 2.35}};
constexpr double kWindowFrame = 0.07;
// Half the width of a bar: it is compared with the distance from the bar's centre line, giving
// bars 4.4 cm wide.
constexpr double kMullion = 0.022;

// Whether (u, v) on the front wall is glass (not frame, mullion or wall).
bool glassAt(double u, double v)
{
    // Used both for what the camera sees and for where sunlight enters, so the sun patch carries
    // the shadows of the same bars.
    for (const Window& w : kWindows) {
        if (!inside(u, v, w.u0 + kWindowFrame, w.u1 - kWindowFrame, w.v0 + kWindowFrame, w.v1 - kWindowFrame))
            continue;
        // The horizontal bar sits at 66 % of the height, here 0.95 + 0.66 * 1.4 = 1.874 m.
        // Returning at once is correct because the windows don't overlap.
        const double midU = (w.u0 + w.u1) / 2, transom = w.v0 + 0.66 * (w.v1 - w.v0);
        return std::fabs(u - midU) > kMullion && std::fabs(v - transom) > kMullion;
    }
    return false;
}

LinearColour skirtingAndCornice(double v, LinearColour wall)
{
    // Shared by the walls as a last step: it replaces the finished wall colour near the floor and
    // ceiling and passes it through unchanged in between.
    if (v < 0.12)
        return grey(v > 0.105 ? 0.62 : v < 0.02 ? 0.74 : 0.84); // skirting board
    if (v > kRoomHeight - 0.09) {
        // The distance below the ceiling in centimetres, repeating every 3. At 3.2 cm the
        // remainder is 0.2, a dark groove; at 5 cm it is 2, the light face.
        const double groove = std::fmod((kRoomHeight - v) * 100, 3.0);
        return grey(groove < 0.6 ? 0.66 : 0.88);
    }
    return wall;
}

Surface frontWall(double u, double v)
{
    // The first match wins, in the order window, sill, radiator, curtain, rail, socket, bare wall.
    // Where a sill reaches behind a curtain's edge, the sill is what shows.
    LinearColour wall = plaster(u, v, LinearColour{0.80, 0.72, 0.58}, 11);
    for (const Window& w : kWindows) {
        if (inside(u, v, w.u0, w.u1, w.v0, w.v1)) {
            // With the camera at the origin, the point on the glass is itself the viewing
            // direction, once v is turned back into a height relative to the camera. The zero
            // albedo keeps the room's light off the view; 0.93 is the loss in the glass.
            if (glassAt(u, v))
                return {LinearColour{}, outdoor(normalised(Vec3{u, v + kFloor, kFront})) * 0.93};
            if (edgeDistance(u, v, w.u0, w.u1, w.v0, w.v1) < kWindowFrame)
                return {bevelFrame(u, v, w.u0, w.u1, w.v0, w.v1, grey(0.86)), {}};
            // Reached for points that are neither glass nor frame, which leaves the two bars.
            return {grey(std::fabs(u - (w.u0 + w.u1) / 2) < kMullion ? 0.8 : 0.9), {}}; // mullion and transom
        }
        if (inside(u, v, w.u0 - 0.1, w.u1 + 0.1, w.v0 - 0.07, w.v0))
            return {grey(v > w.v0 - 0.015 ? 0.95 : 0.8) * (0.95 + 0.08 * fbm(u * 20, v * 60, 2, 13)), {}}; // sill
        // Radiator under the window: a panel of vertical fins.
        if (inside(u, v, w.u0 + 0.05, w.u1 - 0.05, 0.22, 0.78)) {
            // One fin every 5.5 cm, brightest at whole multiples of that spacing from u0. The grey
            // swings between 0.62 and 0.90.
            const double fin = 0.5 + 0.5 * std::cos((u - w.u0) * 2 * kPi / 0.055);
            const double edge = edgeDistance(u, v, w.u0 + 0.05, w.u1 - 0.05, 0.22, 0.78);
            return {grey(edge < 0.02 ? 0.7 : 0.62 + 0.28 * fin), {}};
        }
        // Darkens the wall without returning, so it takes effect in the final return. Points
        // within the window have already left the function, which leaves a 2 cm strip at either
        // side.
        wall = wall * (1 - 0.12 * band(u, w.u0 - 0.02, w.u1 + 0.02) * band(v, w.v0, w.v1)); // reveal shadow
    }
    // Curtains beside each window, hanging in folds.
    for (const Window& w : kWindows)
        for (double side : {w.u0 - 0.36, w.u1 + 0.04})
            if (inside(u, v, side, side + 0.32, 0.55, 2.5)) {
                // About three folds fit in the 0.32 m width (58 * 0.32 is 18.6 radians). The slow
                // term in v sways them sideways, so they don't hang as ruler-straight stripes.
                const double fold = std::sin((u - side) * 58 + 0.8 * std::sin(v * 2.3));
                const double weave = 0.9 + 0.12 * fbm(u * 60, v * 15, 2, 15);
                LinearColour cloth = LinearColour{0.55, 0.16, 0.1} * (0.72 + 0.28 * fold) * weave;
                if (v < 0.6 || std::fabs(v - 2.35) < 0.02)
                    cloth = LinearColour{0.75, 0.6, 0.3}; // hem and tie-back
                return {cloth, {}};
            }
    if (inside(u, v, -2.2, 2.2, 2.5, 2.54))
        return {grey(0.1), {}}; // curtain rail
    // A socket near the floor.
    if (inside(u, v, 0.0, 0.085, 0.3, 0.385)) {
        const double du = u - 0.0425, dv = v - 0.3425;
        const bool hole = (std::hypot(du - 0.012, dv) < 0.005 || std::hypot(du + 0.012, dv) < 0.005);
        return {grey(hole ? 0.08 : 0.9), {}};
    }
    return {skirtingAndCornice(v, wall), {}};
}

// Framed paintings of the papered wall.
LinearColour mondrian(double s, double t) // s, t from 0 to 1
{
    // These positions are repeated in the cell computation below and have to match it: the black
    // lines, 0.024 wide, cover the places where the cell colour changes.
    const double lines[] = {0.22, 0.61, 0.8};
    const double rows[] = {0.3, 0.52, 0.85};
    for (double l : lines)
        if (std::fabs(s - l) < 0.012)
            return grey(0.04);
    for (double r : rows)
        if (std::fabs(t - r) < 0.012)
            return grey(0.04);
    // Numbers the fields 0 to 15, column plus four times row. For s = 0.7, t = 0.4 that is 2 + 4 *
    // 1 = 6. The hash then picks a fixed colour per field; off-white fills three of the six
    // palette slots, so it is favoured.
    const int cell = (s > 0.22) + (s > 0.61) + (s > 0.8) + 4 * ((t > 0.3) + (t > 0.52) + (t > 0.85));
    const LinearColour palette[] = {{0.7, 0.05, 0.03}, {0.82, 0.8, 0.74}, {0.05, 0.12, 0.5}, {0.85, 0.65, 0.05},
                           {0.82, 0.8, 0.74}, {0.82, 0.8, 0.74}};
    return palette[hashInts(cell, 2, 3) % 6] * (0.95 + 0.08 * fbm(s * 30, t * 30, 2, 17));
}

LinearColour landscape(double s, double t)
{
    // t grows upwards. The front hill is tested before the rear one and hides it where they cross;
    // hill1 stays below 0.57, so the sun's disc, which starts at 0.70, clears the ridge.
    const double hill1 = 0.45 + 0.08 * std::sin(s * 7 + 1) + 0.04 * std::sin(s * 19);
    const double hill2 = 0.3 + 0.06 * std::sin(s * 11 + 2);
    const double paint = 0.9 + 0.15 * fbm(s * 25, t * 25, 3, 19);
    if (t < hill2)
        return LinearColour{0.3, 0.38, 0.1} * paint;
    if (t < hill1)
        return LinearColour{0.12, 0.3, 0.16} * paint;
    if (std::hypot(s - 0.72, t - 0.78) < 0.08)
        return LinearColour{0.95, 0.7, 0.2};
    // The fraction is 0 at the ridge and 1 at the top of the canvas, so the sky's gradient follows
    // the hill's outline.
    return mix(LinearColour{0.85, 0.55, 0.35}, LinearColour{0.25, 0.4, 0.7}, (t - hill1) / (1 - hill1)) * paint;
}

Surface rightWall(double u, double v)
{
    struct Painting {
        double u0, u1, v0, v1;
        bool abstract;
    };
    // The limits are the outer edges, including a 6 cm frame on each side. Along this wall u
    // equals -z.
    const Painting paintings[] = {{-1.35, -0.15, 1.35, 2.15, true}, {0.45, 1.35, 1.25, 2.2, false}};
    for (const Painting& p : paintings) {
        if (!inside(u, v, p.u0, p.u1, p.v0, p.v1))
            continue;
        const double e = edgeDistance(u, v, p.u0, p.u1, p.v0, p.v1);
        if (e < 0.06) {
            // One full cosine across the frame's width: 1.1 at the outer and inner edges, 0.5 in
            // the middle, which reads as a hollow moulding.
            const double ridge = 0.8 + 0.3 * std::cos(e / 0.06 * 2 * kPi);
            return {bevelFrame(u, v, p.u0, p.u1, p.v0, p.v1, LinearColour{0.72, 0.55, 0.25} * ridge), {}}; // gilt frame
        }
        // Rescales the canvas within the frame to 0 to 1. For the first painting, u = -0.75 gives
        // (0.6 - 0.06) / 1.08 = 0.5, the centre.
        const double s = (u - p.u0 - 0.06) / (p.u1 - p.u0 - 0.12), t = (v - p.v0 - 0.06) / (p.v1 - p.v0 - 0.12);
        return {p.abstract ? mondrian(s, t) : landscape(s, t), {}};
    }
    // Wallpaper: sage stripes with a small lozenge pattern and gold pinstripes.
    const double period = 0.16, stripe = wrap(u, period) / period;
    LinearColour paper{0.46, 0.56, 0.44};
    if (stripe > 0.5) {
        // su runs from -1 to 1 across the light half of the stripe and sv from -0.5 to 0.5 over 20
        // cm of height. The test below thus gives lozenges about 4.4 cm wide and 11 cm high.
        const double su = (stripe - 0.75) * 4, sv = wrap(v, 0.2) / 0.2 - 0.5;
        paper = LinearColour{0.58, 0.66, 0.53};
        if (std::fabs(su) + 2 * std::fabs(sv) < 0.55)
            paper = LinearColour{0.66, 0.7, 0.58};
    }
    // Comes after the stripes and lozenges so that the gold overrides them. wrap() keeps stripe in
    // 0 to 1 for negative u as well.
    if (std::fabs(stripe - 0.5) < 0.02 || stripe < 0.02)
        paper = LinearColour{0.72, 0.6, 0.3};
    paper = paper * (0.93 + 0.1 * fbm(u * 2, v * 2, 3, 21));
    return {skirtingAndCornice(v, paper), {}};
}

Surface backWall(double u, double v)
{
    // Door with its architrave.
    const double d0 = 0.4, d1 = 1.3, top = 2.05;
    if (inside(u, v, d0 - 0.08, d1 + 0.08, 0, top + 0.08)) {
        // The lower limit of -1 keeps the floor end from counting as the nearest edge; with 0, the
        // foot of the architrave would be shaded like the bottom rail of a frame.
        if (!inside(u, v, d0, d1, 0, top))
            return {bevelFrame(u, v, d0 - 0.08, d1 + 0.08, -1, top + 0.08, grey(0.86)), {}};
        // Handle before plate, and both before the wood, since the earlier return is what appears
        // in front.
        if (std::hypot(u - 1.2, v - 1.0) < 0.025)
            return {LinearColour{0.85, 0.62, 0.25}, {}}; // handle
        if (inside(u, v, 1.18, 1.22, 0.86, 1.14))
            return {LinearColour{0.6, 0.45, 0.18}, {}}; // escutcheon
        // Height is passed as the direction of the grain, so it runs vertically.
        LinearColour wood = woodGrain(v, u, LinearColour{0.48, 0.28, 0.14}, 23);
        // Four recessed panels with bevelled edges.
        const double pu[2][2] = {{d0 + 0.1, (d0 + d1) / 2 - 0.05}, {(d0 + d1) / 2 + 0.05, d1 - 0.1}};
        const double pv[2][2] = {{0.15, 0.9}, {1.05, top - 0.15}};
        for (const auto& cu : pu)
            for (const auto& cv : pv)
                if (inside(u, v, cu[0], cu[1], cv[0], cv[1])) {
                    if (edgeDistance(u, v, cu[0], cu[1], cv[0], cv[1]) < 0.03)
                        wood = bevelFrame(u, v, cu[0], cu[1], cv[0], cv[1], wood);
                    else
                        wood = wood * 0.92;
                }
        return {wood, {}};
    }
    // A framed map.
    const double m0 = -2.9, m1 = -1.65, n0 = 1.12, n1 = 1.95;
    if (inside(u, v, m0, m1, n0, n1)) {
        // The tests widen step by step: the outer 2.5 cm is frame, the rest up to 7 cm is mount.
        // Swapping them would lose the frame.
        if (edgeDistance(u, v, m0, m1, n0, n1) < 0.025)
            return {grey(0.06), {}};
        if (edgeDistance(u, v, m0, m1, n0, n1) < 0.07)
            return {grey(0.9), {}}; // mount
        const double land = fbm(u * 3.1 + 7, v * 3.1, 5, 75);
        // remainder() gives the signed distance to the nearest multiple of 12.5 cm, also for
        // negative u, so the grid lines are 3 mm wide and centred.
        const bool meridian = std::fabs(std::remainder(u, 0.125)) < 0.0015 || std::fabs(std::remainder(v, 0.125)) < 0.0015;
        // Noise above 0.55 is land, shifting from green to brown with height: 0.65 is halfway. The
        // coastline below has to use the same threshold to follow the shore.
        LinearColour paper = land > 0.55 ? mix(LinearColour{0.55, 0.62, 0.3}, LinearColour{0.7, 0.55, 0.35}, std::min((land - 0.55) * 5, 1.0))
                                : LinearColour{0.5, 0.68, 0.78} * (0.9 + 0.2 * land);
        if (std::fabs(land - 0.55) < 0.006)
            paper = grey(0.25); // coastline
        return {meridian ? paper * 0.6 : paper, {}};
    }
    // Clock: white face, dark rim, twelve marks and two hands at ten past ten.
    const double cu = -0.55, cv = 1.9, radius = 0.17;
    const double du = u - cu, dv = v - cv, r = std::hypot(du, dv);
    if (r < radius) {
        if (r > radius - 0.018)
            return {grey(0.05), {}};
        // The arguments are swapped from the usual order, which puts zero straight up and makes
        // the angle grow towards larger u, to the right as seen from inside.
        const double angle = std::atan2(du, dv); // clockwise from twelve
        const double hourAngle = std::remainder(angle, kPi / 6);
        // The angle to the nearest hour times r is a length, so the marks are 1 cm wide all along
        // instead of tapering towards the centre.
        if (r > radius - 0.045 && std::fabs(hourAngle) * r < 0.005)
            return {grey(0.06), {}};
        // Splits the offset from the centre into parts along and across the hand's direction (sin
        // a, cos a). A hand runs from 2 cm behind the pivot to len; width is half its thickness.
        auto hand = [&](double a, double len, double width) {
            const double along = du * std::sin(a) + dv * std::cos(a);
            const double side = du * std::cos(a) - dv * std::sin(a);
            return along > -0.02 && along < len && std::fabs(side) < width;
        };
        // Ten past ten is 10 1/6 hours * 30 degrees = 305 degrees, written here as -55; the minute
        // hand is at 60 degrees. These are tested before the red hand, so they cover it where they
        // cross.
        if (hand(-kPi / 6 * (2 - 10.0 / 60), radius * 0.55, 0.007) || hand(kPi / 3, radius * 0.8, 0.005))
            return {grey(0.04), {}};
        if (hand(2 * kPi / 12 * 7, radius * 0.85, 0.0015))
            return {LinearColour{0.7, 0.05, 0.04}, {}};
        return {grey(0.9 - 0.2 * r / radius), {}};
    }
    if (inside(u, v, 1.47, 1.55, 1.2, 1.28)) // light switch
        return {grey(edgeDistance(u, v, 1.47, 1.55, 1.2, 1.28) < 0.004 ? 0.7 : 0.92), {}};
    return {skirtingAndCornice(v, plaster(u, v, LinearColour{0.52, 0.58, 0.66}, 25)), {}};
}

Surface leftWall(double u, double v)
{
    // The same limits as in skirtingAndCornice, which therefore returns its own colour here and
    // never the empty one passed in.
    if (v < 0.12 || v > kRoomHeight - 0.09)
        return {skirtingAndCornice(v, LinearColour{}), {}};
    // Running-bond brickwork with mortar joints.
    const double course = 0.075, brick = 0.225, joint = 0.011;
    // Odd rows are shifted by half a brick. At v = 1.0, u = 0: row 13, shifted = 20.1125, column
    // 89, and the point lies 8.75 cm into that brick.
    const int32_t row = static_cast<int32_t>(std::floor(v / course));
    const double shifted = u + (row & 1) * brick / 2 + 20;
    const int32_t column = static_cast<int32_t>(std::floor(shifted / brick));
    const double bu = shifted - column * brick, bv = v - row * course;
    const double texture = fbm(u * 40, v * 40, 3, 27);
    // Mortar is drawn at the left and lower side of a brick; the neighbours to the right and above
    // supply the other two joints, so a joint isn't doubled.
    if (bu < joint || bv < joint)
        return {grey(0.5 + 0.15 * texture) * LinearColour{1, 0.97, 0.9}, {}};
    // Hashed per brick with its own seed, so kind and brightness vary independently: about 12 %
    // are burnt and 10 % pale.
    const double h = hash01(row, column, 29);
    LinearColour colour = LinearColour{0.45, 0.2, 0.12} * (0.65 + 0.6 * hash01(row, column, 31));
    if (h < 0.12)
        colour = LinearColour{0.22, 0.12, 0.09}; // a burnt brick
    else if (h > 0.9)
        colour = LinearColour{0.55, 0.38, 0.25};
    return {colour * (0.8 + 0.35 * texture) * (0.95 + 0.1 * fbm(u * 4, v * 4, 2, 33)), {}};
}

LinearColour floorTiles(double x, double z)
{
    // The rug under the table.
    const double r0 = -1.6, r1 = 1.1, s0 = -0.5, s1 = 1.9;
    if (inside(x, z, r0, r1, s0, s1)) {
        // The distance from the rug's edge selects nested borders, so the tests below must stay in
        // ascending order.
        const double e = edgeDistance(x, z, r0, r1, s0, s1);
        const double fibre = 0.85 + 0.25 * fbm(x * 60, z * 60, 2, 35);
        if (e < 0.05)
            return LinearColour{0.85, 0.8, 0.65} * fibre; // fringe
        if (e < 0.09)
            return LinearColour{0.75, 0.55, 0.15} * fibre;
        if (e < 0.24) {
            // Moving along any of the four sides changes this sum one for one, so a single formula
            // lays the 12 cm repeat around the whole border. 0.165 is the middle of the band from
            // 0.09 to 0.24.
            const double along = (x - r0) + (z - s0);
            const double diamond = std::fabs(wrap(along, 0.12) - 0.06) + std::fabs(e - 0.165);
            return (diamond < 0.05 ? LinearColour{0.75, 0.6, 0.25} : LinearColour{0.08, 0.1, 0.3}) * fibre;
        }
        if (e < 0.27)
            return LinearColour{0.75, 0.55, 0.15} * fibre;
        const double cx = (r0 + r1) / 2, cz = (s0 + s1) / 2;
        // A diamond-shaped medallion, wider along x: its limit of 0.35 lies 38.5 cm from the
        // centre in x and 31.5 cm in z.
        const double m = std::fabs(x - cx) / 1.1 + std::fabs(z - cz) / 0.9;
        // The sum is small only where both cosines are near zero, which gives isolated spots about
        // 17.5 cm apart rather than lines.
        const double lattice = std::fabs(std::cos((x - cx) * 18)) + std::fabs(std::cos((z - cz) * 18));
        LinearColour field = LinearColour{0.45, 0.06, 0.06};
        if (m < 0.35)
            field = m < 0.2 ? LinearColour{0.8, 0.62, 0.3} : LinearColour{0.08, 0.1, 0.3};
        else if (lattice < 0.35)
            field = LinearColour{0.7, 0.45, 0.2};
        return field * fibre;
    }
    // Marble tiles in a chequer with grout.
    const double tile = 0.5, grout = 0.006;
    const double fx = x / tile + 40, fz = z / tile + 40;
    const int32_t tx = static_cast<int32_t>(std::floor(fx)), tz = static_cast<int32_t>(std::floor(fz));
    // Distances to the nearest joint in metres. At x = 0.2, fx is 40.4 and ex is 0.2. A joint is
    // shared by two tiles, hence the test against half its width.
    const double ex = std::min(fx - tx, 1 - (fx - tx)) * tile, ez = std::min(fz - tz, 1 - (fz - tz)) * tile;
    if (std::min(ex, ez) < grout / 2)
        return grey(0.22);
    const bool light = ((tx + tz) & 1) == 0;
    const LinearColour base = light ? LinearColour{0.78, 0.73, 0.64} : LinearColour{0.33, 0.31, 0.3};
    // Adding the tile numbers moves the noise sample from tile to tile, so veins break off at the
    // joints as between separately cut slabs.
    const double veinNoise = fbm(x * 2.5 + tx, z * 2.5 + tz, 5, 37);
    // The exponential is 1 where the sine crosses zero and falls off fast, leaving thin lines
    // darkened to 0.65 on an otherwise even tile.
    const double vein = 1 - 0.35 * std::exp(-std::fabs(std::sin((x + 0.6 * z) * 6 + veinNoise * 9)) * 9);
    const double tint = 0.88 + 0.2 * hash01(tx, tz, 39);
    return base * tint * vein * (0.95 + 0.08 * fbm(x * 30, z * 30, 2, 41));
}

LinearColour ceilingAt(double x, double z)
{
    // Centred over kLampCentre's x and z; the numbers are repeated here, so moving the lamp means
    // changing both.
    if (std::hypot(x - 0.4, z - 0.9) < 0.06)
        return grey(0.12); // the lamp's canopy
    // White-washed boards across the beams, with dark joints.
    const double board = 0.14, across = x + 10 * board;
    // May be negative near the left wall; floor keeps the offset within the board in 0 to 0.14 all
    // the same.
    const int32_t index = static_cast<int32_t>(std::floor(across / board));
    const double offset = across - index * board;
    if (offset < 0.004)
        return grey(0.2);
    // Slides the grain by up to 3 m per board, so that the pattern doesn't run on across the
    // joints.
    const double along = z + 3 * hash01(index, 77);
    return mix(woodGrain(along, across, LinearColour{0.62, 0.5, 0.36}, 79), grey(0.86), 0.55 + 0.1 * hash01(index, 81));
}

// ---- geometry --------------------------------------------------------------

enum Material { tableWood, sofaFabric, bookcase, beamWood, cord, bookCover, darkWood, chest };

struct Box {
    // Opposite corners, with lo below hi on each axis. surfaceAt also reads them to place seams,
    // drawers and shelves relative to the box.
    Vec3 lo, hi;
    Material material;
};

// No box may contain the camera, since hitBox reports no hit for a ray that starts inside. Some
// sizes are repeated elsewhere: the bookcase's 1.8 m in bookcaseFront, the sofa's 2.3 m in its
// cushion seams.
const Box kBoxes[] = {
    // Table and its legs.
    {{-1.0, -0.78, 0.5}, {0.6, -0.74, 1.4}, tableWood},
    {{-0.95, -1.5, 0.55}, {-0.89, -0.78, 0.61}, darkWood},
    {{0.49, -1.5, 0.55}, {0.55, -0.78, 0.61}, darkWood},
    {{-0.95, -1.5, 1.29}, {-0.89, -0.78, 1.35}, darkWood},
    {{0.49, -1.5, 1.29}, {0.55, -0.78, 1.35}, darkWood},
    {{-0.55, -0.74, 0.78}, {-0.22, -0.705, 1.02}, bookCover},
    // Sofa against the papered wall: seat, back, arms.
    {{2.45, -1.5, -1.9}, {3.3, -1.07, 0.4}, sofaFabric},
    {{3.02, -1.07, -1.9}, {3.3, -0.62, 0.4}, sofaFabric},
    {{2.45, -1.07, -1.9}, {3.02, -0.86, -1.7}, sofaFabric},
    {{2.45, -1.07, 0.2}, {3.02, -0.86, 0.4}, sofaFabric},
    // Bookcase against the brick wall.
    {{-2.6, -1.5, -2.0}, {-2.28, 0.6, -0.2}, bookcase},
    // Chest of drawers against the door wall.
    {{1.75, -1.5, kBack}, {2.95, -0.68, -2.72}, chest},
    // Ceiling beams and the lamp's cord.
    {{kLeft, 1.02, -2.28}, {kRight, kCeiling, -2.12}, beamWood},
    {{kLeft, 1.02, -1.08}, {kRight, kCeiling, -0.92}, beamWood},
    {{kLeft, 1.02, 0.12}, {kRight, kCeiling, 0.28}, beamWood},
    {{kLeft, 1.02, 1.32}, {kRight, kCeiling, 1.48}, beamWood},
    {{0.395, 0.58, 0.895}, {0.405, 1.02, 0.905}, cord},
};

const Vec3 kLampCentre{0.4, 0.45, 0.9};
constexpr double kLampRadius = 0.14;

// Ray against a box (slab test); t and the outward normal of the face hit.
bool hitBox(const Box& box, Vec3 o, Vec3 d, double tMax, double& t, Vec3& normal)
{
    // Keeps the stretch of the ray that lies within all slabs tested so far. t counts multiples of
    // d, which needn't have unit length; the small start value ignores a surface right at the
    // origin.
    double tNear = 1e-6, tFar = tMax;
    int axisNear = -1;
    bool negative = false;
    const double origin[3] = {o.x, o.y, o.z}, dir[3] = {d.x, d.y, d.z};
    const double lo[3] = {box.lo.x, box.lo.y, box.lo.z}, hi[3] = {box.hi.x, box.hi.y, box.hi.z};
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to the slab can't be divided by its direction: it misses if it starts
        // outside the slab, and otherwise the axis sets no limit.
        if (std::fabs(dir[a]) < 1e-12) {
            if (origin[a] < lo[a] || origin[a] > hi[a])
                return false;
            continue;
        }
        double t0 = (lo[a] - origin[a]) / dir[a], t1 = (hi[a] - origin[a]) / dir[a];
        const bool flipped = t0 > t1;
        if (flipped)
            std::swap(t0, t1);
        // The last slab entered is the face hit. For d = (0, -0.8, 0.6) and the table top, y is
        // entered at 0.925 through the upper face and z earlier, at 0.833, so t is 0.925 and the
        // normal points up.
        if (t0 > tNear) {
            tNear = t0;
            axisNear = a;
            negative = !flipped; // entering through the low face
        }
        tFar = std::min(tFar, t1);
        // The ray leaves one slab before entering another, or the box lies beyond tMax.
        if (tNear > tFar)
            return false;
    }
    if (axisNear < 0)
        return false; // starts inside
    t = tNear;
    double n[3] = {0, 0, 0};
    n[axisNear] = negative ? -1 : 1;
    normal = {n[0], n[1], n[2]};
    return true;
}

bool blocked(Vec3 from, Vec3 to)
{
    // Left unnormalised on purpose: t = 1 is then exactly the target, and the limit of 1.0 ignores
    // boxes behind it. Just the boxes cast shadows; the lamp's globe isn't tested.
    const Vec3 d = to - from;
    double t;
    Vec3 n;
    for (const Box& box : kBoxes)
        if (hitBox(box, from, d, 1.0, t, n))
            return true;
    return false;
}

LinearColour bookcaseFront(double u, double v)
{
    // u along the bookcase (its left end at 0), v above the floor.
    const double width = 1.8, shelf = 0.42;
    if (u < 0.025 || u > width - 0.025 || v < 0.08 || v > 2.07)
        return woodGrain(v, u, LinearColour{0.36, 0.22, 0.12}, 45);
    // Yields shelves 0 to 4, as the frame test above has limited v to 0.08 to 2.07.
    const int32_t level = static_cast<int32_t>(std::floor((v - 0.08) / shelf));
    const double above = v - 0.08 - level * shelf;
    if (above < 0.025)
        return woodGrain(u, v, LinearColour{0.36, 0.22, 0.12}, 47);
    // Books of varying width and height, each with its own cloth colour.
    const LinearColour palette[] = {{0.45, 0.05, 0.05}, {0.06, 0.1, 0.32}, {0.08, 0.28, 0.12}, {0.6, 0.45, 0.12},
                           {0.75, 0.7, 0.6},   {0.05, 0.05, 0.05}, {0.35, 0.18, 0.08}, {0.5, 0.15, 0.35}};
    // Lays out the row from the left until it reaches the book containing u. Widths come from the
    // hash of shelf and book number, so each ray rebuilds the same row. A gap or a point above a
    // book leaves the loop for the dark back.
    double start = 0.025;
    for (int32_t book = 0; book < 90 && start < width - 0.025; ++book) {
        const double w = 0.018 + 0.035 * hash01(level, book, 49);
        if (u < start + w) {
            if (hash01(level, book, 51) < 0.07)
                break; // a gap
            // Between 68 and 95 % of the clear height of 39.5 cm, so a book doesn't touch the
            // shelf above.
            const double height = (0.68 + 0.27 * hash01(level, book, 53)) * (shelf - 0.025);
            if (above - 0.025 > height)
                break;
            const LinearColour cloth = palette[hashInts(level, book, 55) % 8] * (0.7 + 0.5 * hash01(level, book, 57));
            // Position on the spine, 0 to 1 both ways, so edges, bands and label scale with the
            // book's size.
            const double bv = (above - 0.025) / height, bu = (u - start) / w;
            if (bu < 0.06 || bu > 0.94)
                return cloth * 0.6; // the spine's rounded edges
            if (std::fabs(bv - 0.12) < 0.02 || std::fabs(bv - 0.88) < 0.02)
                return LinearColour{0.8, 0.65, 0.3}; // gilt bands
            if (bv > 0.55 && bv < 0.78 && bu > 0.25 && bu < 0.75)
                return mix(cloth, grey(0.8), 0.5); // label
            return cloth * (0.9 + 0.15 * fbm(u * 90, v * 20, 2, 59));
        }
        start += w;
    }
    return grey(0.04); // the back of the shelf
}

// Nearest surface along a ray from the camera.
Surface surfaceAt(Vec3 d, Vec3& point, Vec3& normal)
{
    // The room's inside faces.
    double t = 1e30;
    // Becomes 0 to 5 for any direction that isn't zero; the normals table and the final switch use
    // the same numbering.
    int wall = -1;
    auto plane = [&](double coordinate, double position, int id) {
        if (std::fabs(coordinate) < 1e-12)
            return;
        // Negative for the face behind the camera. From inside the room the smallest positive
        // value is the face hit: d = (0.6, 0, 0.8) gives 3.5 for the front wall and 5.5 for the
        // right one, so front wins.
        const double candidate = position / coordinate;
        if (candidate > 0 && candidate < t) {
            t = candidate;
            wall = id;
        }
    };
    plane(d.y, kFloor, 0);
    plane(d.y, kCeiling, 1);
    plane(d.z, kFront, 2);
    plane(d.x, kRight, 3);
    plane(d.z, kBack, 4);
    plane(d.x, kLeft, 5);
    const Vec3 normals[6] = {{0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    normal = normals[wall];

    const Box* hitAt = nullptr;
    for (const Box& box : kBoxes) {
        double tb;
        Vec3 nb;
        // Passing the nearest t so far as the limit lets hitBox drop boxes behind the wall or
        // behind an earlier hit.
        if (hitBox(box, Vec3{}, d, t, tb, nb) && tb < t) {
            t = tb;
            normal = nb;
            hitAt = &box;
        }
    }
    // The lamp's glass globe glows.
    const double b = dot(d, kLampCentre), c = dot(kLampCentre, kLampCentre) - kLampRadius * kLampRadius;
    if (b > 0 && b * b > c && b - std::sqrt(b * b - c) < t) {
        const double tl = b - std::sqrt(b * b - c);
        const Vec3 p = d * tl, n = normalised(p - kLampCentre);
        // Returns without setting point, and normal still belongs to what lies behind. The zero
        // albedo tells the caller not to use either.
        return {LinearColour{}, LinearColour{3.2, 2.7, 1.9} * (0.75 + 0.25 * std::fabs(n.y))};
    }
    point = d * t;
    const Vec3 p = point;
    if (hitAt) {
        switch (hitAt->material) {
        case tableWood:
            // Mixing in some height makes the grain vary on the upright edges too, where z alone
            // could be constant.
            return {woodGrain(p.x, p.z + 0.3 * p.y, LinearColour{0.5, 0.3, 0.15}, 61), {}};
        case darkWood:
            return {woodGrain(p.y, p.x + p.z, LinearColour{0.25, 0.14, 0.07}, 63), {}};
        case beamWood:
            return {woodGrain(p.x, p.z * 3 + p.y, LinearColour{0.33, 0.2, 0.1}, 65), {}};
        case cord:
            return {grey(0.05), {}};
        case bookCover:
            // The cover is the upward face; the sides show pages as fine lines about 2.5 mm apart.
            return {normal.y > 0 ? LinearColour{0.55, 0.08, 0.06} * (0.9 + 0.15 * fbm(p.x * 40, p.z * 40, 2, 67))
                                 : LinearColour{0.9, 0.88, 0.8} * (0.85 + 0.15 * std::sin(p.y * 2500)),
                    {}};
        case sofaFabric: {
            // Seat cushions, piping on the edges, a woven texture.
            const double weave = 0.88 + 0.12 * fbm(p.x * 70 + p.z * 70, p.y * 70, 2, 69);
            LinearColour fabric = LinearColour{0.1, 0.27, 0.3} * weave * (0.92 + 0.12 * fbm(p.x * 3, p.z * 3 + p.y * 3, 2, 71));
            // Splits the sofa's 2.3 m, starting at z = -1.9, into three cushions. A seam is dark
            // for 1.2 cm on either side, on the top and front faces.
            const double seam = wrap(p.z + 1.9, 2.3 / 3);
            if ((normal.y > 0 || normal.x < 0) && (seam < 0.012 || seam > 2.3 / 3 - 0.012))
                fabric = fabric * 0.45;
            const Vec3 lo = hitAt->lo, hi = hitAt->hi;
            const double edge = std::min({std::fabs(p.y - hi.y), std::fabs(p.x - lo.x), std::fabs(p.z - lo.z),
                                          std::fabs(p.z - hi.z)});
            if (edge < 0.015)
                fabric = fabric * 1.35;
            return {fabric, {}};
        }
        case chest: {
            LinearColour wood = woodGrain(p.x, p.y + p.z, LinearColour{0.42, 0.24, 0.12}, 83);
            if (normal.z > 0) {
                // Three drawers, two knobs each.
                const double v = p.y - kFloor, lo = hitAt->lo.x, hi = hitAt->hi.x;
                // The carcass around the drawers; what remains, from 0.06 to 0.81, is three times
                // 0.25 m.
                if (v < 0.06 || v > 0.81 || p.x - lo < 0.03 || hi - p.x < 0.03)
                    return {wood * 0.8, {}};
                if (std::fmod(v - 0.06, 0.25) < 0.012)
                    return {grey(0.06), {}}; // the gaps between the drawers
                // The middle height of the drawer containing v. At v = 0.4 it is drawer 1, so 0.25
                // + 0.19 = 0.44.
                const double cv = std::floor((v - 0.06) / 0.25) * 0.25 + 0.06 + 0.13;
                for (double knob : {lo + 0.3, hi - 0.3})
                    if (std::hypot(p.x - knob, v - cv) < 0.022)
                        return {LinearColour{0.8, 0.62, 0.3}, {}};
            }
            return {wood, {}};
        }
        case bookcase:
            if (normal.x > 0)
                return {bookcaseFront(p.z - hitAt->lo.z, p.y - kFloor), {}};
            return {woodGrain(p.y, p.z + p.x, LinearColour{0.36, 0.22, 0.12}, 73), {}};
        }
    }
    // Box materials have all returned by now, so the point lies on the room's shell. The signs of
    // x and z below make u grow to the right on each wall as seen from inside.
    const double v = p.y - kFloor;
    switch (wall) {
    case 0:
        return {floorTiles(p.x, p.z), {}};
    case 1:
        return {ceilingAt(p.x, p.z), {}};
    case 2:
        return frontWall(p.x, v);
    case 3:
        return rightWall(-p.z, v);
    case 4:
        return backWall(-p.x, v);
    default:
        return leftWall(p.z, v);
    }
}

// ---- light -----------------------------------------------------------------

const Vec3 kSunDirection = normalised(Vec3{-0.38, 0.5, 0.78}); // towards the sun
// The lamp's light comes from a point 2 cm below the globe, at y = 0.29.
const Vec3 kLampLight = kLampCentre - Vec3{0, kLampRadius + 0.02, 0};

// Light falling on a point: sky through the windows, a patch of sun, the lamp
// and the light bounced around the room (darker in its corners).
LinearColour irradiance(Vec3 p, Vec3 n)
{
    // Starts shadow rays 0.1 mm off the surface, so that rounding doesn't make a box shadow
    // itself.
    const Vec3 lifted = p + n * 1e-4;
    const double walls[6] = {p.y - kFloor, kCeiling - p.y, kFront - p.z, kRight - p.x, p.z - kBack, p.x - kLeft};
    // Each nearby face takes up to 40 % of the bounced light, fading over about 22 cm; at 22 cm
    // the factor is 0.85. The face the point lies on, at distance zero, is skipped, or whole walls
    // would be dimmed.
    double corner = 1;
    for (double d : walls)
        if (d > 1e-3)
            corner *= 1 - 0.4 * std::exp(-d / 0.22);
    LinearColour light = LinearColour{0.21, 0.2, 0.19} * corner;

    // Treats a window as a small light at its centre: area times the cosines at both ends over the
    // squared distance. Furniture casts no shadow in this light. On the front wall the two cosines
    // have opposite signs, so it gets none.
    for (const Window& w : kWindows) {
        const Vec3 centre{(w.u0 + w.u1) / 2, (w.v0 + w.v1) / 2 + kFloor, kFront};
        const Vec3 toWindow = centre - p;
        const double distance = length(toWindow);
        const double facing = dot(n, toWindow) / distance, through = toWindow.z / distance;
        if (facing > 0 && through > 0)
            light = light + LinearColour{0.95, 1.0, 1.1} *
                                (0.55 * (w.u1 - w.u0) * (w.v1 - w.v0) * facing * through / (distance * distance));
    }

    const double sunFacing = dot(n, kSunDirection);
    if (sunFacing > 0 && p.z < kFront - 1e-3) {
        // Follows the sun's direction to the front wall's plane and asks whether it meets glass
        // there. A floor point 2 m from that wall meets it 1.28 m up, within the glass, and 0.97 m
        // further left. The patch thus lies about 1.6 to 3.6 m from the wall.
        const double t = (kFront - p.z) / kSunDirection.z;
        const Vec3 q = p + kSunDirection * t;
        if (glassAt(q.x, q.y - kFloor) && !blocked(lifted, q))
            light = light + LinearColour{1.5, 1.3, 1.0} * sunFacing;
    }

    const Vec3 toLamp = kLampLight - p;
    const double lampDistance = length(toLamp), lampFacing = dot(n, toLamp) / lampDistance;
    // Falls off with the squared distance and is cut by boxes, so the table keeps the lamp's light
    // off the floor beneath it.
    if (lampFacing > 0 && !blocked(lifted, kLampLight))
        light = light + LinearColour{0.55, 0.45, 0.3} * (lampFacing / (lampDistance * lampDistance));
    return light;
}

} // namespace

LinearColour interiorRadiance(Vec3 direction)
{
    // The direction must have unit length, as the globe test needs it. surfaceAt finds the nearest
    // surface and its material, then irradiance lights that point. The test for zero albedo has to
    // come first, because point is unset when the globe was hit.
    Vec3 point, normal;
    const Surface s = surfaceAt(direction, point, normal);
    if (s.albedo.r == 0 && s.albedo.g == 0 && s.albedo.b == 0)
        return s.emission;
    return s.albedo * irradiance(point, normal) + s.emission;
}
