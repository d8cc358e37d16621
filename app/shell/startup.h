#pragma once
// The stitcher's start-up sequence: cursors, settings, splash screen, the
// display check, then the main window until the exit is confirmed.

#include <string>

// Returns the program's exit status. With a picture given, the set dialog
// opens on its folder once the main window is there, the first picture of
// the set it belongs to selected.
int runStitcher(const std::string& givenPicture = "");
