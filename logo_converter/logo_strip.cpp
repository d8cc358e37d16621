/*
 * Turns the logo's bytes into pixels and the pixels into a JPEG strip. loadLogoPicture fills the
 * caller's LogoSource and records the outcome of the size check in its width and height;
 * convertLogo reads those two fields, so it works only after a load that found 500 x 500. It then
 * has buildLogoStrip sample the picture along rays from the centre and passes the result to the
 * JPEG writer.
 */
#include "logo_converter/logo_strip.h"

#include <algorithm>
#include <cmath>

#include "imaging/decode_picture.h"
#include "imaging/jpeg_encoder.h"

namespace {

constexpr int32_t kLogoCentre = 250;
constexpr int32_t kInadmissibleSide = 480;
constexpr int32_t kStripQuality = 80;

int32_t nearestInt(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

std::string inadmissibleSize(int32_t width, int32_t height)
{
    return " Inadmissible size of the image: " + std::to_string(width) + "x" + std::to_string(height);
}

} // namespace

std::string loadLogoPicture(LogoSource& source, const std::vector<uint8_t>& bytes, std::string* decodeFailure)
{
    // Allocated on the first load only, 500 * 20000 pixels, and reused by later ones.
    if (source.pixels.empty())
        source.pixels.assign(kLogoSide * kLogoSourceRows, 0u);
    int32_t width = 0, height = 0;
    if (decodeFailure)
        decodeFailure->clear();
    // A logo larger than 500 x 500 is refused from its header: nothing of it
    // is decoded, whatever size it declares.
    if (readJpegSize(bytes.data(), bytes.size(), width, height) && (width > kLogoSide || height > kLogoSide)) {
        source.pictureWidth = source.pictureHeight = 0; // nothing to show
        source.width = source.height = kInadmissibleSide;
        return inadmissibleSize(width, height);
    }
    if (!decodePicture(bytes, source.pixels.data(), source.pixels.size(), width, height,
                       static_cast<int32_t>(kLogoSourceRows), decodeFailure))
        return " Cannot read the image";
    source.pictureWidth = source.width = width;
    source.pictureHeight = source.height = height;
    if (source.width == kLogoSide && source.height == kLogoSide)
        return std::string();
    // A 300 x 200 picture keeps those numbers in pictureWidth and pictureHeight, while 480 here
    // makes convertLogo refuse it.
    source.width = source.height = kInadmissibleSide;
    return inadmissibleSize(width, height);
}

LogoStrip buildLogoStrip(const LogoSource& source)
{
    const int32_t h = source.height;
    const int32_t rings = nearestInt(h / 2.0);                 // H
    // For h = 500 this is 3141.59 rounded to 3142: one step is 1/500 radian, half a pixel at
    // distance 250.
    const int32_t directions = nearestInt(M_PI * 2.0 * h);     // W
    const size_t polarWidth = static_cast<size_t>(directions) + 1;

    // Polar samples (j, i): the logo pixel in direction j at distance i.
    std::vector<uint32_t> polar(polarWidth * (rings + 1));
    for (int32_t j = 0; j <= directions; ++j) {
        const float t = static_cast<float>(static_cast<double>(j) / h);
        const double sine = std::sin(static_cast<double>(t));
        const double cosine = std::cos(static_cast<double>(t));
        for (int32_t i = 0; i <= rings; ++i) {
            // The clamp is needed at the edge: with i = 250 and sine = -1 the sum is 0, one short
            // of the first column, and becomes 1. Coordinates count from 1, hence the - 1 in the
            // index below.
            const int32_t x = std::max(1, std::min(kLogoSide, kLogoCentre + nearestInt(i * sine)));
            const int32_t y = std::max(1, std::min(kLogoSide, kLogoCentre + nearestInt(i * cosine)));
            polar[static_cast<size_t>(i) * polarWidth + j] =
                source.pixels[static_cast<size_t>(y - 1) * kLogoSide + (x - 1)];
        }
    }

    // Mirrored in direction, so that the disc reads the right way round from
    // inside the sphere. Column 0 keeps the ring one step nearer the centre.
    LogoStrip strip;
    strip.width = directions + 1;
    strip.height = rings;
    strip.pixels.resize(static_cast<size_t>(strip.width) * strip.height);
    for (int32_t r = 0; r < rings; ++r) {
        uint32_t* row = &strip.pixels[static_cast<size_t>(r) * strip.width];
        row[0] = polar[static_cast<size_t>(r) * polarWidth];
        // Row r takes ring r + 1, so the last row, 249, reads ring 250; column 1 gets direction
        // 3142 and column 3142 gets direction 1.
        const uint32_t* ring = &polar[static_cast<size_t>(r + 1) * polarWidth];
        for (int32_t c = 1; c <= directions; ++c)
            row[c] = ring[directions + 1 - c];
    }
    return strip;
}

bool convertLogo(const LogoSource& source, const std::string& outputFile, std::string* reason)
{
    // This also turns away a source that was never loaded, whose pixels are empty.
    if (source.width != kLogoSide || source.height != kLogoSide) {
        if (reason)
            *reason = "no 500 x 500 logo loaded";
        return false;
    }
    const LogoStrip strip = buildLogoStrip(source);
    return writeJpegFile(outputFile.c_str(), strip.pixels.data(), strip.width, strip.height, 32, kStripQuality,
                         reason);
}
