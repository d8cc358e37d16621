#pragma once
// Where the alignment of a general set starts, and what a stitch without
// alignment uses: the circle measured on each picture, the lens from the
// camera data when it is known, and headings spread evenly.

#include <string>
#include <vector>

#include "common/pixel_buffer.h"
#include "engine/rig/rig_geometry.h"

// Where the start lens came from.
enum class RigLensSource : int32_t {
    database = 0, // the camera data named a lens the lens database knows
    standard = 1, // the equidistant lens the three-part stitch assumes
};

struct RigStartNotes {
    RigLensSource lensSource = RigLensSource::standard;
    std::string lensName; // the database's name of the lens, when found
};

// pictures bottom row first; paths are the files they came from (for EXIF).
// False, with the reason, when a picture shows no image circle.
bool startRigGeometry(const std::vector<const PixelBuffer*>& pictures, const std::vector<std::string>& paths,
                      RigGeometry& start, std::string& reason);
bool startRigGeometry(const std::vector<const PixelBuffer*>& pictures, const std::vector<std::string>& paths,
                      RigGeometry& start, RigStartNotes& notes, std::string& reason);

// The field of view (degrees) the three-part stitch assumes for a circle of
// this diameter in a picture of this height: the load step widens the circle
// to 20/19 of the part (diameter below the height) or 30/29, and the part's
// width stands for 180 degrees.
double standardFieldOfView(double diameter, int32_t height);
