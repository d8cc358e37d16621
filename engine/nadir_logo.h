#pragma once
// The nadir logo: a strip picture made by the logo converter, scaled once to
// the panorama width and laid over the panorama's bottom rows at every refresh,
// where it shows as a flat disc at the nadir.

#include <cstdint>
#include <vector>

struct Stitcher;

struct NadirLogoPicture {
    int32_t width = 0;
    int32_t height = 0;
    // Bottom row first; two rows more than the picture, zero, for the
    // resampler's reach past the last row.
    std::vector<uint32_t> pixels;
    bool chosen = false; // the logo is to be laid over the panorama
};

// The strip scaled to a panorama width: bottom row (the ring nearest the
// logo's centre) first. Its byte count need not be whole rows.
struct NadirStrip {
    int32_t width = 0; // the panorama width it was scaled to
    std::vector<uint8_t> bytes;
};

// Takes the pixels of a decoded picture (bottom-up, width x height) as the logo.
void setNadirLogoPicture(Stitcher& stitcher, const uint32_t* pixels, int32_t width, int32_t height);

// Scales the chosen logo to the panorama width into nadirStrip and reassembles.
void applyNadirLogo(Stitcher& stitcher);

// Copies the strip over the bottom rows of the panorama, never past it: a strip
// kept from a panorama of another size is cut to the rows and width it covers.
void layNadirStrip(Stitcher& stitcher);

// After any change of the panorama: lays the nadir logo strip over the bottom
// rows, then repaints the Zentra view and the [360] viewer.
void refreshViews(Stitcher& stitcher);
