#pragma once
// A general set open in the desktop program: its pictures, the geometry fixed
// so far, the correction being previewed on top of it, and the fixed
// geometries to go back to. Corrections follow the preview-and-fix rule of
// the three-part corrections: a preview changes only the previewed geometry,
// a fix makes it the fixed one, undo returns to the one before.

#include <string>
#include <vector>

#include "engine/rig/rig_set.h"

enum class RigCorrection : int32_t {
    yaw = 0,        // degrees
    pitch = 1,      // degrees
    roll = 2,       // degrees
    brightness = 3, // the shot shown brighter by this factor (1 neutral)
};

struct RigSession {
    RigPictures set;
    RigGeometry fixed;
    RigGeometry preview;
    std::vector<RigGeometry> undo; // the fixed geometry before each fix
    int32_t shot = 0;              // 0-based: the shot corrections act on
    bool allShots = false;         // corrections act on every shot at once
    bool open() const { return !set.pictures.empty(); }
};

// Reads the pictures and measures their start geometry; on failure the
// session is left as it was.
bool openRigSession(Stitcher& stitcher, RigSession& session, const std::vector<std::string>& paths,
                    std::string& reason);

// Aligns from the fixed geometry; the result is fixed at once, undoable.
bool alignRigSession(RigSession& session, std::string& reason);

// The previewed value of a correction on the chosen shot, relative to the
// fixed one: the angle added, or the brightness factor.
double rigCorrectionValue(const RigSession& session, RigCorrection correction);

// Sets the previewed correction of the chosen shot (or of every shot) to
// value relative to the fixed geometry.
void previewRigCorrection(RigSession& session, RigCorrection correction, double value);

bool rigCorrectionPending(const RigSession& session);

// The preview becomes the fixed geometry; false when nothing was pending.
bool fixRigCorrection(RigSession& session);

// A pending preview is dropped; without one, the fix before is undone.
// False when there is nothing to undo.
bool undoRigCorrection(RigSession& session);

// Moves the chosen shot by step (wrapping around the set).
void chooseRigShot(RigSession& session, int32_t step);
