#pragma once
// The stitcher's start-up sequence: cursors, settings, splash screen, the
// display check, then the main window until the exit is confirmed.

// Returns the program's exit status.
int runStitcher();
