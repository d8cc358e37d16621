// Entropy coding of the interleaved scan: one block each of Y, Cb and Cr per
// MCU, bits most significant first, a 0x00 after every 0xFF byte. The chunks
// of the coefficient store are coded side by side and joined bit-exactly.

#include <cstring>
#include <vector>

#include "common/thread_pool.h"
#include "imaging/jpeg_blocks.h"
#include "imaging/jpeg_internals.h"

namespace {

// Collects bits in a 64-bit word and writes them 32 at a time; a word with no
// 0xFF byte, the usual case, is stored without looking at its bytes.
struct BitWriter {
    uint8_t* out;
    uint64_t pending = 0;
    int used = 0; // bits waiting in pending; below 32 between calls

    // count is at most 32 and bits has nothing above them.
    void put(uint32_t bits, int count)
    {
        pending = pending << count | bits;
        used += count;
        if (used >= 32) {
            used -= 32;
            putWord(uint32_t(pending >> used));
        }
    }

    void putWord(uint32_t word)
    {
        const bool hasFF = ((~word - 0x01010101u) & word & 0x80808080u) != 0;
        if (!hasFF) {
            out[0] = uint8_t(word >> 24);
            out[1] = uint8_t(word >> 16);
            out[2] = uint8_t(word >> 8);
            out[3] = uint8_t(word);
            out += 4;
            return;
        }
        for (int shift = 24; shift >= 0; shift -= 8)
            putByte(uint8_t(word >> shift));
    }

    void putByte(uint8_t byte)
    {
        *out++ = byte;
        if (byte == 0xFF)
            *out++ = 0x00;
    }

    // Fills the last byte with 1 bits and writes what is left.
    void finish()
    {
        const int fill = (8 - used % 8) % 8;
        put((1u << fill) - 1, fill);
        while (used >= 8) {
            used -= 8;
            putByte(uint8_t(pending >> used));
        }
    }
};

// The low size bits of the value, or of value - 1 when it is negative.
inline uint32_t extraBits(int value, int size)
{
    return uint32_t(value + (value >> 31)) & ((1u << size) - 1);
}

inline void codeBlock(BitWriter& writer, const int16_t* zz, int& predictor, const HuffmanTable& dc,
                      const HuffmanTable& ac)
{
    const int difference = zz[0] - predictor;
    predictor = zz[0];
    int size = sizeCategory(difference);
    writer.put(uint32_t(dc.code[size]) << size | extraBits(difference, size), dc.length[size] + size);

    uint64_t mask = nonzeroMask(zz) & ~uint64_t(1);
    int last = 0;
    while (mask != 0) {
        const int k = __builtin_ctzll(mask);
        mask &= mask - 1;
        int run = k - last - 1;
        last = k;
        for (; run >= 16; run -= 16)
            writer.put(ac.code[0xF0], ac.length[0xF0]);
        const int value = zz[k];
        size = sizeCategory(value);
        const int symbol = run << 4 | size;
        writer.put(uint32_t(ac.code[symbol]) << size | extraBits(value, size), ac.length[symbol] + size);
    }
    if (last != 63)
        writer.put(ac.code[0x00], ac.length[0x00]);
}

// Most bytes one MCU can produce: per block a DC code with 11 extra bits, 63
// AC codes with 10 extra bits and 3 ZRL codes, every byte stuffed, plus the
// bits still pending.
constexpr size_t kMcuBytes = 2 * 3 * (27 + 63 * 26 + 3 * 16) / 8 + 16;

// Bits the chunk's blocks code to: every symbol's code and extra bits.
uint64_t chunkBits(const ScanChunk& chunk, const HuffmanTable dc[2], const HuffmanTable ac[2])
{
    uint64_t bits = 0;
    for (int t = 0; t < 2; ++t)
        for (int symbol = 0; symbol < 256; ++symbol) {
            bits += chunk.counts.dc[t][symbol] * uint64_t(dc[t].length[symbol] + symbol);
            bits += chunk.counts.ac[t][symbol] * uint64_t(ac[t].length[symbol] + (symbol & 15));
        }
    return bits;
}

// One chunk's coded bytes. They start with leadBits zero bits, the room the
// chunks before it leave in their last byte; the bits after the last whole
// byte wait in tail, except in the last chunk, whose last byte is filled.
struct CodedChunk {
    std::vector<uint8_t> bytes;
    int leadBits = 0;
    uint32_t tail = 0;
    int tailBits = 0;
};

void codeChunk(const CoefficientStore& store, size_t index, const HuffmanTable dc[2], const HuffmanTable ac[2],
               uint64_t bits, CodedChunk& coded)
{
    const ScanChunk& chunk = store.chunks[index];
    std::vector<uint8_t>& out = coded.bytes;
    out.resize(size_t(bits / 8) + size_t(bits / 512) + kMcuBytes + 16);
    BitWriter writer{out.data()};
    writer.put(0, coded.leadBits);
    int predictor[3] = {0, 0, 0};
    if (index > 0)
        for (int c = 0; c < 3; ++c)
            predictor[c] = store.chunks[index - 1].lastDc[c];
    const int16_t* component[3] = {store.block(0, 0), store.block(1, 0), store.block(2, 0)};
    for (size_t i = chunk.firstBlock; i < chunk.endBlock; ++i) {
        if (size_t(out.data() + out.size() - writer.out) < kMcuBytes + 8) {
            const size_t written = size_t(writer.out - out.data());
            out.resize(out.size() + out.size() / 2 + kMcuBytes + 8);
            writer.out = out.data() + written;
        }
        const size_t offset = i * 64;
        codeBlock(writer, component[0] + offset, predictor[0], dc[0], ac[0]);
        codeBlock(writer, component[1] + offset, predictor[1], dc[1], ac[1]);
        codeBlock(writer, component[2] + offset, predictor[2], dc[1], ac[1]);
    }
    if (index + 1 == store.chunks.size()) {
        writer.finish();
    } else {
        while (writer.used >= 8) {
            writer.used -= 8;
            writer.putByte(uint8_t(writer.pending >> writer.used));
        }
        coded.tailBits = writer.used;
        coded.tail = uint32_t(writer.pending) & ((1u << writer.used) - 1);
    }
    out.resize(size_t(writer.out - out.data()));
}

} // namespace

size_t codeScan(const CoefficientStore& store, const HuffmanTable dc[2], const HuffmanTable ac[2],
                std::vector<uint8_t>& out, size_t position)
{
    const size_t count = store.chunks.size();
    std::vector<CodedChunk> coded(count);
    std::vector<uint64_t> bits(count);
    uint64_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        bits[i] = chunkBits(store.chunks[i], dc, ac);
        coded[i].leadBits = int(start % 8);
        start += bits[i];
    }
    parallelFor(int64_t(count), 1, [&](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; ++i)
            codeChunk(store, size_t(i), dc, ac, bits[size_t(i)], coded[size_t(i)]);
    });

    // Every chunk but the first shares its first byte with the tail of the
    // chunk before: its lead bits are zero there, and a chunk codes to more
    // than a byte, so the two are joined by an or; the byte is stuffed when
    // the join makes it 0xFF (alone it was below 0x80). The places of the
    // chunks follow from those bytes; the chunks are then copied to their
    // places on the worker threads.
    std::vector<size_t> place(count);
    std::vector<uint8_t> joined(count, 0);
    size_t end = position;
    uint32_t tail = 0;
    for (size_t i = 0; i < count; ++i) {
        const CodedChunk& c = coded[i];
        place[i] = end;
        end += c.bytes.size();
        if (c.leadBits > 0) {
            joined[i] = uint8_t(tail << (8 - c.leadBits) | c.bytes[0]);
            end += joined[i] == 0xFF ? 1 : 0;
        }
        tail = c.tail;
    }
    out.resize(end);
    parallelFor(int64_t(count), 1, [&](int64_t begin, int64_t stop) {
        for (int64_t i = begin; i < stop; ++i) {
            const CodedChunk& c = coded[size_t(i)];
            uint8_t* write = out.data() + place[size_t(i)];
            const uint8_t* read = c.bytes.data();
            size_t left = c.bytes.size();
            if (c.leadBits > 0) {
                *write++ = joined[size_t(i)];
                if (joined[size_t(i)] == 0xFF)
                    *write++ = 0x00;
                ++read;
                --left;
            }
            std::memcpy(write, read, left);
        }
    });
    return end;
}
