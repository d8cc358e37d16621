#pragma once
// The desktop program's general set: a set of any number of shots, stitched
// by warping every picture straight into the panorama with a pose per shot,
// opened from the set dialog or made by Tools > Auto align from the
// three-shot set on screen. The Tools controls correct the chosen shot's pose
// and brightness with preview, fix and undo:
//   work area 1 / 3: the previous / next shot, work area 2: shot 1;
//   single / multi: the chosen shot or every shot at once;
//   rotate left / right: roll; the main dialog's arrows: yaw and pitch
//   (0.1 degree times the step multiplier);
//   brightness slider 1: the chosen shot's brightness, its reset button back
//   to neutral; the Fix buttons fix the correction, Edit > Undo drops a
//   pending one or undoes the last fix.
// The three-part corrections that have no meaning for such a set (distances,
// seams, morphing, Clear Logic, normalisation, colour levels) do nothing.

#include <string>
#include <vector>

// Reads, measures and shows a set; false, with the reason, when it cannot.
bool openGeneralSet(const std::vector<std::string>& paths, std::string& reason);

// Aligns the general set on screen, or the three-shot set on screen made a
// general one; false, with the reason, when no geometry was found (the
// panorama is then as it was).
bool autoAlignGeneralSet(std::string& reason);

// Edit > Undo for a general set; false when none is on screen.
bool undoGeneralSet();

// Drops the set once another panorama has replaced it.
void forgetGeneralSetUnlessShown();

// The Tools dialogs' handlers (installed as generalSetTools).
void installGeneralSetTools();
