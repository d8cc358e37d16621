#pragma once
// What the plain and the vector pixel loops of the viewer share: the frame
// they read and the table angle, so that both give the same integers.

#include <cstdint>

#include "views/viewer_render.h"

struct ViewerFrame {
    const ViewerTables* tables;
    const uint32_t* source; // the panorama's first pixel
    int32_t width;          // panorama width, the row stride
    uint32_t lastColumn;
    uint32_t lastRow;
    int32_t halfWidth, halfHeight;
};

// The magnitude of the angle of (|a|, |b|) from the table. Where a is 0 the
// angle is exactly a quarter turn: the table's last entry, rounded from a
// floating-point product, is one more than that for some panorama widths.
inline int32_t tableAngle(const ViewerTables& tables, uint32_t ua, uint32_t ub)
{
    if (ua == 0)
        return tables.quarterTurn;
    return tables.atanTable[(ub << 12) / (ua + ub)];
}

// Pixels x0 .. x1 - 1 of one image row whose first ray is (rayX, rayY, rayZ).
void drawViewerRowPlain(const ViewerFrame& frame, const ViewerRotation& rotation, uint32_t* line, int32_t x0,
                        int32_t x1, int32_t rayX, int32_t rayY, int32_t rayZ);

// Whether the processor runs the vector loop.
bool viewerHasWideVectors();

// The image columns from the left in groups of eight, drawn with 256-bit
// vectors; returns how many columns it drew (the rest is for the plain loop).
int32_t drawViewerTilesWide(const ViewerFrame& frame, const ViewerRotation& rotation, ViewerImage& image);

// The same with 512-bit vectors in groups of sixteen.
bool viewerHasWidestVectors();
int32_t drawViewerTilesWidest(const ViewerFrame& frame, const ViewerRotation& rotation, ViewerImage& image);

// The vector loops' floor(4096 u / d) for 0 <= u <= d < 2^24, for tests;
// count is a multiple of eight (of sixteen for the 512-bit loop).
void viewerScaledQuotients(const int32_t* u, const int32_t* d, int32_t* quotients, int32_t count);
void viewerScaledQuotientsWidest(const int32_t* u, const int32_t* d, int32_t* quotients, int32_t count);
