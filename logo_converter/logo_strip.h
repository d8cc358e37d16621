#pragma once
// The logo converter's work without its window: a square 500 x 500 logo is
// unwrapped around its centre into a strip whose columns are directions and
// whose rows are distances. Laid along the bottom rows of a panorama, the strip
// shows as a flat disc at the nadir.

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kLogoSide = 500;
constexpr size_t kLogoSourceRows = 20000;

// The picture being converted and its size.
struct LogoSource {
    std::vector<uint32_t> pixels; // 500 columns per row, top row first; room for 20000 rows
    int32_t width = 0;
    int32_t height = 0;
    // The size of the picture the buffer holds (0 x 0 before the first); its
    // rows lie in the buffer at this width, whatever the size check made of width.
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
};
// Decodes a picture file's bytes into the source and applies the size
// check. Returns the status line: "" for an admissible 500 x 500 picture,
// otherwise " Inadmissible size of the image: WxH" (the sizes then become 480).
// A picture that cannot be decoded, or that has more rows than the buffer
// holds, leaves the buffer and the sizes unchanged and gives " Cannot read the
// image", with the reason in decodeFailure when one is asked for ("" after a decode).
std::string loadLogoPicture(LogoSource& source, const std::vector<uint8_t>& bytes, std::string* decodeFailure = nullptr);

struct LogoStrip {
    int32_t width = 0;  // W + 1 = 3143 for a 500-pixel logo
    int32_t height = 0; // H = 250
    std::vector<uint32_t> pixels; // row 0 the ring nearest the centre
};

// The strip of the source's picture (height h = source.height).
LogoStrip buildLogoStrip(const LogoSource& source);

// Builds the strip and writes it as JPEG at quality 80. Requires a 500 x 500
// logo; returns whether the file was written (with the reason when it was not
// and one is asked for).
bool convertLogo(const LogoSource& source, const std::string& outputFile, std::string* reason = nullptr);
