#pragma once
// Base of every test fixture: each test starts and ends with the program's
// globals at their start values and has a fresh stitcher of its own, so that
// the tests run in any order.

#include <gtest/gtest.h>

#include "engine/stitcher.h"
#include "shell/shell_state.h"

class FreshStateTest : public ::testing::Test {
protected:
    FreshStateTest() { resetShellState(); }
    ~FreshStateTest() override { resetShellState(); }

    Stitcher stitcher;
    PanoramaProject& project = stitcher.project;
    PixelBuffer& currentPicture = stitcher.currentPicture;
    SetPictures& setPictures = stitcher.setPictures;
    FisheyePositioning& positioning = stitcher.positioning;
    NadirLogoPicture& nadirLogoPicture = stitcher.nadirLogoPicture;
    NadirStrip& nadirStrip = stitcher.nadirStrip;
    UiHooks& uiHooks = stitcher.uiHooks;
    SoundOutput& soundOutput = stitcher.soundOutput;
    SettingsRecord& settings = stitcher.settings;
    SettingsRecord& defaultSettings = stitcher.defaultSettings;
    std::array<std::string, 3>& fisheyePaths = stitcher.fisheyePaths;
};
