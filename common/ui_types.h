#pragma once
// Small value types that the engine and the windows exchange.

#include <cstdint>

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
};

// Colours of the progress caption and the Tools labels.
namespace colours {
constexpr Rgb red{255, 0, 0};
constexpr Rgb green{0, 255, 0};
constexpr Rgb blue{0, 0, 255};
constexpr Rgb yellow{255, 255, 0};
constexpr Rgb white{255, 255, 255};
constexpr Rgb grey{128, 128, 128};
} // namespace colours

enum class SoundMode { asynchronous, synchronous, looped };
