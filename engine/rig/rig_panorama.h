#pragma once
// The panorama of a general set as the engine's panorama, so that the tools
// that work on the panorama (logo, sharpen, viewer, save) take it as they
// take the three-part stitch's.

#include <string>

#include "engine/rig/rig_geometry.h"
#include "engine/rig/rig_set.h"
#include "engine/rig/rig_warp.h"

struct Stitcher;

// Prepares the engine for the set's N (rigPanoramaHeight) and warps the set
// into its panorama; the set's first three paths become the stitcher's
// fisheyePaths. False, with the reason, when the warp refuses the inputs; the
// engine is then left as it was.
bool showRigPanorama(Stitcher& stitcher, const RigPictures& set, const RigGeometry& geometry,
                     const RigWarpOptions& options, std::string& reason);

// The set warped again into the engine's panorama, for a correction of its
// geometry: in place when the panorama is the set's already, else as
// showRigPanorama does.
bool refreshRigPanorama(Stitcher& stitcher, const RigPictures& set, const RigGeometry& geometry,
                        const RigWarpOptions& options, std::string& reason);
