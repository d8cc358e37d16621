#pragma once

#include <cmath>
#include <cstdint>

// Rounds to the nearest integer, halves to even (the engine's rounding, and the
// default rounding mode of the floating-point unit).
inline int32_t roundHalfEven(double value)
{
    return static_cast<int32_t>(std::nearbyint(value));
}
