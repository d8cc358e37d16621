#pragma once
// Small vector and colour helpers of the synthetic-set renderer.
//
// World frame: y points up; a direction of heading h (radians, growing to the
// right as seen from inside, that is clockwise from above) and elevation e is
// (sin h cos e, sin e, cos h cos e). Heading 0 looks along +z, heading 90
// degrees along +x.

#include <cmath>
#include <cstdint>

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalised(Vec3 a) { return a * (1.0 / length(a)); }

inline Vec3 directionOf(double heading, double elevation)
{
    const double c = std::cos(elevation);
    return {std::sin(heading) * c, std::sin(elevation), std::cos(heading) * c};
}

// Linear-light colour; 1 is the white that an exposure of 0 EV just reaches.
struct LinearColour {
    double r = 0, g = 0, b = 0;
};

inline LinearColour operator+(LinearColour a, LinearColour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline LinearColour operator*(LinearColour a, LinearColour b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline LinearColour operator*(LinearColour a, double s) { return {a.r * s, a.g * s, a.b * s}; }
inline LinearColour mix(LinearColour a, LinearColour b, double t) { return a * (1 - t) + b * t; }

constexpr double kPi = 3.14159265358979323846;
