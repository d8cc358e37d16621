#include "acquisition/tiff_library_reader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include <tiffio.h>

#include "imaging/decode_picture.h"

namespace {

// The file's bytes as libtiff's input stream.
struct MemoryStream {
    const std::vector<uint8_t>* bytes;
    uint64_t position = 0;
};

tmsize_t readStream(thandle_t handle, void* to, tmsize_t count)
{
    auto* s = static_cast<MemoryStream*>(handle);
    const uint64_t size = s->bytes->size();
    if (count <= 0 || s->position >= size)
        return 0;
    const uint64_t n = std::min<uint64_t>(uint64_t(count), size - s->position);
    std::memcpy(to, s->bytes->data() + s->position, n);
    s->position += n;
    return tmsize_t(n);
}

tmsize_t writeStream(thandle_t, void*, tmsize_t) { return 0; }

toff_t seekStream(thandle_t handle, toff_t offset, int whence)
{
    auto* s = static_cast<MemoryStream*>(handle);
    const uint64_t base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? s->bytes->size() : 0;
    s->position = base + offset;
    return s->position;
}

int closeStream(thandle_t) { return 0; }
toff_t streamSize(thandle_t handle) { return static_cast<MemoryStream*>(handle)->bytes->size(); }

int mapStream(thandle_t handle, void** base, toff_t* size)
{
    auto* s = static_cast<MemoryStream*>(handle);
    *base = const_cast<uint8_t*>(s->bytes->data());
    *size = s->bytes->size();
    return 1;
}
void unmapStream(thandle_t, void*, toff_t) {}

// Keeps libtiff's first error message for the reason; warnings are dropped.
int keepFirstError(TIFF*, void* userData, const char*, const char* format, va_list arguments)
{
    auto* message = static_cast<std::string*>(userData);
    if (message->empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, arguments);
        *message = text;
    }
    return 1;
}
int dropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct OptionsFreer {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// libtiff, and this reader for a strip or tile, allocate at most this much
// at once.
constexpr uint64_t kMaxLibraryAllocation = uint64_t(1) << 30;
// The most a picture's pixel may take in a strip or tile: four 16-bit samples.
constexpr uint64_t kMostUnitBytesPerPixel = 8;
// Tiles come in multiples of 16 pixels; tiles up to this side are usual
// whatever the picture's size, beyond it a tile must not exceed the picture.
constexpr uint32_t kTileMultiple = 16;
constexpr uint32_t kUsualTileSide = 1024;

// The most one allocation for a picture of at most maxPixels may take.
uint64_t largestAllocation(uint64_t maxPixels)
{
    return std::min(kMaxLibraryAllocation, std::max<uint64_t>(maxPixels, 1) * kMostUnitBytesPerPixel);
}

uint64_t roundUpToTiles(uint32_t side) { return (uint64_t(side) + kTileMultiple - 1) / kTileMultiple * kTileMultiple; }

std::string photometricName(uint16_t photometric)
{
    switch (photometric) {
    case PHOTOMETRIC_PALETTE: return "palette colours";
    case PHOTOMETRIC_MASK: return "a transparency mask";
    case PHOTOMETRIC_SEPARATED: return "CMYK";
    case PHOTOMETRIC_YCBCR: return "YCbCr without JPEG compression";
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB: return "Lab colours";
    default: return "photometric interpretation " + std::to_string(photometric);
    }
}

// Where one channel's samples lie in a decoded strip or tile.
struct ChannelLayout {
    size_t first;      // index of the channel's first sample
    size_t step;       // samples from one pixel to the next
    size_t rowSamples; // samples from one row to the next
    int shift;         // bit position in the pixel value
};

// Adds one channel of a strip or tile to the picture rows (bottom-up);
// 16-bit samples give their high byte.
template <typename Sample>
void addChannel(const Sample* unit, const ChannelLayout& layout, uint32_t rows, uint32_t columns,
                uint32_t* topRow, size_t pictureWidth)
{
    for (uint32_t r = 0; r < rows; ++r) {
        const Sample* in = unit + r * layout.rowSamples + layout.first;
        uint32_t* out = topRow - ptrdiff_t(r) * ptrdiff_t(pictureWidth);
        for (uint32_t c = 0; c < columns; ++c, in += layout.step)
            out[c] |= uint32_t(*in >> (8 * (sizeof(Sample) - 1))) << layout.shift;
    }
}

// The checked description of a TIFF this reader takes.
struct TiffShape {
    uint32_t width = 0, height = 0;
    uint16_t samples = 1, bits = 8, planar = PLANARCONFIG_CONTIG;
    bool grey = false, whiteIsZero = false;
    bool tiled = false;
    uint32_t unitWidth = 0, unitHeight = 0;
    bool throughRgba = false; // other colour spaces, through libtiff's RGBA reading
    uint64_t maxUnitBytes = 0;
};

// Fills shape; returns the reason the file is not taken, or "".
std::string describeTiff(TIFF* tiff, uint64_t fileSize, uint64_t maxPixels, TiffShape& shape)
{
    uint16_t photometric = 0, compression = COMPRESSION_NONE, sampleFormat = SAMPLEFORMAT_UINT;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &shape.width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &shape.height) ||
        shape.width == 0 || shape.height == 0)
        return "the TIFF gives no picture size";
    if (uint64_t(shape.width) * shape.height > maxPixels)
        return "picture too large: " + std::to_string(shape.width) + " x " + std::to_string(shape.height) +
               " pixels";
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &shape.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &shape.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &shape.planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    shape.maxUnitBytes = largestAllocation(maxPixels);
    if (!TIFFIsCODECConfigured(compression)) {
        const TIFFCodec* codec = TIFFFindCODEC(compression);
        return "compressed TIFF (" + (codec ? std::string(codec->name) : "compression " + std::to_string(compression)) +
               ") that cannot be decoded here";
    }
    if (sampleFormat != SAMPLEFORMAT_UINT)
        return "unsupported TIFF depth: samples that are not unsigned integers";
    if (shape.bits != 8 && shape.bits != 16)
        return "unsupported TIFF depth: " + std::to_string(shape.bits) + " bits per sample (8 and 16 are read)";
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        return "unsupported TIFF layout: no photometric interpretation";
    if (photometric == PHOTOMETRIC_YCBCR && (compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG) &&
        shape.planar == PLANARCONFIG_CONTIG && shape.bits == 8) {
        // libjpeg turns the YCbCr of JPEG-compressed TIFFs into RGB.
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        photometric = PHOTOMETRIC_RGB;
    }
    if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) {
        shape.grey = true;
        shape.whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    } else if (photometric != PHOTOMETRIC_RGB) {
        // Palette, CMYK, YCbCr, Lab and the like: libtiff turns them into RGB
        // when it knows how, else the picture is refused with its reason.
        char why[1024] = "";
        if (!TIFFRGBAImageOK(tiff, why))
            return "unsupported TIFF layout: " + photometricName(photometric) +
                   (why[0] ? std::string(" (") + why + ")" : std::string());
        shape.throughRgba = true;
    }
    if (!shape.throughRgba && shape.samples < (shape.grey ? 1 : 3))
        return "unsupported TIFF layout: samples per pixel " + std::to_string(shape.samples);

    shape.tiled = TIFFIsTiled(tiff) != 0;
    if (shape.tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &shape.unitWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &shape.unitHeight);
    } else {
        shape.unitWidth = shape.width;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &shape.unitHeight);
        shape.unitHeight = std::min(shape.unitHeight, shape.height);
    }
    if (shape.unitWidth == 0 || shape.unitHeight == 0)
        return "unsupported TIFF layout: strips or tiles of no size";
    // A tile far beyond the picture is a damaged directory, not a buffer to make.
    if (shape.tiled && (shape.unitWidth > std::max<uint64_t>(roundUpToTiles(shape.width), kUsualTileSide) ||
                        shape.unitHeight > std::max<uint64_t>(roundUpToTiles(shape.height), kUsualTileSide)))
        return "damaged TIFF: tiles of " + std::to_string(shape.unitWidth) + " x " + std::to_string(shape.unitHeight) +
               " pixels for a picture of " + std::to_string(shape.width) + " x " + std::to_string(shape.height);
    const tmsize_t unitBytes = shape.tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    if (unitBytes > 0 && uint64_t(unitBytes) > shape.maxUnitBytes)
        return std::string("unsupported TIFF layout: ") + (shape.tiled ? "tiles" : "strips") + " of " +
               std::to_string(uint64_t(unitBytes)) + " bytes (at most " + std::to_string(shape.maxUnitBytes) +
               " are read at once)";
    // Every strip or tile must lie in the file before the picture is sized.
    const uint32_t units = shape.tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    for (uint32_t i = 0; i < units; ++i) {
        int failed = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, i, &failed);
        const uint64_t count = failed ? 0 : TIFFGetStrileByteCountWithErr(tiff, i, &failed);
        if (failed || count == 0 || offset > fileSize || count > fileSize - offset)
            return "truncated or damaged TIFF: its pixel data ends before the picture does";
    }
    return std::string();
}

// Through libtiff's RGBA reading, bottom row first; its 0xAABBGGRR pixels
// become the store's red, green and blue.
bool readRgbaPixels(TIFF* tiff, const TiffShape& shape, PixelStore& pixels)
{
    if (!TIFFReadRGBAImageOriented(tiff, shape.width, shape.height, pixels.data(), ORIENTATION_BOTLEFT, 0))
        return false;
    for (uint32_t& p : pixels)
        p = packPixel(uint8_t(TIFFGetR(p)), uint8_t(TIFFGetG(p)), uint8_t(TIFFGetB(p)));
    return true;
}

bool readPixels(TIFF* tiff, const TiffShape& shape, PixelStore& pixels)
{
    if (shape.throughRgba)
        return readRgbaPixels(tiff, shape, pixels);
    const tmsize_t unitBytes = shape.tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    if (unitBytes <= 0 || uint64_t(unitBytes) > shape.maxUnitBytes)
        return false;
    const uint64_t bytesPerSample = shape.bits / 8;
    const bool separate = shape.planar == PLANARCONFIG_SEPARATE;
    const uint64_t samplesPerUnitPixel = separate ? 1 : shape.samples;
    // The picture's rows must fit what one strip or tile decodes into.
    if (uint64_t(shape.unitWidth) * shape.unitHeight * samplesPerUnitPixel * bytesPerSample > uint64_t(unitBytes))
        return false;
    std::vector<uint16_t> unit((size_t(unitBytes) + 1) / 2);
    const int channels = shape.grey ? 1 : 3;
    const size_t width = shape.width;
    for (int channel = 0; channel < (separate ? channels : 1); ++channel)
        for (uint32_t y0 = 0; y0 < shape.height; y0 += shape.unitHeight)
            for (uint32_t x0 = 0; x0 < shape.width; x0 += shape.unitWidth) {
                std::fill(unit.begin(), unit.end(), 0);
                const uint16_t plane = uint16_t(channel);
                const tmsize_t n = shape.tiled
                    ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, x0, y0, 0, plane), unit.data(), unitBytes)
                    : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y0, plane), unit.data(), unitBytes);
                if (n < 0)
                    return false;
                const uint32_t rows = std::min(shape.unitHeight, shape.height - y0);
                const uint32_t columns = std::min(shape.unitWidth, shape.width - x0);
                uint32_t* topRow = pixels.data() + (size_t(shape.height) - 1 - y0) * width + x0;
                for (int c = separate ? channel : 0; c < (separate ? channel + 1 : channels); ++c) {
                    const ChannelLayout layout{separate ? 0 : size_t(c), size_t(samplesPerUnitPixel),
                                               size_t(shape.unitWidth) * samplesPerUnitPixel, 16 - 8 * c};
                    if (bytesPerSample == 2)
                        addChannel(unit.data(), layout, rows, columns, topRow, width);
                    else
                        addChannel(reinterpret_cast<const uint8_t*>(unit.data()), layout, rows, columns, topRow,
                                   width);
                }
            }
    if (shape.grey) {
        const uint32_t invert = shape.whiteIsZero ? 0xFF0000u : 0u;
        for (uint32_t& p : pixels) {
            const uint32_t level = (p ^ invert) >> 16;
            p = level * 0x010101u;
        }
    }
    return true;
}

using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// libtiff reading the bytes in memory, allocating at most largestAllocation
// at once, its first error message kept in libraryError.
TiffHandle openTiff(MemoryStream& stream, uint64_t largestAllocation, std::string& libraryError)
{
    std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepFirstError, &libraryError);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), dropWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(largestAllocation));
    return TiffHandle(TIFFClientOpenExt("picture", "r", &stream, readStream, writeStream, seekStream, closeStream,
                                        streamSize, mapStream, unmapStream, options.get()));
}

} // namespace

bool readTiffSize(const std::vector<uint8_t>& file, int32_t& width, int32_t& height)
{
    std::string libraryError;
    MemoryStream stream{&file};
    const TiffHandle tiff = openTiff(stream, kMaxLibraryAllocation, libraryError);
    uint32_t w = 0, h = 0;
    if (!tiff || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &h) ||
        w == 0 || h == 0 || w > uint32_t(INT32_MAX) || h > uint32_t(INT32_MAX))
        return false;
    width = int32_t(w);
    height = int32_t(h);
    return true;
}

bool readTiffWithLibrary(const std::vector<uint8_t>& file, PixelBuffer& picture, std::string& reason,
                         uint64_t maxPixels)
{
    std::string libraryError;
    MemoryStream stream{&file};
    const TiffHandle tiff = openTiff(stream, largestAllocation(maxPixels), libraryError);
    if (!tiff) {
        reason = "damaged TIFF" + (libraryError.empty() ? std::string() : ": " + libraryError);
        return false;
    }
    TiffShape shape;
    reason = describeTiff(tiff.get(), file.size(), maxPixels, shape);
    if (!reason.empty())
        return false;
    PixelStore pixels(size_t(shape.width) * shape.height); // zero
    if (!readPixels(tiff.get(), shape, pixels)) {
        reason = "truncated or damaged TIFF" + (libraryError.empty() ? std::string() : ": " + libraryError);
        return false;
    }
    picture.width = int32_t(shape.width);
    picture.height = int32_t(shape.height);
    picture.spareRows = 0;
    picture.pixels.swap(pixels);
    return true;
}
