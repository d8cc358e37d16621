#pragma once
// A general set from its files to its geometry: the pictures read side by
// side, then the geometry given for them (a geometry file), or the start
// geometry measured on them, aligned on request.

#include <string>
#include <vector>

#include "common/pixel_buffer.h"
#include "engine/rig/rig_align.h"
#include "engine/rig/rig_geometry.h"
#include "engine/rig/rig_photometry.h"
#include "engine/rig/rig_start.h"

struct Stitcher;

struct RigPictures {
    std::vector<std::string> paths;
    std::vector<PixelBuffer> pictures; // bottom row first
    std::vector<const PixelBuffer*> pointers() const;
};

// Reads every file on the worker threads. False, with the reason, when a
// file cannot be read or a picture cannot make a panorama on this machine.
bool readRigPictures(Stitcher& stitcher, const std::vector<std::string>& paths, RigPictures& set,
                     std::string& reason);

struct RigSetOptions {
    const RigGeometry* given = nullptr; // used as it is: no measuring, no search
    bool align = false;                 // search from the start geometry
};

struct RigSetGeometry {
    RigGeometry geometry;
    RigStartNotes start;
    bool aligned = false;
    RigAlignResult alignment; // when aligned
    // When aligned: exposure, white balance and the fall-off fitted from the
    // overlaps, which the geometry (and the alignment's) then holds.
    PhotometricModel photometry;
};

// An aligned geometry gets its light fitted from the overlaps as well.
// False, with the reason, when a given geometry does not fit the pictures
// (another number of shots or another picture size), a picture shows no
// circle or the alignment finds nothing.
bool findRigGeometry(const RigPictures& set, const RigSetOptions& options, RigSetGeometry& found,
                     std::string& reason);
