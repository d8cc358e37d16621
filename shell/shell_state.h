#pragma once
// State of the stitcher's shell: guards of its dialogs, the display measured
// at start-up and the menu switches that other parts read.

#include <cstdint>
#include <string>
#include <vector>

// Set while the dialog is open, so that its command raises it instead of
// opening a second one.
struct DialogGuards {
    bool setDialog = false;
    bool exitConfirm = false;
    bool infoBox = false;
    bool options = false;
    bool logoDialog = false;
};
extern DialogGuards dialogOpen;

// This platform offers no display-mode switch: the display is measured only,
// so displayWasSwitched stays false.
struct DisplayMode {
    int width = 0, height = 0, bitsPerPixel = 0;
};
extern bool displayWasSwitched;
extern DisplayMode savedDisplay;

// Check mark of menu command MenuId::seamLines: the Zentra view draws the seam centre lines.
extern bool seamLinesOn;

// Puts the globals above and the splash animation back to their values at
// program start (the engine's state is a fresh Stitcher).
void resetShellState();
