#pragma once
// Preview-and-fix sequencing of the corrections: previews change only the part
// images, fixes commit them to the part sources and put the correction values
// back to neutral. In automatic compile mode the pending correction is fixed
// the moment a correction of another kind starts.

#include "engine/engine_codes.h"

void stageSwitch();
void transformStep();
void rotationPreview();
void stitchPreview();
void restitch();
void stitchFix();
void resetCorrections();
void undoPreview();
void applyStoredRotation();
void enablePanoramaCommands();

// What follows the loading of a set: the stored distances, the automatic
// stitch, the stored rotation and the brightness normalisation as the
// settings ask, then the panorama commands are enabled.
void runSetLoadedSequence();
