#pragma once
// One reset for the program's state below the windows that a stitcher does
// not hold yet.

// Puts every global of the engine and of the layers below it back to its
// value at program start: the set's paths. A new set, a test, or a program
// that runs the engine twice starts from here, with a fresh Stitcher.
void resetEngineState();
