#pragma once
// State of the stitcher's shell: guards of its dialogs, the display measured
// at start-up, the [360] viewer's image memory and the menu switches that
// other parts read.

#include <cstdint>
#include <string>
#include <vector>

extern int setDialogOpen;
extern int exitConfirmOpen;
extern int infoBoxOpen;
extern int optionsOpen;
extern int logoDialogOpen;

// This platform offers no display-mode switch: the display is measured only,
// so displayWasSwitched stays 0.
struct DisplayMode {
    int width = 0, height = 0, bitsPerPixel = 0;
};
extern int displayWasSwitched;
extern DisplayMode savedDisplay;

constexpr size_t kViewerImageBytes = 2000000;
extern std::vector<uint8_t> viewerImageMemory;

// Folder of the logo dialog, ending in "/".
extern std::string logoFolder;

// Check mark of menu command MenuId::seamLines: the Zentra view draws the seam centre lines.
extern bool seamLinesOn;
