#pragma once
// Brightness and colour of the three pictures of an aligned set: sample
// pairs where the parts overlap, read from the pictures through the engine's
// own chain (cut, load scale, stitch, rotation), and the correction that the
// load step then makes of the fitted model.

#include <array>
#include <vector>

#include "common/pixel_buffer.h"
#include "engine/align_search.h"
#include "engine/rig/rig_photometry.h"
#include "engine/warp.h"

// Where the image circle lies on the pictures, in the pixel convention of
// CircleRim (pixel edges at the integers, rows from the bottom).
struct PartCircle {
    double centreX = 0, centreY = 0, diameter = 0;
};

// Pairs of views of the same panorama places by the two parts of each
// overlap, with the geometry found by the alignment (parts at rows 0). The
// views' shots are the pictures 0, 1, 2 of the set; places near the rim of
// the circle are left out.
std::vector<PhotometricPair> partOverlapPairs(const std::array<const PixelBuffer*, 3>& pictures,
                                              const PartGeometry& geometry, const PartCircle& circle);

// The correction of the load step of picture (0, 1, 2) for a set cut at the
// geometry's frame offsets from pictures of the given height.
WarpPhotometry loadStepPhotometry(const PhotometricModel& model, int picture, const PartGeometry& geometry,
                                  const PartCircle& circle, int32_t pictureHeight);
