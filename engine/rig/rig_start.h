#pragma once
// Where the alignment of a general set starts, and what a stitch without
// alignment uses: the circle measured on each picture, the lens from the
// camera data when it is known, and headings spread evenly.

#include <string>
#include <vector>

#include "common/pixel_buffer.h"
#include "engine/rig/rig_geometry.h"

// pictures bottom row first; paths are the files they came from (for EXIF).
// False, with the reason, when a picture shows no image circle.
bool startRigGeometry(const std::vector<const PixelBuffer*>& pictures, const std::vector<std::string>& paths,
                      RigGeometry& start, std::string& reason);
