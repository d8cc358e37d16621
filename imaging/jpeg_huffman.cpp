// Huffman tables from symbol statistics by T.81 Annex K.2 (Figures K.1 to
// K.4), with codes assigned canonically as in Annex C.

#include <cstring>

#include "imaging/jpeg_internals.h"

namespace {

constexpr int kSymbols = 257; // 256 byte values and the reserved symbol 256

// The least frequent entry other than excluded; among equal frequencies the
// one found last. -1 when there is none.
int leastFrequent(const uint64_t* freq, int excluded)
{
    int found = -1;
    uint64_t least = UINT64_MAX;
    for (int i = 0; i < kSymbols; ++i)
        if (freq[i] != 0 && freq[i] <= least && i != excluded) {
            least = freq[i];
            found = i;
        }
    return found;
}

} // namespace

void buildHuffmanTable(const uint64_t frequency[256], HuffmanTable& table)
{
    uint64_t freq[kSymbols];
    int codeSize[kSymbols];
    int others[kSymbols];
    std::memcpy(freq, frequency, 256 * sizeof(uint64_t));
    // The reserved symbol takes the longest code, so that no real code is all ones.
    freq[256] = 1;
    for (int i = 0; i < kSymbols; ++i) {
        codeSize[i] = 0;
        others[i] = -1;
    }

    // Figure K.1: merge the two least frequent branches until one is left.
    for (;;) {
        int v1 = leastFrequent(freq, -1);
        int v2 = leastFrequent(freq, v1);
        if (v2 < 0)
            break;
        freq[v1] += freq[v2];
        freq[v2] = 0;
        ++codeSize[v1];
        while (others[v1] >= 0) {
            v1 = others[v1];
            ++codeSize[v1];
        }
        others[v1] = v2;
        ++codeSize[v2];
        while (others[v2] >= 0) {
            v2 = others[v2];
            ++codeSize[v2];
        }
    }

    // Figure K.2: codes per length. A length can reach 256 in principle.
    int bits[kSymbols + 1] = {};
    int longest = 0;
    for (int i = 0; i < kSymbols; ++i)
        if (codeSize[i] > 0) {
            ++bits[codeSize[i]];
            if (codeSize[i] > longest)
                longest = codeSize[i];
        }

    // Figure K.3: move pairs of codes longer than 16 bits up the tree, then
    // drop the reserved code from the longest length.
    for (int i = longest; i > 16; --i)
        while (bits[i] > 0) {
            int j = i - 2;
            while (bits[j] == 0)
                --j;
            bits[i] -= 2;
            bits[i - 1] += 1;
            bits[j + 1] += 2;
            bits[j] -= 1;
        }
    int i = longest < 16 ? longest : 16;
    while (i > 0 && bits[i] == 0)
        --i;
    if (i > 0)
        --bits[i];

    // Figure K.4: symbols by their unlimited code length, then by value.
    int count = 0;
    for (int size = 1; size <= longest; ++size)
        for (int symbol = 0; symbol < 256; ++symbol)
            if (codeSize[symbol] == size)
                table.huffval[count++] = uint8_t(symbol);
    table.count = count;

    // Annex C: consecutive codes within a length, doubled for the next length.
    std::memset(table.code, 0, sizeof table.code);
    std::memset(table.length, 0, sizeof table.length);
    table.bits[0] = 0;
    uint32_t code = 0;
    int k = 0;
    for (int length = 1; length <= 16; ++length) {
        table.bits[length] = uint8_t(bits[length]);
        for (int n = 0; n < bits[length]; ++n, ++k, ++code) {
            table.code[table.huffval[k]] = uint16_t(code);
            table.length[table.huffval[k]] = uint8_t(length);
        }
        code <<= 1;
    }
}
