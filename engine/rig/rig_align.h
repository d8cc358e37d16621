#pragma once
// Finds the geometry of a general fisheye set by itself: the shared lens
// (projection, field of view, radial correction) and a pose per shot, from
// features matched where the shots overlap, refined by a bundle adjustment;
// where features are too few, a photometric search from a coarse global start.

#include <cstdint>
#include <string>
#include <vector>

#include "common/pixel_buffer.h"
#include "engine/rig/rig_geometry.h"

// Matches between two shots that survived the outlier rejection.
struct RigOverlapMatches {
    int32_t first = 0;  // shot indices, first < second
    int32_t second = 0;
    int32_t matches = 0;
};

enum class RigAlignMethod : int32_t {
    features = 0,    // matched features and a bundle adjustment
    photometric = 1, // too few features: the photometric search
};

struct RigAlignResult {
    RigGeometry geometry;
    RigAlignMethod method = RigAlignMethod::features;
    std::vector<RigOverlapMatches> overlaps;
    double residualPixels = 0; // root mean square reprojection error of the matches
    // The photometric search's measure instead: one minus the correlation of
    // the overlaps' grey samples, averaged over the overlaps.
    double greyResidual = 0;
};

// Aligns the shots (pictures bottom row first, as the readers give them) from
// a start geometry, which holds the measured circles, the lens to start from
// and the nominal headings. False, with the reason, when no geometry can be
// found.
bool alignRig(const std::vector<const PixelBuffer*>& pictures, const RigGeometry& start, RigAlignResult& result,
              std::string& reason);
