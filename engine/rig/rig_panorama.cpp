#include "engine/rig/rig_panorama.h"

#include "engine/panorama_project.h"
#include "engine/stitcher.h"

bool showRigPanorama(Stitcher& stitcher, const RigPictures& set, const RigGeometry& geometry, const RigWarpOptions& options,
                     std::string& reason)
{
    const int32_t n = rigPanoramaHeight(geometry);
    PixelBuffer panorama;
    panorama.allocate(2 * n, n, kSpareRows);
    if (!warpRig(set.pointers(), geometry, options, panorama, reason))
        return false;
    preparePanorama(stitcher, 2 * n, n);
    stitcher.project.panorama.pixels.swap(panorama.pixels);
    return true;
}
