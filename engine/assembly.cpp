#include "engine/assembly.h"

#include <algorithm>
#include <cstdint>

#include "common/thread_pool.h"
#include "engine/nadir_logo.h"
#include "engine/panorama_project.h"
#include "engine/process_priority.h"
#include "engine/seams.h"
#include "engine/ui_hooks.h"
#include "engine/stitcher.h"

namespace {

uint32_t* panoramaPixel(PanoramaProject& project, int64_t column, int64_t row)
{
    return project.panorama.data() + (row - 1) * project.panoramaWidth + (column - 1);
}

// Rows first to last, pieces of them on the worker threads; each row of a
// copy writes its own panorama row.
template <typename Row>
void forRows(int64_t first, int64_t last, const Row& row)
{
    constexpr int64_t kRowsPerPiece = 64;
    parallelFor(last - first + 1, kRowsPerPiece, [&](int64_t begin, int64_t end) {
        for (int64_t j = first + begin; j < first + end; ++j)
            row(j);
    });
}

// Lays a part whose pixel (c, j) belongs at panorama (partX + c - 1, partY + j);
// targets left of column 2 or beyond the panorama are skipped.
void layShiftedPart(PanoramaProject& project, const PixelBuffer& part, int64_t partX, int64_t partY)
{
    const int64_t n = project.partWidth;
    const int64_t firstColumn = std::max<int64_t>(1, 3 - partX);
    const int64_t lastColumn = std::min<int64_t>(n, project.panoramaWidth - partX + 1);
    const int64_t firstRow = std::max<int64_t>(1, 1 - partY);
    const int64_t lastRow = std::min<int64_t>(n, project.panoramaHeight - partY);
    if (firstColumn > lastColumn)
        return;
    const PixelOffsets offsets = colourOffsets(project);
    const size_t count = static_cast<size_t>(lastColumn - firstColumn + 1);
    forRows(firstRow, lastRow, [&](int64_t j) {
        const uint32_t* source = part.data() + (j - 1) * n + (firstColumn - 1);
        addPixelOffsets(panoramaPixel(project, partX + firstColumn - 1, partY + j), source, count, offsets);
    });
}

} // namespace

PixelOffsets colourOffsets(const PanoramaProject& project)
{
    const auto& levels = project.colourLevels; // red, green, blue
    return makePixelOffsets(128 - levels[2], 128 - levels[1], 128 - levels[0], 0);
}

void layPart1(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    const int64_t n = project.partWidth;
    const int64_t leftEnd = project.part1LeftEnd;
    const PixelOffsets offsets = colourOffsets(project);
    forRows(1, n, [&](int64_t j) {
        const uint32_t* row = project.partImage[0].data() + (j - 1) * n;
        // The right half opens the panorama, the left half closes it.
        addPixelOffsets(panoramaPixel(project, 1, j), row + leftEnd, static_cast<size_t>(n - leftEnd), offsets);
        addPixelOffsets(panoramaPixel(project, project.part1RightStart + 1, j), row, static_cast<size_t>(leftEnd),
                        offsets);
    });
}

void layPart2(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    layShiftedPart(project, project.partImage[1], project.part2X, project.part2Y);
}

void layPart3(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    layShiftedPart(project, project.partImage[2], project.part3X, project.part3Y);
}

void assemblePanorama(Stitcher& stitcher)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    if (stitcher.project.generalSet) {
        refreshViews(stitcher);
        return;
    }
    setProcessPriority(PriorityClass::realtime);
    // Part 2 is laid last so that it shows over part 3 until the seams are recomposed.
    layPart1(stitcher);
    layPart3(stitcher);
    layPart2(stitcher);
    blendSeams(stitcher);
    callHook(uiHooks.partValuesChanged);
    setProcessPriority(PriorityClass::normal);
}
