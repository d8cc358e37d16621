/*
 * Runs the splash animation step by step on made-up pictures and checks which pixels move, how the
 * dots wrap and which sounds are asked for. The picture and the dots live in the shared splash
 * state, while the fixture replaces the sound output with recorders, so nothing is played. Time is
 * passed in as a number, so the tests cover seconds of animation without waiting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/settings_record.h"
#include "common/sound_cues.h"
#include "engine/ui_hooks.h"
#include "shell/splash_effect.h"
#include "tests/fresh_state.h"

namespace {

struct PlayedSound {
    std::string type, name;
    SoundMode mode;
};

// Records what reaches the player.
class SplashEffectTest : public FreshStateTest {
protected:
    void SetUp() override
    {
        // The recorders hold a pointer to this fixture, so they may be called only while the test
        // object exists.
        soundOutput.play = [this](const std::string& type, const std::string& name, SoundMode mode) {
            played.push_back({type, name, mode});
        };
        soundOutput.stop = [this] { ++stops; };
        // The animation draws on this generator, and a fixed seed makes every run take the same
        // course.
        splash.random.seed(2002);
    }

    // A picture whose every pixel tells its own column and row.
    static void makePicture(int width, int height)
    {
        splash.source.allocate(width, height);
        // The column takes the low 12 bits and the row the bits above, so row 98, column 5 is
        // 0x62005. This stays unambiguous for widths up to 4096.
        for (int i = 0; i < height; ++i)
            for (int j = 0; j < width; ++j)
                splash.source.pixels[static_cast<size_t>(i) * width + j] = static_cast<uint32_t>(i << 12 | j);
        // Both pictures start out equal, so any later difference was made by the animation.
        splash.display = splash.source;
    }

    std::vector<PlayedSound> played;
    int stops = 0;
};

} // namespace

TEST_F(SplashEffectTest, WaterMovesOnlyWhereItMay)
{
    const int w = 320, h = 200;
    makePicture(w, h);
    for (int step = 0; step < 300; ++step)
        splashWaterStep(soundOutput, settings, step * 0.1);

    int changed = 0;
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
            const uint32_t pixel = splash.display.pixels[static_cast<size_t>(i) * w + j];
            const uint32_t own = splash.source.pixels[static_cast<size_t>(i) * w + j];
            // Neither colour can be a picture pixel here: 0x00CC0000 would stand for row 3264, far
            // beyond the 200 rows.
            const bool glint = pixel == 0x00CC0000u || pixel == 0x00FF0000u;
            if (glint) {
                // Glints lie on the water, right of column 120.
                EXPECT_TRUE(i >= 1 && i <= 88 && j >= 122 && j <= 256) << j << "," << i;
                continue;
            }
            // Every other pixel is its own or the one above it, in the same
            // column; row 98 keeps the shift of row 97 and so may show row 97.
            const int other = i == 98 ? 97 : std::min(i + 1, h - 1);
            // The last row has no following row, so row 199 is compared with itself and must keep
            // its own pixels.
            const uint32_t neighbour = splash.source.pixels[static_cast<size_t>(other) * w + j];
            EXPECT_TRUE(pixel == own || pixel == neighbour) << j << "," << i;
            // The water must leave this corner, columns 0 to 99 from row 171 on, exactly as it
            // was.
            if (j <= 99 && i >= 171) {
                EXPECT_EQ(pixel, own) << "the emblem moved at " << j << "," << i;
            }
            changed += pixel != own;
        }
    }
    // Without this a step that did nothing would pass. More than 6400 of the 64000 pixels must
    // differ at the end, glints not counted.
    EXPECT_GT(changed, w * h / 10);
}

TEST_F(SplashEffectTest, SmallPicturesStillAnimateInsideTheirBounds)
{
    // Lower than the glint rows and narrower than the glint columns: nothing
    // is written outside the picture (the sanitiser run checks the bounds).
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{60, 40}, {130, 1}, {1, 130}}) {
        makePicture(w, h);
        for (int step = 0; step < 100; ++step)
            splashWaterStep(soundOutput, settings, step * 0.1);
        EXPECT_EQ(splash.display.pixels.size(), static_cast<size_t>(w) * h);
    }
    // At 60 columns the picture ends before the glints begin, so a change here has to come from
    // the moving water.
    makePicture(60, 40);
    const PixelStore before = splash.display.pixels;
    // The time stands still, so the water has to move with each step and not with the clock.
    for (int step = 0; step < 20; ++step)
        splashWaterStep(soundOutput, settings, 0.0);
    EXPECT_NE(splash.display.pixels, before);
}

TEST_F(SplashEffectTest, DotsWrapAtTheEndsOfTheirRun)
{
    placeSplashDots();
    // Each dot starts in its own stretch of 15 places: 16 to 30 for the first, 31 to 45 for the
    // second. The stretches do not overlap, so no two dots start together.
    for (int k = 0; k < kSplashDots; ++k) {
        EXPECT_GE(splash.rightDots[k], 15 * (k + 1) + 1);
        EXPECT_LE(splash.rightDots[k], 15 * (k + 1) + 15);
    }
    // Right dots count up and left dots count down, so each is put at the end where its next move
    // has to wrap.
    splash.rightDots[0] = kDotRange;
    splash.leftDots[0] = 0;
    moveSplashDots();
    EXPECT_EQ(splash.rightDots[0], 0);
    EXPECT_EQ(splash.leftDots[0], kDotRange);
    EXPECT_EQ(rightDotColour(40), packPixel(215, 0, 135));
    EXPECT_EQ(leftDotColour(40), packPixel(215, 50, 215));
}

TEST_F(SplashEffectTest, SoundSwitchSilencesCuesButNotTheSplashLoop)
{
    settings.soundOff = 1;
    playSoundCue(soundOutput, settings, "sound11", "mouse");
    EXPECT_TRUE(played.empty());
    // The loop is started without the settings being passed, so the switch that silenced the cue
    // above has no say in it.
    playSplashLoop(soundOutput);
    stopSound(soundOutput);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].type, "sound0");
    EXPECT_EQ(played[0].name, "ocean0");
    EXPECT_EQ(played[0].mode, SoundMode::looped);
    EXPECT_EQ(stops, 1);

    settings.soundOff = 0;
    playSoundCue(soundOutput, settings, "sound10", "exit", SoundMode::synchronous);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[1].name, "exit");
    EXPECT_EQ(played[1].mode, SoundMode::synchronous);
}

TEST_F(SplashEffectTest, SurfInterruptsTheLoopForASecond)
{
    makePicture(8, 8);
    double now = 0.0;
    // The surf starts at a random step, and the limit of 1000 seconds keeps the loop from running
    // for ever. The time is advanced inside the call, so afterwards it holds the moment the surf
    // began.
    while (!splash.surfPlaying && now < 1000.0)
        splashWaterStep(soundOutput, settings, now += 0.1);
    ASSERT_TRUE(splash.surfPlaying);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].name, "ocean1");
    // Still within the second, so the step must neither restart the loop nor play the surf again.
    splashWaterStep(soundOutput, settings, now + 0.9);
    EXPECT_EQ(played.size(), 1u);
    // Once the second is over, the step itself brings the loop back and clears the flag.
    splashWaterStep(soundOutput, settings, now + 1.1);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[1].name, "ocean0");
    EXPECT_EQ(played[1].mode, SoundMode::looped);
    EXPECT_FALSE(splash.surfPlaying);
}
