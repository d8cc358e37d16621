/*
 * Makes TIFF files of a known pattern through libtiff and gives the pixel values a reader should
 * get back from them. tiffSampleByte() is the one source of the pattern: writeLibraryTiff()
 * reaches it through unitSamples() to fill each strip or tile, and expectedLibraryTiffPixel() uses
 * it to work out the answer. A change to the pattern therefore moves both sides together, while a
 * change in sample layout belongs in unitSamples() alone.
 */
#include "tests/tiff_writing.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "common/pixel_buffer.h"

// The channel must be 0 to 3. Values wrap at 256: (5, 4) gives 54, 105, 204 and 77, while x = 26,
// y = 0 gives 260, stored as 4 in channel 0.
uint8_t tiffSampleByte(uint32_t x, uint32_t y, int channel)
{
    const uint32_t values[4] = {10 * x + y, 100 + x, 200 + y, 77};
    return static_cast<uint8_t>(values[channel]);
}

uint32_t expectedLibraryTiffPixel(const LibraryTiff& layout, uint32_t x, uint32_t y)
{
    if (layout.samples == 1) {
        const uint32_t level = tiffSampleByte(x, y, 0);
        // Multiplying by 0x010101 copies the level into all three colour bytes. At (2, 3) the
        // level is 23, so the pixel is 0x171717, or 0xE8E8E8 (232) when white is the minimum.
        return (layout.photometric == PHOTOMETRIC_MINISWHITE ? 255 - level : level) * 0x010101u;
    }
    // Alpha, when there is a fourth sample, has no part in the expected pixel.
    return packPixel(tiffSampleByte(x, y, 0), tiffSampleByte(x, y, 1), tiffSampleByte(x, y, 2));
}

namespace {

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// The samples of a unit (strip or tile) at (x0, y0), of the given plane (-1: all, chunky).
std::vector<uint8_t> unitSamples(const LibraryTiff& t, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, int plane)
{
    const int perPixel = plane < 0 ? t.samples : 1;
    const int bytes = t.bits / 8;
    // Zero filling matters: samples outside the image are skipped below and keep this 0 as
    // padding.
    std::vector<uint8_t> out(size_t(w) * h * perPixel * bytes, 0);
    size_t i = 0;
    for (uint32_t y = y0; y < y0 + h; ++y)
        for (uint32_t x = x0; x < x0 + w; ++x)
            for (int s = 0; s < perPixel; ++s, i += bytes) {
                // The continue still runs i += bytes, so the samples after the padding stay at
                // their right offsets.
                if (x >= t.width || y >= t.height)
                    continue;
                const int channel = plane < 0 ? s : plane;
                const uint8_t high = tiffSampleByte(x, y, channel);
                if (bytes == 1) {
                    out[i] = high;
                } else {
                    // At (1, 0), channel 0, the high byte is 10 and the low byte 38, giving
                    // 0x0A26.
                    const uint16_t value = uint16_t(high << 8 | ((x * 37 + y * 11 + channel + 1) & 0xFF));
                    std::memcpy(&out[i], &value, 2); // libtiff takes samples in host order
                }
            }
    return out;
}

} // namespace

bool writeLibraryTiff(const std::string& path, const LibraryTiff& t)
{
    TIFFSetWarningHandler(nullptr);
    // The mode sets the file's byte order, and the pointer closes the file on every way out.
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(path.c_str(), t.bigEndian ? "wb" : "wl"));
    if (!tiff)
        return false;
    TIFF* f = tiff.get();
    TIFFSetField(f, TIFFTAG_IMAGEWIDTH, t.width);
    TIFFSetField(f, TIFFTAG_IMAGELENGTH, t.height);
    TIFFSetField(f, TIFFTAG_SAMPLESPERPIXEL, t.samples);
    TIFFSetField(f, TIFFTAG_BITSPERSAMPLE, t.bits);
    TIFFSetField(f, TIFFTAG_COMPRESSION, t.compression);
    TIFFSetField(f, TIFFTAG_PHOTOMETRIC, t.photometric);
    TIFFSetField(f, TIFFTAG_PLANARCONFIG, t.planar);
    if (t.samples == 4) {
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(f, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    const int planes = t.planar == PLANARCONFIG_SEPARATE ? t.samples : 1;
    const uint32_t unitW = t.tileSide ? t.tileSide : t.width;
    // This is the step of the row loop, so rowsPerStrip must be above 0 when there are no tiles.
    const uint32_t unitH = t.tileSide ? t.tileSide : t.rowsPerStrip;
    if (t.tileSide) {
        TIFFSetField(f, TIFFTAG_TILEWIDTH, t.tileSide);
        TIFFSetField(f, TIFFTAG_TILELENGTH, t.tileSide);
    } else {
        TIFFSetField(f, TIFFTAG_ROWSPERSTRIP, t.rowsPerStrip);
    }
    for (int p = 0; p < planes; ++p)
        for (uint32_t y0 = 0; y0 < t.height; y0 += unitH)
            for (uint32_t x0 = 0; x0 < t.width; x0 += unitW) {
                const int plane = planes == 1 ? -1 : p;
                if (t.bits != 8 && t.bits != 16) {
                    // Other depths are written black: only their refusal is looked at.
                    std::vector<uint8_t> zeros(size_t(t.tileSide ? TIFFTileSize(f) : TIFFStripSize(f)), 0);
                    const tmsize_t n = tmsize_t(zeros.size());
                    if ((t.tileSide ? TIFFWriteEncodedTile(f, TIFFComputeTile(f, x0, y0, 0, uint16_t(p)), zeros.data(), n)
                                    : TIFFWriteEncodedStrip(f, TIFFComputeStrip(f, y0, uint16_t(p)), zeros.data(), n)) < 0)
                        return false;
                    continue;
                }
                const uint16_t sample = uint16_t(planes == 1 ? 0 : p);
                if (t.tileSide) {
                    std::vector<uint8_t> samples = unitSamples(t, x0, y0, unitW, unitH, plane);
                    if (TIFFWriteEncodedTile(f, TIFFComputeTile(f, x0, y0, 0, sample), samples.data(),
                                             tmsize_t(samples.size())) < 0)
                        return false;
                } else {
                    // Tiles are written whole, but the last strip is cut at the image's end:
                    // height 5 with 2 rows per strip gives 2, 2 and 1.
                    const uint32_t rows = std::min(unitH, t.height - y0);
                    std::vector<uint8_t> samples = unitSamples(t, 0, y0, t.width, rows, plane);
                    if (TIFFWriteEncodedStrip(f, TIFFComputeStrip(f, y0, sample), samples.data(),
                                              tmsize_t(samples.size())) < 0)
                        return false;
                }
            }
    return true;
}
