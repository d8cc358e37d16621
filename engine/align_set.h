#pragma once
// Automatic alignment of the loaded set, within the stitcher's own
// parameters so that the result stays editable by hand: the frame offsets and
// the focus of the measured image circle, the two distances, the columns of
// parts 2 and 3 and the rotations of the three parts that make the overlaps
// agree best, then brightness levels that even out the overlaps.

#include <array>
#include <cstdint>

#include "engine/align_photometry.h"
#include "engine/align_search.h"
#include "engine/rig/rig_photometry.h"

struct Stitcher;

struct SetAlignment {
    PartGeometry geometry;
    // Exposure and white balance of pictures 1, 2, 3 and the lens's fall-off,
    // from the overlaps; the load step divides them out.
    PhotometricModel photometry;
    bool photometryFitted = false;
    // What is left after that correction, as pending brightness levels:
    // offsets 128 - level that keep the panorama's overall brightness.
    std::array<int32_t, 3> partBrightness{128, 128, 128};
    bool rimMeasured = false; // false: the detected circle was used as it is
    // The circle in picture 1 as shown (turned when portrait): edges at whole
    // pixels, rows from the bottom; and that picture's size.
    double circleCentreX = 0, circleCentreY = 0, circleDiameter = 0;
    int32_t pictureWidth = 0, pictureHeight = 0;
    PartCircle circle; // the same circle, for the photometric correction
    double startRms = 0, endRms = 0; // grey levels, overlaps of the reduced copies
    double searchSeconds = 0;        // the search alone, without decoding and warps
    double photometrySeconds = 0;    // sampling the overlaps and fitting the model
};

// Chooses the alignment of the stitcher's set (its fisheyePaths) from its
// pictures, starting at the detected circle; the panorama must have been
// prepared for the set. False when no set is loaded or a picture cannot be
// read or differs in size.
bool findSetAlignment(Stitcher& stitcher, SetAlignment& alignment);

// Rebuilds the parts with an alignment through the engine's own steps (cut,
// load with the photometric correction, stitch, rotation), normalises them
// when the settings ask for it, as after loading, lays them, and previews
// the brightness levels. The values go where the positioning dialog, the
// Tools dialogs and the settings record keep them: frame offsets and focus,
// stored distances, part offsets, and the levels on the brightness sliders
// (pending like a slider move). Pending previews are discarded: the parts are
// rebuilt from the pictures.
void applySetAlignment(Stitcher& stitcher, SetAlignment& alignment);

// Both, as a busy step that reports its progress. True when the set was aligned, false
// when it was left as it was.
bool alignSet(Stitcher& stitcher, SetAlignment* result = nullptr);
