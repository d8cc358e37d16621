/*
 * Paints a textured disc pixel by pixel and compresses such a buffer to a JPEG file on disk. Both
 * functions treat row 1 as the bottom row, so a drawn picture can go straight into the writer.
 */
#include "tests/fisheye_drawing.h"

#include <cmath>
#include <vector>

#include <turbojpeg.h>

#include "tests/test_support.h"

PixelBuffer drawFisheye(const DrawnCircle& circle, int heading)
{
    PixelBuffer picture;
    picture.allocate(circle.width, circle.height);
    const double radius = circle.diameter / 2;
    for (int32_t y = 0; y < circle.height; ++y)
        for (int32_t x = 0; x < circle.width; ++x) {
            // Pixel centres at x + 0.5: the disc is centred at (centreX, centreY) in pixel units.
            const double dx = x + 0.5 - circle.centreX, dy = y + 0.5 - circle.centreY;
            if (dx * dx + dy * dy > radius * radius)
                continue;
            const double phase = 0.9 * heading;
            // Both waves stay within -1 to 1, so red spans 90 to 210, green 90 to 190 and blue 90
            // to 170: no clamping is needed.
            const double a = std::sin(x * 0.031 + phase) * std::cos(y * 0.027 - phase);
            const double b = std::sin((x + y) * 0.011 + 2 * phase);
            const int red = static_cast<int>(150 + 60 * a);
            const int green = static_cast<int>(140 + 50 * b);
            const int blue = static_cast<int>(130 + 40 * a * b);
            picture.at(x + 1, y + 1) = packPixel(red, green, blue);
        }
    return picture;
}

void writeJpeg(const std::string& path, const PixelBuffer& picture)
{
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // With jpeg null and size 0 TurboJPEG allocates the output itself, hence tjFree below. 4:4:4
    // keeps colour at full resolution.
    tjCompress2(handle, reinterpret_cast<const unsigned char*>(picture.data()), picture.width,
                picture.width * 4, picture.height, TJPF_BGRX, &jpeg, &size, TJSAMP_444, 95, TJFLAG_BOTTOMUP);
    writeBytes(path, std::vector<uint8_t>(jpeg, jpeg + size));
    tjFree(jpeg);
    tjDestroy(handle);
}
