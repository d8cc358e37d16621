// Quantisation tables: the example tables of T.81 Annex K scaled by quality,
// and their reciprocals folded with the output scaling of the AAN DCT.

#include <cmath>

#include "imaging/jpeg_internals.h"

namespace {

// T.81 Tables K.1 and K.2, natural order.
const uint8_t kBaseTables[2][8][8] = {
    {
        {16, 11, 10, 16, 24, 40, 51, 61},
        {12, 12, 14, 19, 26, 58, 60, 55},
        {14, 13, 16, 24, 40, 57, 69, 56},
        {14, 17, 22, 29, 51, 87, 80, 62},
        {18, 22, 37, 56, 68, 109, 103, 77},
        {24, 35, 55, 64, 81, 104, 113, 92},
        {49, 64, 78, 87, 103, 121, 120, 101},
        {72, 92, 95, 98, 112, 100, 103, 99},
    },
    {
        {17, 18, 24, 47, 99, 99, 99, 99},
        {18, 21, 26, 66, 99, 99, 99, 99},
        {24, 26, 56, 99, 99, 99, 99, 99},
        {47, 66, 99, 99, 99, 99, 99, 99},
        {99, 99, 99, 99, 99, 99, 99, 99},
        {99, 99, 99, 99, 99, 99, 99, 99},
        {99, 99, 99, 99, 99, 99, 99, 99},
        {99, 99, 99, 99, 99, 99, 99, 99},
    },
};

// Per dimension 1 / (2 sqrt(2) aan(k)) = 1 / (4 cos(k pi / 16)), with
// cos(4 pi / 16) for k = 0: the product for (row, column) undoes the DCT's
// output scaling 8 aan(row) aan(column).
const long double kDescale[8] = {
    0.353553390593273L, 0.25489778955208L,  0.270598050073098L, 0.300672443467523L,
    0.353553390593273L, 0.449988111568207L, 0.653281482438186L, 1.28145772387074L,
};

} // namespace

int32_t effectiveQuality(int32_t quality)
{
    return quality < 50 || quality > 100 ? 75 : quality;
}

void makeQuantTables(int32_t quality, QuantTables& tables)
{
    const int32_t scale = 200 - 2 * effectiveQuality(quality);
    for (int t = 0; t < 2; ++t)
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column) {
                const int zz = ZigzagIndex[row][column];
                const double scaled = std::nearbyint((scale * kBaseTables[t][row][column] + 50) / 100.0);
                const int32_t entry = scaled < 1 ? 1 : scaled > 255 ? 255 : int32_t(scaled);
                tables.quantTable[t][zz] = entry;
                tables.reciprocal[t][zz] = float(kDescale[row] * kDescale[column] / entry);
            }
}
