// The JFIF file: headers, tables, the one scan, assembled in memory and
// written in one piece.

#include "imaging/jpeg_encoder.h"

#include <cstring>
#include <new>

#include "common/out_of_memory.h"
#include "imaging/atomic_file.h"
#include "imaging/jpeg_internals.h"
#include "imaging/photo_sphere_xmp.h"

// The extern declaration in jpeg_internals.h gives this constant external linkage; without it the
// array would be private to this source file.
const char kJpegComment[] = "Velmora panorama stitcher";

namespace {

void putMarker(std::vector<uint8_t>& out, uint8_t marker)
{
    out.push_back(0xFF);
    out.push_back(marker);
}

// JPEG stores 16-bit numbers high byte first: 300 becomes 0x01, 0x2C. Higher bits are dropped, so
// the value must not exceed 65535.
void putWord(std::vector<uint8_t>& out, size_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void putBytes(std::vector<uint8_t>& out, const void* bytes, size_t count)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), p, p + count);
}

// The high half of classAndNumber is the class (0 for DC, 1 for AC), the low half the table number
// that the scan header refers to.
void putHuffmanTable(std::vector<uint8_t>& out, uint8_t classAndNumber, const HuffmanTable& table)
{
    putMarker(out, 0xC4);
    // A segment length counts its own two bytes but not the marker. A table with 12 symbols gives
    // 2 + 1 + 16 + 12 = 31.
    putWord(out, 2 + 1 + 16 + size_t(table.count));
    out.push_back(classAndNumber);
    // bits[0] is skipped because code lengths start at 1.
    putBytes(out, table.bits + 1, 16);
    putBytes(out, table.huffval, size_t(table.count));
}

} // namespace

// The shorter overloads only fill in defaults and pass on to the next longer one; the last does
// the encoding.
bool encodeJpeg(const uint32_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                int32_t quality, std::vector<uint8_t>& file, size_t chunkBlocks)
{
    return encodeJpeg(pixels, width, height, bitsPerPixel, quality, JpegMetadata::none, file, chunkBlocks);
}

bool encodeJpeg(const uint32_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                int32_t quality, JpegMetadata metadata, std::vector<uint8_t>& file, size_t chunkBlocks)
{
    return encodeJpeg(pixels, width, height, bitsPerPixel, quality, metadata, CarriedMetadata{}, file, chunkBlocks);
}

bool encodeJpeg(const uint32_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                int32_t quality, JpegMetadata metadata, const CarriedMetadata& carried,
                std::vector<uint8_t>& file, size_t chunkBlocks)
{
    // This store is dropped on return; callers that want to choose when its pages are released use
    // the longer overload.
    CoefficientStore store;
    return encodeJpeg(pixels, width, height, bitsPerPixel, quality, metadata, carried, {}, file, store, chunkBlocks);
}

bool encodeJpeg(const uint32_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                int32_t quality, JpegMetadata metadata, const CarriedMetadata& carried,
                const std::vector<LentMemory>& lent, std::vector<uint8_t>& file, CoefficientStore& store,
                size_t chunkBlocks)
{
    // The side limit also keeps both sizes within the 16-bit fields of the frame header.
    if (pixels == nullptr || width < 1 || height < 1 || width > kMaxJpegSide || height > kMaxJpegSide ||
        (bitsPerPixel != 32 && bitsPerPixel != 24))
        return false;

    QuantTables tables;
    makeQuantTables(quality, tables);
    SymbolCounts counts;
    // The picture is transformed before any table is built, because the Huffman tables come from
    // the symbol counts gathered here. Coding the scan is therefore a second pass over the stored
    // coefficients, and it must use the same chunks the counts were made with.
    transformPicture(pixels, width, height, bitsPerPixel, tables, store, counts, chunkBlocks, lent);
    HuffmanTable dc[2], ac[2];
    for (int t = 0; t < 2; ++t) {
        buildHuffmanTable(counts.dc[t], dc[t]);
        buildHuffmanTable(counts.ac[t], ac[t]);
    }

    // The file is built in a local buffer, so an exception on the way leaves the caller's file as
    // it was.
    std::vector<uint8_t> out;
    putMarker(out, 0xD8); // SOI

    putMarker(out, 0xE0); // APP0: JFIF 1.01, no units, aspect 1:1, no thumbnail
    // 16 is 2 for the length, 5 for the name with its terminating zero, and 9 for the fields
    // below.
    putWord(out, 16);
    putBytes(out, "JFIF", 5);
    const uint8_t jfif[] = {1, 1, 0, 0, 1, 0, 1, 0, 0};
    putBytes(out, jfif, sizeof jfif);

    // Carried segments already hold their marker and length, so they are copied as they are; an
    // empty one adds nothing.
    putBytes(out, carried.exifSegment.data(), carried.exifSegment.size());
    // One XMP segment serves both sources: a photo sphere takes the carried descriptions into its
    // own packet, and without it they form a packet alone. With neither, no segment is written.
    if (metadata == JpegMetadata::photoSphere || !carried.xmpDescriptions.empty()) {
        const std::vector<uint8_t> xmp =
            xmpSegmentOf(metadata == JpegMetadata::photoSphere
                             ? photoSphereXmpPacket(width, height, carried.xmpDescriptions)
                             : xmpPacketOf(carried.xmpDescriptions));
        putBytes(out, xmp.data(), xmp.size());
    }
    putBytes(out, carried.otherSegments.data(), carried.otherSegments.size());

    putMarker(out, 0xFE); // COM
    const size_t commentLength = std::strlen(kJpegComment);
    putWord(out, commentLength + 2);
    putBytes(out, kJpegComment, commentLength);

    for (int t = 0; t < 2; ++t) { // DQT, 8-bit entries in zigzag order
        putMarker(out, 0xDB);
        // 67 is 2 for the length, 1 for the table number and 64 entries. Each entry is cut to one
        // byte, so it must not exceed 255.
        putWord(out, 67);
        out.push_back(uint8_t(t));
        for (int zz = 0; zz < 64; ++zz)
            out.push_back(uint8_t(tables.quantTable[t][zz]));
    }

    putMarker(out, 0xC0); // SOF0: three components, no subsampling
    putWord(out, 17);
    out.push_back(8);
    // The frame header takes the height before the width.
    putWord(out, size_t(height));
    putWord(out, size_t(width));
    // The component count, then an identifier, sampling factors and quantisation table for each: Y
    // uses table 0, Cb and Cr share table 1. 0x11 means one block each way, so an MCU is three
    // blocks.
    const uint8_t frameComponents[] = {3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1};
    putBytes(out, frameComponents, sizeof frameComponents);

    putHuffmanTable(out, 0x00, dc[0]);
    putHuffmanTable(out, 0x10, ac[0]);
    putHuffmanTable(out, 0x01, dc[1]);
    putHuffmanTable(out, 0x11, ac[1]);

    putMarker(out, 0xDA); // SOS: all three components, full spectrum
    putWord(out, 12);
    // Each component's second byte names its DC table in the high half and its AC table in the low
    // half. These must agree with the numbers written in the DHT segments above and with the dc
    // and ac order given to codeScan.
    const uint8_t scanComponents[] = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
    putBytes(out, scanComponents, sizeof scanComponents);

    // codeScan appends after the headers and may leave out longer than the data; resizing to the
    // position it returns puts the end marker directly after the last coded byte.
    out.resize(codeScan(store, dc, ac, out, out.size()));
    putMarker(out, 0xD9); // EOI

    file.swap(out);
    return true;
}

bool writeJpegFile(const char* fileName, const uint32_t* pixels, int32_t width, int32_t height,
                   int32_t bitsPerPixel, int32_t quality, std::string* reason)
{
    return writeJpegFile(fileName, pixels, width, height, bitsPerPixel, quality, reason, JpegMetadata::none);
}

bool writeJpegFile(const char* fileName, const uint32_t* pixels, int32_t width, int32_t height,
                   int32_t bitsPerPixel, int32_t quality, std::string* reason, JpegMetadata metadata)
{
    return writeJpegFile(fileName, pixels, width, height, bitsPerPixel, quality, reason, metadata, CarriedMetadata{});
}

bool writeJpegFile(const char* fileName, const uint32_t* pixels, int32_t width, int32_t height,
                   int32_t bitsPerPixel, int32_t quality, std::string* reason, JpegMetadata metadata,
                   const CarriedMetadata& carried, const std::vector<LentMemory>& lent)
{
    auto refuse = [reason](const std::string& text) {
        if (reason)
            *reason = text;
        return false;
    };
    // Tested first because writeFileAtomically takes a std::string, which must not be built from a
    // null pointer.
    if (fileName == nullptr)
        return refuse("no file name");
    // encodeJpeg refuses these sizes too, but returns only false; testing here gives the caller
    // the actual limit.
    if (width > kMaxJpegSide || height > kMaxJpegSide)
        return refuse("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels is too large for JPEG readers (at most " + std::to_string(kMaxJpegSide) +
                      " pixels a side)");
    try {
        // The coefficients' own pages are given back after the file is
        // written, not before: unmapping them would hold the write up.
        CoefficientStore store;
        std::vector<uint8_t> file;
        // Reached with a false result for null pixels, a side below 1 or a depth other than 24 or
        // 32.
        if (!encodeJpeg(pixels, width, height, bitsPerPixel, quality, metadata, carried, lent, file, store))
            return refuse("no picture to write");
        // The target is first touched here, with the complete file in memory, so running out of
        // memory while encoding leaves an existing file alone. A failed write sets the reason
        // itself.
        return writeFileAtomically(fileName, file.data(), file.size(), reason);
    } catch (const std::bad_alloc& failure) {
        // The store and buffer have already been destroyed by unwinding, so their memory is free
        // again when the message is built.
        return refuse(outOfMemoryMessage("encoding the JPEG", failure));
    }
}

int JPEGMAIN(const char* fileName, const uint32_t* pixels, int32_t width, int32_t height,
             int32_t bitsPerPixel, int32_t quality)
{
    // The result is turned round: true becomes 0, the success value of this interface.
    return writeJpegFile(fileName, pixels, width, height, bitsPerPixel, quality, nullptr) ? 0 : 1;
}
