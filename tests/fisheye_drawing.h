#pragma once
// Synthetic fisheye pictures for the detection and cutting tests.

#include <cstdint>
#include <string>

#include "common/pixel_buffer.h"

struct DrawnCircle {
    int32_t width = 0, height = 0;
    double centreX = 0, centreY = 0; // pixel units, rows from the bottom
    double diameter = 0;
};

// A textured bright disc on black; each heading draws another texture.
PixelBuffer drawFisheye(const DrawnCircle& circle, int heading);

// Writes a picture as a JPEG file of high quality.
void writeJpeg(const std::string& path, const PixelBuffer& picture);
