#pragma once
// The panorama a new set is to replace, kept while the new set loads: a set
// that is abandoned (its positioning closed, a picture that cannot be read)
// then leaves the panorama, its pictures and its positioning as they were.

#include <array>
#include <string>

#include "acquisition/fisheye_positioning.h"
#include "engine/panorama_project.h"

struct Stitcher;

struct KeptPanorama {
    PanoramaProject project;
    FisheyePositioning positioning;
    std::array<std::string, 3> paths;
};

// A copy of the project, the positioning and the set's paths.
KeptPanorama keepPanorama(Stitcher& stitcher);

// Puts the kept state back, with the viewer's tables for its width and the
// Tools dialogs showing its values; the busy flag is cleared.
void restorePanorama(Stitcher& stitcher, KeptPanorama&& kept);

// A new set starts without the previous one's nadir logo.
void dropNadirLogo(Stitcher& stitcher);
