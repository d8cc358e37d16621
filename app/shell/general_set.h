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

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/kept_panorama.h"
#include "engine/rig/rig_session.h"

// What the windows keep of the general set they show.
struct GeneralSetState {
    // The brightness slider's neutral level.
    static constexpr int32_t kNeutralLevel = 127;

    RigSession session;
    // The three-part panorama that Auto align turned into a general set, for
    // the undo that goes back past the alignment.
    std::unique_ptr<KeptPanorama> threePartPanorama;
    // The slider's level of the chosen shot's previewed brightness.
    int32_t brightnessLevel = kNeutralLevel;
};

// The desktop program's one general set; resetGuiState() makes it fresh again.
inline GeneralSetState& desktopGeneralSet()
{
    static GeneralSetState state;
    return state;
}

// Reads, measures and shows a set; false, with the reason, when it cannot.
bool openGeneralSet(GeneralSetState& state, const std::vector<std::string>& paths, std::string& reason);

// Aligns the general set on screen, or the three-shot set on screen made a
// general one; false, with the reason, when no geometry was found (the
// panorama is then as it was).
bool autoAlignGeneralSet(GeneralSetState& state, std::string& reason);

// Edit > Undo for a general set; false when none is on screen.
bool undoGeneralSet(GeneralSetState& state);

// Drops the set once another panorama has replaced it.
void forgetGeneralSetUnlessShown(GeneralSetState& state);

// The Tools dialogs' handlers (installed as generalSetTools), working on state.
void installGeneralSetTools(GeneralSetState& state);
