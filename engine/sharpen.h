#pragma once

struct Stitcher;
// Sharpen filter: a five-point kernel (57 at the centre, -14 at the four
// neighbours) mixed one sixteenth into each pixel of the assembled panorama.

// Sharpens the panorama once, in place. The panorama is closed horizontally:
// the left neighbour of the first column is the last column of the same row,
// and the other way round. The top and bottom rows are kept.
void sharpenPanorama(Stitcher& stitcher);
