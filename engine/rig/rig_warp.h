#pragma once
// The stitch of a general fisheye set: every shot goes from its picture
// straight into the 2N x N equirectangular panorama in one cubic resampling,
// from its whole image circle, with the lens's fall-off and the shot's
// exposure and white balance divided out on the way. Where shots overlap they
// are cross-faded with weights that fall off towards each circle's rim.

#include <cstdint>
#include <string>
#include <vector>

#include "common/pixel_buffer.h"
#include "engine/rig/rig_cap_fill.h"
#include "engine/rig/rig_geometry.h"

// Share of an overlap that shows the nearer shot alone on each side; the band
// between is a linear cross-fade (0.30 leaves 40 % of the overlap to the fade).
constexpr double kRigDefaultSeamSize = 0.30;

struct RigWarpOptions {
    double seamSize = kRigDefaultSeamSize; // 0 to below 0.5
    RigCapFill* capFill = nullptr;         // when given: what the fill of unseen caps did
};

// N for a set: the height of its tallest picture, so that N is the picture
// height for a set of equal pictures and no shot of a mixed set is shrunk.
int32_t rigPanoramaHeight(const RigGeometry& geometry);

// Fills panorama (2N x N, bottom row first, its spare rows left alone) from
// the pictures (bottom row first, one per shot of geometry, of the shot's
// size). The outer few pixels of each circle (fringes, flare, the
// anti-aliased edge) weigh nothing where another shot sees the place. Caps
// at the zenith or nadir that no shot sees are filled from the ring around
// them (fillUnseenCaps); other pixels that no shot sees become black. False,
// with the reason, when the inputs do not fit together; the panorama is then
// unchanged.
bool warpRig(const std::vector<const PixelBuffer*>& pictures, const RigGeometry& geometry,
             const RigWarpOptions& options, PixelBuffer& panorama, std::string& reason);
