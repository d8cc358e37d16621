#pragma once
// The stages of the JPEG encoder (output/jpeg_encoder.h), shared by its source
// files and open to the tests: quantisation tables, the block transform with
// its symbol statistics, Huffman table building and the scan coder.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/zeroed_pages.h"
#include "imaging/jpeg_encoder.h"

// Zigzag index of the coefficient at natural position [row][column].
inline constexpr uint8_t ZigzagIndex[8][8] = {
    {0, 1, 5, 6, 14, 15, 27, 28},     {2, 4, 7, 13, 16, 26, 29, 42},
    {3, 8, 12, 17, 25, 30, 41, 43},   {9, 11, 18, 24, 31, 40, 44, 53},
    {10, 19, 23, 32, 39, 45, 52, 54}, {20, 22, 33, 38, 46, 51, 55, 60},
    {21, 34, 37, 47, 50, 56, 59, 61}, {35, 36, 48, 49, 57, 58, 62, 63},
};

struct QuantTables {
    int32_t quantTable[2][64]; // zigzag order; 0 luminance, 1 chrominance
    float reciprocal[2][64];   // zigzag order; also removes the DCT's scaling
};

// A quality outside 50 to 100 is taken as 75.
int32_t effectiveQuality(int32_t quality);
void makeQuantTables(int32_t quality, QuantTables& tables);

// Symbol frequencies per Huffman table number (0 luminance, 1 chrominance).
struct SymbolCounts {
    uint64_t dc[2][256];
    uint64_t ac[2][256];
};

// A run of blocks in raster order that is transformed and entropy-coded as
// one piece, apart from the others.
struct ScanChunk {
    size_t firstBlock = 0;
    size_t endBlock = 0;
    // The symbols the chunk's blocks are coded with, its first DC difference
    // taken against the previous chunk's last DC.
    SymbolCounts counts;
    int32_t firstDc[3] = {0, 0, 0};
    int32_t lastDc[3] = {0, 0, 0};
};

// Blocks per chunk: chunks are at least this long (but for a picture of fewer
// blocks), so that each codes to whole bytes and more.
constexpr size_t kScanChunkBlocks = 4096;
constexpr size_t kSmallestScanChunk = 2; // two MCUs code to at least 12 bits

// Gives a component's coefficients of `bytes` back; lent memory stays the
// lender's.
struct CoefficientRelease {
    size_t bytes = 0;
    bool lent = false;
    void operator()(int16_t* p) const
    {
        if (!lent)
            releaseZeroedBytes(p, bytes);
    }
};

// The quantised coefficients of each component (Y, Cb, Cr): its blocks in
// raster order, 64 coefficients in zigzag order each, and the chunks they are
// worked in.
struct CoefficientStore {
    using Release = CoefficientRelease;
    int32_t blocksWide = 0;
    int32_t blocksHigh = 0;
    std::unique_ptr<int16_t[], Release> component[3];
    std::vector<ScanChunk> chunks;

    size_t blockCount() const { return size_t(blocksWide) * size_t(blocksHigh); }
    const int16_t* block(int c, size_t index) const { return component[c].get() + index * 64; }
};

// Converts the picture (bottom row first; 32 bits per pixel blue, green, red,
// unused, or 24 bits per pixel with rows padded to 4 bytes) to Y, Cb, Cr,
// pads it with black to whole blocks, transforms and quantises every block
// and counts the symbols the scan will code, in chunks of chunkBlocks blocks
// (at least kSmallestScanChunk) on the worker threads. A component goes into
// lent memory that holds it, each piece lent used once, else into a store of
// its own. The caller checks the sizes.
void transformPicture(const uint32_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                      const QuantTables& tables, CoefficientStore& store, SymbolCounts& counts,
                      size_t chunkBlocks = kScanChunkBlocks, const std::vector<LentMemory>& lent = {});

struct HuffmanTable {
    uint8_t bits[17];     // bits[l]: number of codes of length l, 1 to 16
    uint8_t huffval[256]; // symbols in code order
    int32_t count;        // entries used in huffval
    uint16_t code[256];   // per symbol
    uint8_t length[256];  // per symbol; 0 for a symbol without a code
};

// Optimal code lengths limited to 16 bits, with no code of all ones.
void buildHuffmanTable(const uint64_t frequency[256], HuffmanTable& table);

// Writes the entropy-coded data of the interleaved scan at out[position],
// resizing out to fit; returns the position after the last byte. The chunks
// are coded on the worker threads, each into bytes of its own that start at
// the bit where the chunks before it end, and then joined.
size_t codeScan(const CoefficientStore& store, const HuffmanTable dc[2], const HuffmanTable ac[2],
                std::vector<uint8_t>& out, size_t position);

// Text of the COM segment.
extern const char kJpegComment[];

// The whole JFIF file in memory. False, with file untouched, when the pixels
// are missing, a size is outside 1 to kMaxJpegSide or the depth is not 24 or 32.
bool encodeJpeg(const uint32_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                int32_t quality, std::vector<uint8_t>& file, size_t chunkBlocks = kScanChunkBlocks);
// The same with what the file says beyond JFIF (an XMP segment after APP0).
bool encodeJpeg(const uint32_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                int32_t quality, JpegMetadata metadata, std::vector<uint8_t>& file,
                size_t chunkBlocks = kScanChunkBlocks);
// And with the camera data carried on from a photograph.
bool encodeJpeg(const uint32_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                int32_t quality, JpegMetadata metadata, const CarriedMetadata& carried,
                std::vector<uint8_t>& file, size_t chunkBlocks = kScanChunkBlocks);
// And with memory lent for the coefficients; the store they were worked in
// is handed out, so that the caller chooses when its pages are given back.
bool encodeJpeg(const uint32_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                int32_t quality, JpegMetadata metadata, const CarriedMetadata& carried,
                const std::vector<LentMemory>& lent, std::vector<uint8_t>& file, CoefficientStore& store,
                size_t chunkBlocks = kScanChunkBlocks);
