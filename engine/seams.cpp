#include "engine/seams.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/thread_pool.h"
#include "engine/assembly.h"
#include "engine/multiband_blend.h"
#include "engine/nadir_logo.h"
#include "engine/panorama_project.h"
#include "engine/stitcher.h"

namespace {

// A mask entry's strength runs from 0 to 255 and weighs its pen's part by
// strength / 255. The factor is 1/255 to eight figures, a little below it, so
// full strength weighs just under 1 and still rounds to the pen's part; it is
// kept as written, since dividing instead differs in the last bits and can
// move a rounded byte of a painted seam.
constexpr double kPenWeightPerStrength = 0.0039215679;
// Seam rows per piece of work on the worker threads.
constexpr int64_t kSeamRowsPerPiece = 64;

// One seam in panorama and part coordinates. Seam columns c = 1 .. columns lie
// at panorama columns firstX + c - 1; part rows are Y - rowOffset.
struct SeamGeometry {
    int partA, partB;     // indices 0..2 of the parts A and B
    int numberA, numberB; // their part numbers, as the pen kinds name them
    int64_t firstX;
    int64_t width;        // L
    int64_t columns;
    bool rising;          // t = (c - 1) / L; otherwise t = 1 - c / L
    int64_t shiftA, shiftB; // part column = shift + c
    int64_t rowOffsetA, rowOffsetB;
    int64_t firstY, lastY;
};

enum class Band : uint8_t { partA, crossFade, partB };
enum class Soften : uint8_t { none, sideA, sideB };

struct SeamColumn {
    double t = 0, w = 0;
    int64_t columnA = 0, columnB = 0; // part columns as the geometry gives them
    int64_t readA = 0, readB = 0;     // 0-based offsets of the columns actually read
    Band band = Band::partA;
    Soften soften = Soften::none;
};

void updateSeamSlope(PanoramaProject& project)
{
    const float s = project.seamSize;
    if (s == 0.30f)
        project.seamSlope = 2.5f;
    else if (s == 0.40f)
        project.seamSlope = 5.0f;
    else if (s == 0.45f)
        project.seamSlope = 10.0f;
    else if (s == 0.48f)
        project.seamSlope = 25.0f;
}

// Blue, green and red of a pixel in three 21-bit lanes, so that sums of up to
// 256 pixels add and subtract as one integer.
inline uint64_t widenChannels(uint32_t p)
{
    return (p & 0xFFu) | static_cast<uint64_t>((p >> 8) & 0xFFu) << 21 |
           static_cast<uint64_t>((p >> 16) & 0xFFu) << 42;
}

// The per-channel sums of 256 pixels divided by 256, rounded down.
inline uint32_t blockMean(uint64_t sums)
{
    return static_cast<uint32_t>((sums >> 8) & 0xFF) | static_cast<uint32_t>((sums >> 29) & 0xFF) << 8 |
           static_cast<uint32_t>((sums >> 50) & 0xFF) << 16;
}

// Means of the 16 x 16 blocks of one part whose lower-left pixels are the part
// columns first .. last of one row. Columns and rows past the last of the part
// read as the last one. The row moves up one at a time, so the 16-row column
// sums slide instead of being summed again.
struct BlockMeans {
    const uint32_t* pixels = nullptr;
    int64_t n = 0;
    int64_t first = 0, last = -1;
    int64_t row = 0;                  // lower row of the blocks; 0 before the first
    std::vector<uint64_t> columnSums; // columns first .. min(n, last + 15)
    std::vector<uint32_t> means;      // block columns first .. last
};

inline uint64_t widenedPixel(const BlockMeans& b, int64_t column, int64_t row)
{
    return widenChannels(b.pixels[(std::min(row, b.n) - 1) * b.n + column - 1]);
}

void moveBlocksTo(BlockMeans& b, int64_t row)
{
    const int64_t lastSummed = std::min(b.n, b.last + 15);
    const size_t width = static_cast<size_t>(lastSummed - b.first + 1);
    if (b.row > 0 && row == b.row + 1) {
        for (size_t i = 0; i < width; ++i) {
            const int64_t column = b.first + static_cast<int64_t>(i);
            b.columnSums[i] += widenedPixel(b, column, row + 15);
            b.columnSums[i] -= widenedPixel(b, column, row - 1);
        }
    } else {
        b.columnSums.assign(width, 0);
        for (size_t i = 0; i < width; ++i)
            for (int64_t d = 0; d < 16; ++d)
                b.columnSums[i] += widenedPixel(b, b.first + static_cast<int64_t>(i), row + d);
    }
    b.row = row;

    const auto sumAt = [&](int64_t column) { return b.columnSums[std::min(column, lastSummed) - b.first]; };
    uint64_t sums = 0;
    for (int64_t d = 0; d < 16; ++d)
        sums += sumAt(b.first + d);
    b.means.resize(static_cast<size_t>(b.last - b.first + 1));
    for (int64_t column = b.first; column <= b.last; ++column) {
        b.means[column - b.first] = blockMean(sums);
        sums += sumAt(column + 16);
        sums -= sumAt(column);
    }
}

inline uint32_t floorAverage(uint32_t a, uint32_t b)
{
    return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu);
}

// Rounded to the nearest integer, halves to even (the processor's default
// rounding, as std::nearbyint), and held in 0 .. 255.
inline uint32_t channelByte(double value)
{
    return static_cast<uint32_t>(std::clamp(_mm_cvtsd_si32(_mm_set_sd(value)), 0, 255));
}

// a + w (b - a) for blue, green and red; the fourth byte is a's.
inline uint32_t crossFade(uint32_t a, uint32_t b, double w, uint32_t fourth)
{
    uint32_t out = fourth & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const double va = (a >> shift) & 0xFF;
        const double vb = (b >> shift) & 0xFF;
        out |= channelByte(va + w * (vb - va)) << shift;
    }
    return out;
}

// (1 - a) o + a p for blue, green and red; the fourth byte is o's.
inline uint32_t pullTowards(uint32_t o, uint32_t p, double a)
{
    uint32_t out = o & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const double vo = (o >> shift) & 0xFF;
        const double vp = (p >> shift) & 0xFF;
        out |= channelByte((1 - a) * vo + a * vp) << shift;
    }
    return out;
}

// Consecutive seam columns of one band; t is monotonic along a seam, so there
// are at most three.
struct BandRun {
    Band band;
    size_t begin, end;
};

std::vector<BandRun> bandRuns(const std::vector<SeamColumn>& columns)
{
    std::vector<BandRun> runs;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (runs.empty() || runs.back().band != columns[i].band)
            runs.push_back({columns[i].band, i, i});
        runs.back().end = i + 1;
    }
    return runs;
}

// out[i] = row[read(i)] over a run: one block copy where the columns read are
// consecutive, which they are except where reads were held at a part's edge.
template <typename Read>
void copyRun(uint32_t* out, const uint32_t* row, const std::vector<SeamColumn>& columns, const BandRun& run,
             Read read)
{
    const size_t count = run.end - run.begin;
    const int64_t first = read(columns[run.begin]);
    if (read(columns[run.end - 1]) - first == static_cast<int64_t>(count) - 1) {
        std::memcpy(out + run.begin, row + first, count * sizeof(uint32_t));
        return;
    }
    for (size_t i = run.begin; i < run.end; ++i)
        out[i] = row[read(columns[i])];
}

void prepareBlocks(const PanoramaProject& project, BlockMeans& blocks, const std::vector<SeamColumn>& columns, Soften side, int part)
{
    blocks.pixels = project.partImage[part].data();
    blocks.n = project.partWidth;
    blocks.first = INT64_MAX;
    blocks.last = -1;
    for (const SeamColumn& column : columns) {
        if (column.soften != side)
            continue;
        const int64_t c = side == Soften::sideA ? column.columnA : column.columnB;
        blocks.first = std::min(blocks.first, c);
        blocks.last = std::max(blocks.last, c);
    }
}

bool blocksNeeded(const BlockMeans& blocks, int64_t row)
{
    return blocks.last >= blocks.first && row >= 9 && row <= blocks.n - 9;
}

// The multi-band recomposition of a seam's cross-fade band and a margin
// beside it: for seam columns firstColumn .. firstColumn + columns - 1, one
// row of pixels after the other from firstY on; empty when the band is.
struct MultiBandSeam {
    size_t firstColumn = 0;
    int32_t columns = 0;
    std::vector<uint32_t> pixels;
};

MultiBandSeam blendSeamMultiBand(Stitcher& stitcher, const SeamGeometry& g, const std::vector<SeamColumn>& columns, int64_t firstY,
                                 int64_t lastY)
{
    PanoramaProject& project = stitcher.project;
    MultiBandSeam result;
    size_t bandBegin = columns.size(), bandEnd = 0;
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].band == Band::crossFade) {
            bandBegin = std::min(bandBegin, i);
            bandEnd = i + 1;
        }
    if (bandEnd <= bandBegin)
        return result;
    const int32_t bandColumns = static_cast<int32_t>(bandEnd - bandBegin);
    const int32_t levels = multiBandLevels(bandColumns);
    // The coarse levels reach a few times 2^levels columns beyond the line;
    // the line keeps that far inside the band where the band allows it.
    const size_t margin = size_t(3) << levels;
    const size_t first = bandBegin > margin ? bandBegin - margin : 0;
    const size_t last = std::min(columns.size(), bandEnd + margin);
    const int32_t width = static_cast<int32_t>(last - first);
    const int32_t height = static_cast<int32_t>(lastY - firstY + 1);
    const int32_t keepOff = std::min(int32_t(1) << levels, bandColumns / 4);

    // Left the part that shows at the seam's first columns.
    const int64_t n = project.partWidth;
    std::vector<uint32_t> left(size_t(width) * height), right(left.size());
    parallelFor(height, kSeamRowsPerPiece, [&](int64_t begin, int64_t end) {
        for (int64_t r = begin; r < end; ++r) {
            const int64_t y = firstY + r;
            const uint32_t* a = project.partImage[g.partA].data() + (y - g.rowOffsetA - 1) * n;
            const uint32_t* b = project.partImage[g.partB].data() + (y - g.rowOffsetB - 1) * n;
            uint32_t* l = left.data() + size_t(r) * width;
            uint32_t* rr = right.data() + size_t(r) * width;
            for (int32_t i = 0; i < width; ++i) {
                const SeamColumn& column = columns[first + static_cast<size_t>(i)];
                l[i] = g.rising ? a[column.readA] : b[column.readB];
                rr[i] = g.rising ? b[column.readB] : a[column.readA];
            }
        }
    });
    SeamBlendInput input;
    input.width = width;
    input.height = height;
    input.a = left.data();
    input.b = right.data();
    input.firstSeamColumn = static_cast<int32_t>(bandBegin - first) + keepOff;
    input.lastSeamColumn = static_cast<int32_t>(bandEnd - first) - keepOff;
    input.levels = levels;
    result.firstColumn = first;
    result.columns = width;
    result.pixels.resize(left.size());
    multiBandBlend(input, seamOfLeastDifference(input), result.pixels.data());
    if (!g.rising) // the fourth byte is part A's, as in the cross-fade
        for (size_t i = 0; i < left.size(); ++i)
            result.pixels[i] = (result.pixels[i] & 0x00FFFFFFu) | (right[i] & 0xFF000000u);
    return result;
}

void blendSeam(Stitcher& stitcher, const SeamGeometry& g)
{
    PanoramaProject& project = stitcher.project;
    updateSeamSlope(project);
    const int64_t n = project.partWidth;
    const int64_t pw = project.panoramaWidth;
    // Clipped to the panorama: a seam reaching past its left or right edge
    // writes only the columns inside it.
    const int64_t firstC = std::max<int64_t>(1, 2 - g.firstX);
    const int64_t lastC = std::min<int64_t>(g.columns, pw - g.firstX + 1);
    const int64_t firstY = std::max<int64_t>(1, g.firstY);
    const int64_t lastY = std::min<int64_t>(n, g.lastY);
    if (firstC > lastC || firstY > lastY)
        return;

    const double s = project.seamSize;
    const double k = project.seamSlope;
    const bool morph = project.morphOn;
    const bool gaussian = project.gaussianOn;
    const bool clearLogic = project.clearLogicOn;

    std::vector<SeamColumn> columns(static_cast<size_t>(lastC - firstC + 1));
    for (int64_t c = firstC; c <= lastC; ++c) {
        SeamColumn& column = columns[c - firstC];
        const double l = static_cast<double>(g.width);
        // A seam of width 0 is one column showing part A.
        column.t = g.width == 0 ? 0.0 : g.rising ? static_cast<double>(c - 1) / l : 1.0 - static_cast<double>(c) / l;
        column.w = k * (column.t - s);
        column.band = column.t <= s ? Band::partA : column.t >= 1 - s ? Band::partB : Band::crossFade;
        column.columnA = g.shiftA + c;
        column.columnB = g.shiftB + c;
        // The geometry can name a column just past a part's last one (and
        // further when parts are moved far); such reads take the nearest column.
        column.readA = std::clamp<int64_t>(column.columnA, 1, n) - 1;
        column.readB = std::clamp<int64_t>(column.columnB, 1, n) - 1;
        if (gaussian && column.band == Band::crossFade) {
            if (column.t <= 0.5) {
                if (column.columnB >= 9 && column.columnB <= n - 9)
                    column.soften = Soften::sideB;
            } else if (column.columnA >= 9 && column.columnA <= n - 9) {
                column.soften = Soften::sideA;
            }
        }
    }

    const MultiBandSeam multiBand = project.blendMode == kBlendMultiBand && !morph
                                        ? blendSeamMultiBand(stitcher, g, columns, firstY, lastY)
                                        : MultiBandSeam{};

    BlockMeans preparedA, preparedB;
    if (gaussian) {
        prepareBlocks(project, preparedA, columns, Soften::sideA, g.partA);
        prepareBlocks(project, preparedB, columns, Soften::sideB, g.partB);
    }

    const std::vector<BandRun> runs = bandRuns(columns);
    const PixelOffsets offsets = colourOffsets(project);
    const int64_t firstX = g.firstX + firstC - 1;
    // Rows write only their own panorama row, so pieces of rows run on the
    // workers; each piece sums its block means afresh from its first row.
    parallelFor(lastY - firstY + 1, kSeamRowsPerPiece, [&](int64_t begin, int64_t end) {
        BlockMeans blocksA = preparedA, blocksB = preparedB;
        std::vector<uint32_t> out(columns.size());
        for (int64_t y = firstY + begin; y < firstY + end; ++y) {
            const int64_t rowA = y - g.rowOffsetA;
            const int64_t rowB = y - g.rowOffsetB;
            const uint32_t* a = project.partImage[g.partA].data() + (rowA - 1) * n;
            const uint32_t* b = project.partImage[g.partB].data() + (rowB - 1) * n;
            const uint32_t* mask = project.impositionMask.data() + (y - 1) * pw + (firstX - 1);
            const bool softenA = gaussian && blocksNeeded(blocksA, rowA);
            const bool softenB = gaussian && blocksNeeded(blocksB, rowB);
            if (softenA)
                moveBlocksTo(blocksA, rowA);
            if (softenB)
                moveBlocksTo(blocksB, rowB);

            if (morph) {
                for (size_t i = 0; i < columns.size(); ++i)
                    out[i] = floorAverage(a[columns[i].readA], b[columns[i].readB]);
            } else {
                for (const BandRun& run : runs) {
                    if (run.band == Band::partA) {
                        copyRun(out.data(), a, columns, run, [](const SeamColumn& column) { return column.readA; });
                    } else if (run.band == Band::partB) {
                        copyRun(out.data(), b, columns, run, [](const SeamColumn& column) { return column.readB; });
                    } else {
                        for (size_t i = run.begin; i < run.end; ++i) {
                            const SeamColumn& column = columns[i];
                            const uint32_t pa = a[column.readA];
                            uint32_t fa = pa, fb = b[column.readB];
                            if (column.soften == Soften::sideA && softenA)
                                fa = blocksA.means[column.columnA - blocksA.first];
                            else if (column.soften == Soften::sideB && softenB)
                                fb = blocksB.means[column.columnB - blocksB.first];
                            out[i] = crossFade(fa, fb, column.w, pa);
                        }
                    }
                }
                if (!multiBand.pixels.empty())
                    std::memcpy(out.data() + multiBand.firstColumn,
                                multiBand.pixels.data() + static_cast<size_t>(y - firstY) * multiBand.columns,
                                static_cast<size_t>(multiBand.columns) * sizeof(uint32_t));
                if (clearLogic)
                    for (size_t i = 0; i < columns.size(); ++i) {
                        const uint32_t entry = mask[i];
                        const uint32_t strength = entry & 0xFFFFu;
                        if (strength == 0)
                            continue;
                        const SeamColumn& column = columns[i];
                        const uint32_t kind = entry >> 16;
                        const uint32_t pa = a[column.readA];
                        const uint32_t pb = b[column.readB];
                        const double weight = strength * kPenWeightPerStrength;
                        if (kind == kPenStandard)
                            out[i] = pullTowards(out[i], column.t <= 0.5 ? pa : pb, weight);
                        else if (kind == static_cast<uint32_t>(g.numberA))
                            out[i] = pullTowards(out[i], pa, weight);
                        else if (kind == static_cast<uint32_t>(g.numberB))
                            out[i] = pullTowards(out[i], pb, weight);
                    }
            }
            addPixelOffsets(project.panorama.data() + (y - 1) * pw + (firstX - 1), out.data(), out.size(), offsets);
        }
    });
}

// The rows a seam recomposes: those where both of its parts are laid.
void setSharedRows(SeamGeometry& g, int64_t n)
{
    g.firstY = std::max(g.rowOffsetA, g.rowOffsetB) + 1;
    g.lastY = std::min(g.rowOffsetA, g.rowOffsetB) + n;
}

} // namespace

void blendSeam13(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    const int64_t n = project.partWidth;
    const int64_t width = static_cast<int64_t>(project.part1LeftEnd) - project.part3X;
    SeamGeometry g{};
    g.partA = 0, g.numberA = 1;
    g.partB = 2, g.numberB = 3;
    g.firstX = project.part3X;
    g.width = width;
    g.columns = width + 1;
    g.rising = true;
    g.shiftA = static_cast<int64_t>(project.part3X) - 1 + project.part1LeftEnd;
    g.shiftB = 0;
    g.rowOffsetA = 0;
    g.rowOffsetB = project.part3Y;
    setSharedRows(g, n);
    blendSeam(stitcher, g);
}

void blendSeam21(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    const int64_t n = project.partWidth;
    const int64_t width = static_cast<int64_t>(project.part2X) + n - project.part1RightStart;
    SeamGeometry g{};
    g.partA = 0, g.numberA = 1;
    g.partB = 1, g.numberB = 2;
    // Column c of the seam is panorama column part1RightStart + c, where the
    // plain copy put part 1's column c: the seam covers exactly the columns
    // both parts reach, and no column of part 1 shows twice beside it.
    g.firstX = static_cast<int64_t>(project.part1RightStart) + 1;
    g.width = width;
    g.columns = width - 1;
    g.rising = false;
    g.shiftA = 0;
    g.shiftB = n - width + 1;
    g.rowOffsetA = 0;
    g.rowOffsetB = project.part2Y;
    setSharedRows(g, n);
    blendSeam(stitcher, g);
}

void blendSeam32(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    const int64_t n = project.partWidth;
    const int64_t width = static_cast<int64_t>(project.part3X) + n - project.part2X;
    SeamGeometry g{};
    g.partA = 1, g.numberA = 2;
    g.partB = 2, g.numberB = 3;
    // Column c of the seam is panorama column part2X + c - 1, where the plain
    // copies put part 2's column c: the seam then starts at part 2's first
    // column and covers its rim instead of leaving it as a line beside the seam.
    g.firstX = project.part2X;
    g.width = width;
    g.columns = width;
    g.rising = false;
    g.shiftA = 0;
    g.shiftB = n - width;
    g.rowOffsetA = project.part2Y;
    g.rowOffsetB = project.part3Y;
    setSharedRows(g, n);
    blendSeam(stitcher, g);
}

void blendSeams(Stitcher& stitcher)
{
    if (stitcher.project.generalSet) {
        refreshViews(stitcher);
        return;
    }
    blendSeam13(stitcher);
    blendSeam21(stitcher);
    blendSeam32(stitcher);
    refreshViews(stitcher);
}

void blendSeamAtColumn(Stitcher& stitcher, int px)
{
    PanoramaProject& project = stitcher.project;
    if (project.generalSet)
        return;
    const double n = project.partWidth;
    if (px < 0.75 * n)
        blendSeam13(stitcher);
    else if (px > 1.25 * n)
        blendSeam21(stitcher);
    else
        blendSeam32(stitcher);
}
