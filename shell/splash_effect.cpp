/*
 * Animates the splash picture by copying slightly shifted pixels from splash.source into
 * splash.display. splashWaterStep ripples rows, draws glints over them and then handles the surf
 * sound, while the dots are moved separately. All parts share the global splash, including its
 * random generator.
 */
#include "shell/splash_effect.h"

#include <algorithm>

#include "common/rounding.h"
#include "common/sound_cues.h"

SplashState splash;

namespace {

double uniform()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(splash.random);
}

int uniformInt(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(splash.random);
}

// Rows are shifted by 0 or 1 so the sea (the lower rows) ripples and the sky
// shimmers. The title on the left stays still and the emblem above it never moves.
void rippleRows()
{
    const int w = splash.display.width;
    const int h = splash.display.height;
    const uint32_t* source = splash.source.data();
    uint32_t* display = splash.display.data();
    int a = 0;
    for (int i = 0; i < h; ++i) {
        // Row 0 is the bottom of the picture, so these rows are the sea. One shift serves the
        // whole row, and about 15 % of them (0.3 times 0.5) are copied per step.
        if (i < 98) {
            a = i + uniformInt(0, 1);
            if (uniform() > 0.3)
                continue;
        }
        if (uniform() > 0.5)
            continue;
        for (int j = 0; j < w; ++j) {
            // Above the sea the shift is drawn anew for each pixel, which makes the sky shimmer.
            if (i > 98)
                a = i + uniformInt(0, 1);
            // On the last row a shift of 1 would read past the picture, so it is held there.
            const int row = std::min(a, h - 1);
            if (j <= 99 && i >= 171)
                continue;
            if (j <= 99 && i >= 96 && i <= 149 && uniform() > 0.01)
                continue;
            display[static_cast<size_t>(i) * w + j] = source[static_cast<size_t>(row) * w + j];
        }
    }
}

// Short red glints on the water, longer near the bottom.
void drawGlints()
{
    const int w = splash.display.width;
    const int h = splash.display.height;
    uint32_t* display = splash.display.data();
    for (int k = 0; k < 5; ++k) {
        const int b = uniformInt(1, 88);
        // The lower bound is at most 88 + 120 = 208, so the range up to 250 is never empty.
        const int c = uniformInt(b + 120, 250);
        // Row 1 gives 87 / 15 + 1 = 6.8, so 7 pixels; row 88 gives 1.
        const int count = roundHalfEven((88.0 - b) / 15.0 + 1.0);
        for (int n = 1; n <= count; ++n) {
            // A picture lower than the glint rows simply gets no glints there.
            if (c + n <= w - 1 && b <= h - 1)
                display[static_cast<size_t>(b) * w + c + n] = uniform() > 0.5 ? 0x00CC0000u : 0x00FF0000u;
        }
    }
}

void surfSound(const SoundOutput& soundOutput, const SettingsRecord& settings, double now)
{
    if (!splash.surfPlaying) {
        // Each step has a 1 % chance of starting the surf; the loop is resumed on the first step
        // more than a second later.
        if (uniform() < 0.01) {
            playSoundCue(soundOutput, settings, "sound1", "ocean1");
            splash.surfStart = now;
            splash.surfPlaying = true;
        }
    } else if (now - splash.surfStart > 1.0) {
        playSplashLoop(soundOutput);
        splash.surfPlaying = false;
    }
}

} // namespace

void placeSplashDots()
{
    for (int k = 1; k <= kSplashDots; ++k) {
        // The first dot starts at 16 to 30 and the last at 106 to 120, all within kDotRange.
        splash.rightDots[k - 1] = 15 * k + uniformInt(1, 15);
        splash.leftDots[k - 1] = 15 * k + uniformInt(1, 15);
    }
}

void moveSplashDots()
{
    for (int& x : splash.rightDots) {
        ++x;
        if (x > kDotRange)
            x = 0;
    }
    for (int& x : splash.leftDots) {
        --x;
        if (x < 0)
            x = kDotRange;
    }
}

uint32_t rightDotColour(int x)
{
    // With x at most 140, the smallest channel value is 175 - 140 = 35, so none goes negative.
    return packPixel(255 - x, 0, 175 - x);
}

uint32_t leftDotColour(int x)
{
    return packPixel(255 - x, 50, 255 - x);
}

void splashWaterStep(const SoundOutput& soundOutput, const SettingsRecord& settings, double now)
{
    // rippleRows reads the source with the display's width and height, so both pictures must match
    // in size. The sound runs even when they don't.
    if (splash.display.width == splash.source.width && splash.display.height == splash.source.height) {
        rippleRows();
        drawGlints();
    }
    surfSound(soundOutput, settings, now);
}
