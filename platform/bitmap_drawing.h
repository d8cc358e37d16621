#pragma once
// Drawing the engine's 32-bit bottom-up pixel buffers into windows, without
// copying them: the buffer is wrapped as an image and drawn through a
// vertically flipped transform.

#include <QRectF>
#include <cstdint>

class QPainter;

// Stretches width x height pixels (bottom row first, blue, green, red, unused)
// into target, smoothly when asked.
void drawBottomUpPixels(QPainter& painter, const uint32_t* pixels, int width, int height, const QRectF& target,
                        bool smooth = true);

// Stretches the top-left width x height pixels of a top-down buffer whose rows
// are rowPixels long into target, smoothly.
void drawTopDownPixels(QPainter& painter, const uint32_t* pixels, int width, int height, int rowPixels,
                       const QRectF& target);
