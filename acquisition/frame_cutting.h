#pragma once
// Turning a portrait picture upright and cutting the square fisheye frame.

#include "acquisition/fisheye_positioning.h"
#include "common/pixel_buffer.h"

struct SettingsRecord;

// The picture turned a quarter turn counter-clockwise: the pixel at column x,
// row y (from the bottom, both from 0) of a W x H picture goes to column
// H - 1 - y, row x of the H x W result.
PixelBuffer turnQuarterLeft(const PixelBuffer& picture);

// Fills frame (N x N, N = partWidth) from positioning's shown
// picture at its frame offsets. Frame pixel (i, j) takes source column
// frameOffsetX + i and source row j - frameOffsetY (landscape) or
// Hs - N + j - frameOffsetY (portrait), all from 1 and rows from the bottom;
// where that lies outside the shown picture the frame is black.
void cutFisheyeFrame(const SettingsRecord& settings, const FisheyePositioning& positioning, PixelBuffer& frame,
                     int32_t partWidth);
