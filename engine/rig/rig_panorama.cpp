/*
 * Warps a set into a 2n by n panorama for the stitcher, either through a fresh buffer that
 * replaces the project's or, once a general set of the same size is in place, directly into the
 * existing one.
 */
#include "engine/rig/rig_panorama.h"

#include "engine/panorama_project.h"
#include "engine/stitcher.h"

bool showRigPanorama(Stitcher& stitcher, const RigPictures& set, const RigGeometry& geometry,
                     const RigWarpOptions& options, std::string& reason)
{
    const int32_t n = rigPanoramaHeight(geometry);
    PixelBuffer panorama;
    panorama.allocate(2 * n, n, kSpareRows);
    // The warp goes into a local buffer first, so a refusal returns before the stitcher has been
    // touched.
    if (!warpRig(set.pointers(), geometry, options, panorama, reason))
        return false;
    preparePanorama(stitcher, 2 * n, n);
    stitcher.project.panorama.pixels.swap(panorama.pixels);
    stitcher.project.generalSet = true;
    // The set's first pictures stand for it where the engine names its files:
    // the save carries the first one's camera data.
    std::array<std::string, 3>& fisheyePaths = stitcher.fisheyePaths;
    for (size_t k = 0; k < fisheyePaths.size(); ++k)
        fisheyePaths[k] = k < set.paths.size() ? set.paths[k] : std::string();
    return true;
}

bool refreshRigPanorama(Stitcher& stitcher, const RigPictures& set, const RigGeometry& geometry,
                        const RigWarpOptions& options, std::string& reason)
{
    const PanoramaProject& project = stitcher.project;
    const int32_t n = rigPanoramaHeight(geometry);
    // A corrected geometry can change n, and the old buffer would then have the wrong size.
    if (!project.generalSet || project.panorama.height != n || project.panorama.width != 2 * n)
        return showRigPanorama(stitcher, set, geometry, options, reason);
    return warpRig(set.pointers(), geometry, options, stitcher.project.panorama, reason);
}
