#pragma once
// One reset for the program's state below the windows.

// Puts every global of the engine and of the layers below it back to its
// value at program start: the settings and their folders, the sound output,
// the current picture, the positioning, the set's paths, the project, the
// nadir logo and its strip, the window hooks (none installed) and the vector
// switch of the warp. A new set, a test, or a program that runs the engine
// twice starts from here.
void resetEngineState();
