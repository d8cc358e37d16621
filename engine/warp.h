#pragma once
// The engine's one resampler: every destination pixel is mapped to a source
// position by the mapping the job's mode selects and interpolated there with
// a 4 x 4 cubic kernel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/pixel_buffer.h"
#include "engine/engine_codes.h"
#include "engine/rig/rig_photometry.h"

// A brightness and colour correction made on the way: every sampled channel
// is multiplied by its gain and divided by the lens's fall-off at the source
// position's distance from the image circle's centre.
struct WarpPhotometry {
    std::array<float, 3> gain{1.0f, 1.0f, 1.0f}; // blue, green, red
    double centreX = 0, centreY = 0; // circle centre in the source, 0-based pixel centres
    double radius = 1;               // circle radius in source pixels
    Vignetting vignetting;
};

struct Stitcher;

struct WarpJob {
    // kWarpStitch: the stitch projection with the current projection values;
    // kWarpRotation: a turn about the centre by rotationDegrees;
    // kWarpLoadScale and kWarpUniformScale: (dx x scaleX, dy x scaleY).
    // Another value makes the warp write nothing.
    WarpMode mode = kWarpStitch;
    int32_t destinationWidth = 0;
    int32_t destinationHeight = 0;
    int32_t destinationRowBytes = 0; // 4 x the destination buffer's row length
    uint32_t* destinationPixels = nullptr; // pixel (1, 1)
    size_t destinationCapacity = 0; // pixels from destinationPixels on that may be written
    int32_t sourceWidth = 0; // width and height set the source centre and the bounds test
    int32_t sourceHeight = 0;
    int32_t sourceRowBytes = 0;
    const uint32_t* sourcePixels = nullptr;
    size_t sourceCapacity = 0; // pixels from sourcePixels on that may be read
    float scaleX = 1.0f; // the two scale modes
    float scaleY = 1.0f;
    float rotationDegrees = 0.0f; // rotation mode
    const WarpPhotometry* photometry = nullptr; // none: the samples as they are
    // kWarpStitch of a square part with spare rows: where the stencil would
    // leave the source, the pixel takes what stitchPreview gives it with this
    // centre column and row (the part's), so that the preview need not run
    // first; -1 keeps the pixel.
    int32_t previewCentre = -1;
};

// A job whose destination and source are two whole buffers of the same size,
// as the part warps use them.
WarpJob wholeBufferJob(PixelBuffer& destination, const PixelBuffer& source);

// Fills the destination with the mapping of job.mode; the stitch takes the
// projection values of the project, the others only what the job carries.
// Pixels whose stencil would leave the source keep their value (but see
// previewCentre), and so does the fourth byte of every pixel. Afterwards the job holds the destination's
// last column and row index (width - 1, height - 1). Every 64 rows, counted
// on across warps in project.warpProgressRows, the progress is reported. The
// rows are computed on the worker threads; the hooks are called on the
// calling thread only.
void warpImage(Stitcher& stitcher, WarpJob& job);

// Offset of a source position from the source centre.
struct SourceOffset {
    double u = 0.0;
    double v = 0.0;
};

// The stitch projection for the offset (dx, dy) of a destination pixel from
// the destination centre, with the current projection values.
SourceOffset mapStitch(Stitcher& stitcher, double dx, double dy);

// mapStitch over a grid of offsets, row by row: columns dx = firstDx + x and
// rows dy = firstDy + y; useRow receives each row's u and v. Rows are mapped
// on the worker threads, so useRow is called for several rows at once and
// must write nothing another row writes.
void mapStitchRows(Stitcher& stitcher, double firstDx, int32_t columns, double firstDy, int32_t rows,
                   const std::function<void(int32_t y, const double* u, const double* v)>& useRow);
