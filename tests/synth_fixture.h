#pragma once
// Synthetic fisheye sets of the built-in interior for the tests that stitch,
// kept apart from the renderer's own types.

#include <array>
#include <cstdint>
#include <string>

#include "common/pixel_buffer.h"

// Renders pictures 1 to 3 of a set ("set0001.jpg" to "set0003.jpg") into the
// folder, with the image circle where the default settings cut the frame
// (offsets 207 and 6, focus 0.967) in pictures of the given size. With truth
// given, also renders the ground truth (2 height x height) into it. Returns
// the three paths; empty paths when the set could not be written.
std::array<std::string, 3> renderDefaultCutSet(const std::string& folder, int32_t width, int32_t height,
                                               int32_t supersampling, int32_t jpegQuality, PixelBuffer* truth);
