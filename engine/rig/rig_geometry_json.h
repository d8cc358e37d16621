#pragma once
// The geometry of a general set as JSON, so that a set aligned once can be
// stitched again without a search:
//
// {"lens": {"projection": 1, "fieldOfView": 191.5, "a": 0.37, "b": -0.7,
//           "c": 0.4, "vignetteK1": -0.22, "vignetteK2": 0.22, "vignetteK3": -0.41},
//  "shots": [{"width": 1920, "height": 1280,
//             "circle": {"centreX": 960.4, "centreY": 641.2, "radius": 632.1},
//             "pose": {"yaw": 0, "pitch": 0.4, "roll": -0.2},
//             "photometry": {"exposure": 1, "whiteBalance": [1, 1, 1]}}, ...],
//  "method": "features", "overlaps": [{"first": 0, "second": 1, "matches": 212}],
//  "residualPixels": 0.61}
//
// Keys are camelCase; positions are picture pixels from the top-left corner
// (y down), angles degrees, the projection the number LensProjection gives
// it. "method", "overlaps" and "residualPixels" are the alignment's report;
// a file without them, or without "photometry" and the lens's correction
// terms, reads as well (they default to none).

#include <string>

#include "engine/rig/rig_align.h"
#include "engine/rig/rig_geometry.h"

// The whole alignment result, one object on several lines.
std::string rigAlignmentJson(const RigAlignResult& result);

// A geometry alone, as a stitch without alignment used it.
std::string rigGeometryJson(const RigGeometry& geometry);

// Reads the geometry of either form; the report is ignored. False, with the
// reason, for text that is no such object or holds values a stitch cannot
// use (a size, count or number out of range); geometry is then unchanged.
bool readRigGeometryJson(const std::string& text, RigGeometry& geometry, std::string& reason);

// The largest geometry file read, in bytes.
constexpr size_t kMostRigGeometryBytes = 1 << 20;
