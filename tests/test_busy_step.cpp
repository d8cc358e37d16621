#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/settings_record.h"
#include "common/sound_cues.h"
#include "engine/busy_step.h"
#include "engine/compile_driver.h"
#include "engine/load_fisheye.h"
#include "engine/save_panorama.h"
#include "tests/engine_fixture.h"
#include "tests/fisheye_drawing.h"
#include "tests/test_support.h"

namespace {

struct Failure : std::runtime_error {
    Failure() : std::runtime_error("window gone") {}
};

// The windows' side of a step: the stages reported, the last progress
// reported (done), and a failure of the windows while the step runs.
class BusyStepTest : public EngineFixture {
protected:
    void SetUp() override
    {
        prepare(64); // one progress step per part warp
        settings.soundOff = 0;
        uiHooks.stageChanged = [this](EngineStage stage) { stages.push_back(stage); };
        uiHooks.progressChanged = [this](int64_t done, int64_t) { progressDone = done; };
    }
    // Messages are let through before a step too (the positioning of a load).
    void failWhenMessagesRunInAStep()
    {
        uiHooks.processPendingMessages = [this] {
            if (!stages.empty())
                throw Failure();
        };
    }
    void failWhenASoundPlays()
    {
        soundOutput.play = [](const std::string&, const std::string&, SoundMode) { throw Failure(); };
    }

    std::vector<EngineStage> stages;
    int64_t progressDone = -1;
};

} // namespace

// An exception from the windows in the middle of a long step leaves them
// unlocked and no progress shown, and the step's stage was reported first.
TEST_F(BusyStepTest, AFailingStepLeavesTheWindowsUnlocked)
{
    ScratchFolder folder;
    const std::string fisheye = folder.file("fish0001.jpg");
    writeJpeg(fisheye, drawFisheye(DrawnCircle{800, 600, 410, 290, 560}, 1));
    struct Case {
        const char* step;
        std::function<void()> failure;
        std::function<void()> run;
        std::vector<EngineStage> stages;
    };
    const Case cases[] = {
        {"transform", [this] { failWhenMessagesRunInAStep(); }, [this] { transformStep(stitcher, 2, true); }, {EngineStage::transforming}},
        {"stitch fix", [this] { failWhenMessagesRunInAStep(); }, [this] { stitchFix(stitcher); }, {EngineStage::stitching}},
        {"JPEG save", [this] { failWhenASoundPlays(); }, [&] { savePanoramaJpeg(stitcher, folder.file("p.jpg")); }, {}},
        {"BMP save", [this] { failWhenASoundPlays(); }, [&] { savePanoramaBmp(stitcher, folder.file("p.bmp")); }, {}},
        {"load", [this] { failWhenMessagesRunInAStep(); }, [&] { loadFisheyeIntoPart(stitcher, fisheye, 1); }, {EngineStage::loading}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        stages.clear();
        progressDone = -1;
        fisheyePaths = {fisheye, fisheye, fisheye};
        c.failure();
        EXPECT_THROW(c.run(), Failure);
        EXPECT_FALSE(project.busyFlag);
        EXPECT_EQ(progressDone, 0);
        EXPECT_EQ(stages, c.stages);
        uiHooks.processPendingMessages = nullptr;
        soundOutput.play = nullptr;
    }
}

// A step inside another keeps the outer one's lock; the busy flag is set
// while a step runs.
TEST_F(BusyStepTest, NestedStepKeepsTheOuterLock)
{
    bool busyDuringSave = false;
    soundOutput.play = [&](const std::string&, const std::string&, SoundMode) { busyDuringSave = project.busyFlag; };
    {
        const BusyStep outer(stitcher);
        ScratchFolder folder;
        ASSERT_TRUE(savePanoramaBmp(stitcher, folder.file("p.bmp")));
        EXPECT_TRUE(project.busyFlag);
    }
    EXPECT_TRUE(busyDuringSave);
    EXPECT_FALSE(project.busyFlag);
}
