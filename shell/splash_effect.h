#pragma once
// The splash screen's animation: the water effect on the title picture, the
// moving dots and the occasional surf sound.

#include <array>
#include <cstdint>
#include <random>

#include "common/pixel_buffer.h"

struct SettingsRecord;
struct SoundOutput;

constexpr int kSplashDots = 7;
constexpr int kDotRow = 106;    // row of the picture area the dots run on
constexpr int kDotRange = 140;  // dots run over x = 0 .. 140

struct SplashState {
    PixelBuffer source;  // the title picture as decoded, bottom row first
    PixelBuffer display; // what the splash shows
    std::array<int, kSplashDots> rightDots{};
    std::array<int, kSplashDots> leftDots{};
    bool surfPlaying = false;
    double surfStart = 0.0; // seconds, from the splash's clock
    std::mt19937 random{std::random_device{}()};
};

extern SplashState splash;

// Dot k (1..7) of each kind starts at x = 15 k + a random 1..15.
void placeSplashDots();
// One step of each dot: right-moving ones wrap from past 140 to 0, left-moving
// ones from below 0 to 140.
void moveSplashDots();
uint32_t rightDotColour(int x);
uint32_t leftDotColour(int x);

// One step of the water effect on splash.display, and the surf sound through
// the player as the settings' sound switch allows; now is the splash's clock
// in seconds.
void splashWaterStep(const SoundOutput& soundOutput, const SettingsRecord& settings, double now);
