// Colour conversion, forward DCT and quantisation, one 8 x 8 block of pixels
// at a time, with the symbol statistics for the Huffman tables gathered as
// each block is stored; chunks of blocks are worked on several threads. All arithmetic is single precision; the vectors only
// run the same operation on four values at once.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/thread_pool.h"
#include "common/zeroed_pages.h"
#include "imaging/jpeg_blocks.h"
#include "imaging/jpeg_internals.h"

namespace {

typedef float v4f __attribute__((vector_size(16)));
typedef int32_t v4i __attribute__((vector_size(16)));

// One block of samples: row[r][0] holds columns 0 to 3, row[r][1] columns 4 to 7.
struct Block {
    v4f row[8][2];
};

// Y, Cb and Cr of 8 x 8 pixels; rows[r] points at the leftmost pixel of row r
// counted from the top. Y is level-shifted, Cb and Cr are centred already.
inline void convertBlock(const uint32_t* const rows[8], Block out[3])
{
    for (int r = 0; r < 8; ++r)
        for (int h = 0; h < 2; ++h) {
            v4i pixel;
            std::memcpy(&pixel, rows[r] + 4 * h, sizeof pixel);
            const v4f red = __builtin_convertvector((pixel >> 16) & 0xFF, v4f);
            const v4f green = __builtin_convertvector((pixel >> 8) & 0xFF, v4f);
            const v4f blue = __builtin_convertvector(pixel & 0xFF, v4f);
            out[0].row[r][h] = 0.299f * red + 0.587f * green + 0.114f * blue - 128.0f;
            out[1].row[r][h] = -0.16874f * red - 0.33126f * green + 0.5f * blue;
            out[2].row[r][h] = 0.5f * red - 0.41869f * green - 0.08131f * blue;
        }
}

// One-dimensional Arai-Agui-Nakajima DCT on d[0], d[stride], ... d[7 * stride];
// the outputs are scaled by 2 sqrt(2) aan(k), removed later by the reciprocals.
inline void aanPass(v4f* d, int stride)
{
    v4f& d0 = d[0];
    v4f& d1 = d[stride];
    v4f& d2 = d[2 * stride];
    v4f& d3 = d[3 * stride];
    v4f& d4 = d[4 * stride];
    v4f& d5 = d[5 * stride];
    v4f& d6 = d[6 * stride];
    v4f& d7 = d[7 * stride];

    const v4f tmp0 = d0 + d7, tmp7 = d0 - d7;
    const v4f tmp1 = d1 + d6, tmp6 = d1 - d6;
    const v4f tmp2 = d2 + d5, tmp5 = d2 - d5;
    const v4f tmp3 = d3 + d4, tmp4 = d3 - d4;

    // Even part.
    const v4f tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    const v4f tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    d0 = tmp10 + tmp11;
    d4 = tmp10 - tmp11;
    const v4f z1 = (tmp12 + tmp13) * 0.707106781f;
    d2 = tmp13 + z1;
    d6 = tmp13 - z1;

    // Odd part.
    const v4f odd10 = tmp4 + tmp5, odd11 = tmp5 + tmp6, odd12 = tmp6 + tmp7;
    const v4f z5 = (odd10 - odd12) * 0.382683433f;
    const v4f z2 = 0.541196100f * odd10 + z5;
    const v4f z4 = 1.306562965f * odd12 + z5;
    const v4f z3 = odd11 * 0.707106781f;
    const v4f z11 = tmp7 + z3, z13 = tmp7 - z3;
    d5 = z13 + z2;
    d3 = z13 - z2;
    d1 = z11 + z4;
    d7 = z11 - z4;
}

inline void transpose4(v4f a0, v4f a1, v4f a2, v4f a3, v4f& b0, v4f& b1, v4f& b2, v4f& b3)
{
    const v4f t0 = __builtin_shufflevector(a0, a1, 0, 4, 1, 5);
    const v4f t1 = __builtin_shufflevector(a2, a3, 0, 4, 1, 5);
    const v4f t2 = __builtin_shufflevector(a0, a1, 2, 6, 3, 7);
    const v4f t3 = __builtin_shufflevector(a2, a3, 2, 6, 3, 7);
    b0 = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
    b1 = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
    b2 = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
    b3 = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
}

// Columns first, then rows. The result comes out transposed: out.row[column]
// holds the coefficients of that column for rows 0 to 7.
inline void forwardDct(Block& b, Block& out)
{
    aanPass(&b.row[0][0], 2);
    aanPass(&b.row[0][1], 2);
    for (int R = 0; R < 2; ++R)
        for (int C = 0; C < 2; ++C)
            transpose4(b.row[4 * R][C], b.row[4 * R + 1][C], b.row[4 * R + 2][C], b.row[4 * R + 3][C],
                       out.row[4 * C][R], out.row[4 * C + 1][R], out.row[4 * C + 2][R], out.row[4 * C + 3][R]);
    aanPass(&out.row[0][0], 2);
    aanPass(&out.row[0][1], 2);
}

// Reciprocals laid out like forwardDct's output: entry column * 8 + row.
struct TransposedReciprocals {
    alignas(16) float value[64];
};

// Zigzag index of entry column * 8 + row of forwardDct's output.
struct TransposedZigzag {
    uint8_t index[64];
};
constexpr TransposedZigzag transposedZigzag()
{
    TransposedZigzag t{};
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            t.index[column * 8 + row] = ZigzagIndex[row][column];
    return t;
}
constexpr TransposedZigzag kZigzagOf = transposedZigzag();

// Rounds each coefficient times its reciprocal to the nearest integer, halves
// to even, and stores it at its zigzag position. Adding 1.5 * 2^23 leaves the
// rounded value in the low mantissa bits (valid while |value| < 2^22).
inline void quantiseBlock(const Block& coefficients, const TransposedReciprocals& reciprocal, int16_t* out)
{
    const v4f magic = {12582912.0f, 12582912.0f, 12582912.0f, 12582912.0f};
    alignas(16) int32_t rounded[64];
    for (int c = 0; c < 8; ++c)
        for (int h = 0; h < 2; ++h) {
            v4f scale;
            std::memcpy(&scale, reciprocal.value + c * 8 + 4 * h, sizeof scale);
            const v4f product = coefficients.row[c][h] * scale;
            // A cast between vectors of one size keeps the bits.
            const v4i value = (v4i)(product + magic) - 0x4B400000;
            std::memcpy(rounded + c * 8 + 4 * h, &value, sizeof value);
        }
    // Unrolled, every store goes to a constant place.
#pragma GCC unroll 64
    for (int i = 0; i < 64; ++i)
        out[kZigzagOf.index[i]] = int16_t(rounded[i]);
}

// Counts the DC size category and the AC run/size symbols the block will be coded with.
inline void countBlock(const int16_t* zz, int& predictor, uint64_t* dc, uint64_t* ac)
{
    ++dc[sizeCategory(zz[0] - predictor)];
    predictor = zz[0];
    uint64_t mask = nonzeroMask(zz) & ~uint64_t(1);
    int last = 0;
    while (mask != 0) {
        const int k = __builtin_ctzll(mask);
        mask &= mask - 1;
        const int run = k - last - 1;
        last = k;
        ac[0xF0] += unsigned(run) >> 4; // ZRL for every 16 zeros
        ++ac[(run & 15) << 4 | sizeCategory(zz[k])];
    }
    if (last != 63)
        ++ac[0x00]; // EOB
}

// A store for count coefficients. A large one comes straight from the
// kernel, aligned to 2 MiB and marked for huge pages like the pixel stores:
// faulting in a hundred megabytes 4 KiB at a time would cost about as much
// as the DCT.
int16_t* allocateStore(size_t count)
{
    return ZeroedPageAllocator<int16_t>{}.allocate(count);
}

bool holdsComponent(const LentMemory& memory, size_t componentBytes)
{
    return memory.bytes != nullptr && memory.size >= componentBytes &&
           reinterpret_cast<uintptr_t>(memory.bytes) % alignof(int16_t) == 0;
}

// The eight pixel rows of one block row, counted from the top, as 32-bit
// pixels: rows of the picture itself, a black row below it, or 24-bit rows
// widened into scratch.
struct BlockRowSource {
    const uint32_t* pixels;
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    const uint32_t* black;
    size_t paddedWidth;
    std::vector<uint32_t> widened;

    void rowsOf(int32_t by, const uint32_t* rows[8])
    {
        const size_t rowBytes24 = (size_t(width) * 3 + 3) & ~size_t(3);
        if (bitsPerPixel == 24 && widened.empty())
            widened.resize(paddedWidth * 8);
        for (int r = 0; r < 8; ++r) {
            const int32_t y = by * 8 + r;
            if (y >= height) {
                rows[r] = black;
                continue;
            }
            const size_t memoryRow = size_t(height - 1 - y);
            if (bitsPerPixel == 32) {
                rows[r] = pixels + memoryRow * size_t(width);
                continue;
            }
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pixels) + memoryRow * rowBytes24;
            uint32_t* wide = widened.data() + size_t(r) * paddedWidth;
            for (int32_t x = 0; x < width; ++x)
                wide[x] = uint32_t(bytes[3 * x]) | uint32_t(bytes[3 * x + 1]) << 8 | uint32_t(bytes[3 * x + 2]) << 16;
            rows[r] = wide;
        }
    }
};

// Transforms the blocks of one chunk and counts their symbols, the first DC
// difference of each component taken against 0.
void transformChunk(BlockRowSource source, const TransposedReciprocals reciprocal[2], CoefficientStore& store,
                    ScanChunk& chunk)
{
    std::memset(&chunk.counts, 0, sizeof chunk.counts);
    const size_t wide = size_t(store.blocksWide);
    int predictor[3] = {0, 0, 0};
    int16_t* out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = store.component[c].get() + chunk.firstBlock * 64;
    uint32_t edge[8][8];
    const uint32_t* rows[8];
    int32_t rowsOf = -1;
    for (size_t b = chunk.firstBlock; b < chunk.endBlock; ++b) {
        const int32_t by = int32_t(b / wide);
        const int32_t x0 = int32_t(b % wide) * 8;
        if (by != rowsOf) {
            source.rowsOf(by, rows);
            rowsOf = by;
        }
        const uint32_t* block[8];
        if (x0 + 8 <= source.width) {
            for (int r = 0; r < 8; ++r)
                block[r] = rows[r] + x0;
        } else {
            for (int r = 0; r < 8; ++r) {
                for (int x = 0; x < 8; ++x)
                    edge[r][x] = x0 + x < source.width ? rows[r][x0 + x] : 0;
                block[r] = edge[r];
            }
        }
        Block samples[3];
        convertBlock(block, samples);
        for (int c = 0; c < 3; ++c) {
            const int t = c == 0 ? 0 : 1;
            Block coefficients;
            forwardDct(samples[c], coefficients);
            quantiseBlock(coefficients, reciprocal[t], out[c]);
            if (b == chunk.firstBlock)
                chunk.firstDc[c] = out[c][0];
            countBlock(out[c], predictor[c], chunk.counts.dc[t], chunk.counts.ac[t]);
            out[c] += 64;
        }
    }
    for (int c = 0; c < 3; ++c)
        chunk.lastDc[c] = predictor[c];
}

} // namespace

void transformPicture(const uint32_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                      const QuantTables& tables, CoefficientStore& store, SymbolCounts& counts,
                      size_t chunkBlocks, const std::vector<LentMemory>& lent)
{
    store.blocksWide = (width + 7) / 8;
    store.blocksHigh = (height + 7) / 8;
    const size_t blocks = store.blockCount();
    const size_t componentBytes = blocks * 64 * sizeof(int16_t);
    std::vector<bool> taken(lent.size(), false);
    for (auto& component : store.component) {
        size_t piece = 0;
        while (piece < lent.size() && (taken[piece] || !holdsComponent(lent[piece], componentBytes)))
            ++piece;
        if (piece < lent.size()) {
            taken[piece] = true;
            component = std::unique_ptr<int16_t[], CoefficientStore::Release>(
                static_cast<int16_t*>(lent[piece].bytes), CoefficientStore::Release{componentBytes, true});
        } else {
            component = std::unique_ptr<int16_t[], CoefficientStore::Release>(
                allocateStore(blocks * 64), CoefficientStore::Release{componentBytes, false});
        }
    }

    // Chunks of equal length but for one block, each at least chunkBlocks long.
    chunkBlocks = std::max(chunkBlocks, kSmallestScanChunk);
    const size_t chunkCount = std::max<size_t>(1, blocks / chunkBlocks);
    store.chunks.assign(chunkCount, ScanChunk{});
    for (size_t i = 0; i < chunkCount; ++i) {
        store.chunks[i].firstBlock = blocks * i / chunkCount;
        store.chunks[i].endBlock = blocks * (i + 1) / chunkCount;
    }

    TransposedReciprocals reciprocal[2];
    for (int i = 0; i < 64; ++i)
        for (int t = 0; t < 2; ++t)
            reciprocal[t].value[i] = tables.reciprocal[t][kZigzagOf.index[i]];

    // Rows below the picture and columns right of it are black.
    const size_t paddedWidth = size_t(store.blocksWide) * 8;
    const std::vector<uint32_t> black(paddedWidth, 0);
    const BlockRowSource source{pixels, width, height, bitsPerPixel, black.data(), paddedWidth, {}};
    parallelFor(int64_t(chunkCount), 1, [&](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; ++i)
            transformChunk(source, reciprocal, store, store.chunks[size_t(i)]);
    });

    // Each chunk's first DC difference is against the previous chunk's last DC.
    std::memset(&counts, 0, sizeof counts);
    for (size_t i = 0; i < chunkCount; ++i) {
        ScanChunk& chunk = store.chunks[i];
        if (i > 0)
            for (int c = 0; c < 3; ++c) {
                uint64_t* dc = chunk.counts.dc[c == 0 ? 0 : 1];
                --dc[sizeCategory(chunk.firstDc[c])];
                ++dc[sizeCategory(chunk.firstDc[c] - store.chunks[i - 1].lastDc[c])];
            }
        for (int t = 0; t < 2; ++t)
            for (int symbol = 0; symbol < 256; ++symbol) {
                counts.dc[t][symbol] += chunk.counts.dc[t][symbol];
                counts.ac[t][symbol] += chunk.counts.ac[t][symbol];
            }
    }
}
