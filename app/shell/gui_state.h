#pragma once
// One reset for the whole program's state, windows' side included.

// Puts every global back to its value at program start (engine, shell,
// tooltip switch, logo converter's picture), starts a fresh desktop stitcher
// and general set, and installs the windows' hooks again; the windows
// themselves stay as they are.
void resetGuiState();
