#pragma once
// Preview-and-fix sequencing of the corrections: previews change only the part
// images, fixes commit them to the part sources and put the correction values
// back to neutral. In automatic compile mode the pending correction is fixed
// the moment a correction of another kind starts.

#include "engine/engine_codes.h"

struct Stitcher;

// Called when a Tools command starts a correction (project.stageCode holds
// its kind) and before a save. Unless settings.compileMode is kCompileManual and
// when the kind differs from project.previousStage, fixes the pending
// correction of the previous kind: brightness into the part sources (levels
// back to 127), a rotation of part k by transformStep, the stitch by
// stitchFix; each with the "auto" cue. Then previousStage takes the stage
// code, stageCode becomes kStageNone and the panorama is reassembled.
void stageSwitch(Stitcher& stitcher);

// The fix of a rotation: reads the work area's angle in project.partRotation
// and turns the source of that part (kWorkAreaPart1 .. kWorkAreaPart3), or
// of all three parts by that angle when allParts is set, with the full cubic
// warp into the part images, which are committed to the sources. Then
// reassembles the panorama and puts the corrections back to neutral
// (resetCorrections). Another work area turns nothing for one part
// and all parts by 0 degrees. Runs as a busy step (the transforming stage).
void transformStep(Stitcher& stitcher, int workArea, bool allParts);

// The fast preview of a rotation while its slider moves: the image of the
// work area's part (or all three images when allParts is set) becomes its
// source turned by the work area's angle in project.partRotation, each pixel
// taken from its nearest source pixel. Another work area reuses
// project.previewAngle, the angle of the previous preview, and addresses part
// 3 when one part is meant; the sources stay as they are. Shows the part
// values in the Tools dialog and reassembles the panorama.
void rotationPreview(Stitcher& stitcher, int workArea, bool allParts);

// The fast preview of the stitch with the current projection values: each
// pixel of the three part images is its source's pixel at the rounded stitch
// position (mapStitch), clamped to the part. Reassembles the panorama; the
// sources stay as they are.
void stitchPreview(Stitcher& stitcher);

// Called after a distance or the angle span was changed: clamps the two
// distances to 0.01 .. 2 and the angle span to 1 .. 2 pi, derives the
// projection values, reports the distances and a stitch pending, and
// runs stitchPreview.
void restitch(Stitcher& stitcher);

// The fix of the stitch: warps every part source with the full cubic stitch
// into its image, commits it and lays it into the panorama; then puts the
// corrections back to neutral and recomposes the seams (which refreshes the
// views). Runs as a busy step (the stitching stage).
void stitchFix(Stitcher& stitcher);

// Puts the corrections back to neutral after a fix: no rotation, distances
// and angle span 1, load scale 1; updates the projection values and reports
// the corrections (no rotation, the distances, no stitch pending).
void resetCorrections(Stitcher& stitcher);

// Menu command Undo: the part images go back to their sources (every preview
// since the last fix is dropped), the correction values go back to the
// committed ones (no rotation, brightness levels 127 with the sliders, the
// distances of the last fix or of the loaded set), nothing is left pending
// and the panorama is reassembled.
void undoPreview(Stitcher& stitcher);

// Reports the corrections as the project holds them (a project put back):
// the work area's rotation, the distances, whether a distance preview waits
// to be fixed, and the single or multi mode.
void reportCorrections(Stitcher& stitcher);

// Part of the set-loaded sequence: when settings.autoRotateOn is set, part 1
// takes settings.storedRotation and all three parts are turned by it (preview,
// then fix); the work area becomes part 1.
void applyStoredRotation(Stitcher& stitcher);

// Enables the main window's commands that need a panorama (through the hook).
void enablePanoramaCommands(Stitcher& stitcher);

// What follows the loading of a set: the stored distances, the automatic
// stitch, the stored rotation and the brightness normalisation as the
// settings ask, then the panorama commands are enabled. Ends with the busy
// flag clear and no pending correction (stageCode and previousStage none).
void runSetLoadedSequence(Stitcher& stitcher);
