/*
 * Keeps the logo in two forms, the decoded picture and a strip resampled to the panorama width.
 * applyNadirLogo makes the strip from the picture, and refreshViews then only has to copy its
 * bytes into the panorama before the views repaint. Both forms live in the Stitcher, so a strip
 * outlasts the call that made it.
 */
#include "engine/nadir_logo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/decode_picture.h"
#include "engine/assembly.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "engine/warp.h"
#include "engine/stitcher.h"

void setNadirLogoPicture(Stitcher& stitcher, const uint32_t* pixels, int32_t width, int32_t height)
{
    NadirLogoPicture& nadirLogoPicture = stitcher.nadirLogoPicture;
    nadirLogoPicture.width = width;
    nadirLogoPicture.height = height;
    // The cast makes the product size_t before it can overflow 32 bits. The source must hold width
    // * height values and not lie in this vector, which assign overwrites.
    nadirLogoPicture.pixels.assign(static_cast<size_t>(width) * (height + 2), 0u);
    std::copy(pixels, pixels + static_cast<size_t>(width) * height, nadirLogoPicture.pixels.begin());
}

void applyNadirLogo(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    NadirLogoPicture& nadirLogoPicture = stitcher.nadirLogoPicture;
    NadirStrip& nadirStrip = stitcher.nadirStrip;
    if (!nadirLogoPicture.chosen || nadirLogoPicture.pixels.empty() || project.panoramaWidth <= 0)
        return;
    const int32_t pw = project.panoramaWidth;
    // Source pixels per strip pixel: a logo 750 wide on a panorama of 2000 gives 0.375, so 100
    // logo rows become 266.67 strip rows.
    const float scale = static_cast<float>(nadirLogoPicture.width) / static_cast<float>(pw);
    const double rows = nadirLogoPicture.height / static_cast<double>(scale);
    // A picture far taller than wide would scale to a strip larger than any
    // picture the readers accept; such a strip is not made.
    if (rows * pw > static_cast<double>(kMaxPicturePixels))
        return;
    const int32_t stripRows = roundHalfEven(rows);

    // Each destination row runs four pixels into the next, which that row then
    // overwrites; the quarter of room beyond the strip takes the last row's reach.
    std::vector<uint32_t> scaled(static_cast<size_t>(roundHalfEven(rows * pw * 5)) / 4 + 8, 0u);
    WarpJob job;
    job.destinationWidth = pw + 4;
    job.destinationHeight = stripRows;
    job.destinationRowBytes = 4 * pw;
    job.destinationPixels = scaled.data();
    job.destinationCapacity = scaled.size();
    // The width grows by four but the stride does not: columns past the right edge address the
    // start of the next row, and after the last row the zero rows.
    job.sourceWidth = nadirLogoPicture.width + 4;
    job.sourceHeight = nadirLogoPicture.height;
    job.sourceRowBytes = 4 * nadirLogoPicture.width;
    job.sourcePixels = nadirLogoPicture.pixels.data();
    job.sourceCapacity = nadirLogoPicture.pixels.size();
    job.mode = kWarpUniformScale;
    job.scaleX = job.scaleY = scale;
    warpImage(stitcher, job);

    // Goes by the unrounded row count: for 266.67 rows of 8000 bytes, 267 rows are warped but
    // 2133333 bytes kept, so the strip ends inside a row.
    const size_t keptBytes = std::min(static_cast<size_t>(roundHalfEven(rows * pw * 4)), scaled.size() * 4);
    nadirStrip.width = pw;
    nadirStrip.bytes.assign(reinterpret_cast<const uint8_t*>(scaled.data()),
                            reinterpret_cast<const uint8_t*>(scaled.data()) + keptBytes);
    assemblePanorama(stitcher);
    refreshViews(stitcher);
}

void layNadirStrip(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    NadirStrip& nadirStrip = stitcher.nadirStrip;
    const PixelBuffer& panorama = project.panorama;
    if (nadirStrip.bytes.empty() || nadirStrip.width <= 0 || panorama.pixels.empty())
        return;
    uint8_t* target = reinterpret_cast<uint8_t*>(project.panorama.data());
    const size_t stripRowBytes = static_cast<size_t>(nadirStrip.width) * 4;
    const size_t panoramaRowBytes = panorama.rowBytes();
    // With equal widths the rows line up and one copy does; the limit keeps it out of the spare
    // rows.
    if (stripRowBytes == panoramaRowBytes) {
        const size_t bytes = std::min(nadirStrip.bytes.size(), panoramaRowBytes * panorama.height);
        std::memcpy(target, nadirStrip.bytes.data(), bytes);
        return;
    }
    // A strip 1000 pixels wide gives a panorama of 800 only 3200 of its 4000 bytes per row; in a
    // wider panorama the columns beyond the strip keep their pixels.
    const size_t rowBytes = std::min(stripRowBytes, panoramaRowBytes);
    for (int32_t row = 0; row < panorama.height; ++row) {
        const size_t from = static_cast<size_t>(row) * stripRowBytes;
        // Stopping here also keeps the unsigned subtraction below from wrapping around.
        if (from >= nadirStrip.bytes.size())
            break;
        const size_t bytes = std::min(rowBytes, nadirStrip.bytes.size() - from);
        std::memcpy(target + static_cast<size_t>(row) * panoramaRowBytes, nadirStrip.bytes.data() + from, bytes);
    }
}

void refreshViews(Stitcher& stitcher)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    layNadirStrip(stitcher);
    callHook(uiHooks.refreshViews);
}
