#pragma once
// TIFF files as raw converters and editors write them, made with libtiff:
// compressed, in strips or tiles, chunky or planar, 8 or 16 bits, RGB or grey.

#include <cstdint>
#include <string>

#include <tiffio.h>

struct LibraryTiff {
    uint32_t width = 6, height = 5;
    uint16_t samples = 3; // 1 grey, 3 RGB, 4 RGB and alpha
    uint16_t bits = 8;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t photometric = PHOTOMETRIC_RGB;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint32_t rowsPerStrip = 2;
    uint32_t tileSide = 0; // tiles of this side instead of strips when not 0
    bool bigEndian = false;
};

// Writes the file; false when libtiff could not. Sample c of pixel (x, y from
// the top) has the high byte tiffSampleByte(x, y, c); 16-bit samples carry a
// low byte that differs from it.
bool writeLibraryTiff(const std::string& path, const LibraryTiff& layout);
uint8_t tiffSampleByte(uint32_t x, uint32_t y, int channel);

// The pixel value a reader should give for (x, y from the top).
uint32_t expectedLibraryTiffPixel(const LibraryTiff& layout, uint32_t x, uint32_t y);
