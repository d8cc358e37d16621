/*
 * Draws pixel buffers through QImage wrappers that own no memory, so the buffer must stay valid
 * during the call. Painter state is saved and restored around each drawing. An empty picture or
 * target draws nothing.
 */
#include "platform/bitmap_drawing.h"

#include <QImage>
#include <QPainter>

void drawBottomUpPixels(QPainter& painter, const uint32_t* pixels, int width, int height, const QRectF& target,
                        bool smooth)
{
    if (!pixels || width <= 0 || height <= 0 || target.isEmpty())
        return;
    // The fourth byte is not significant: as RGB32 the image ignores it.
    const QImage image(reinterpret_cast<const uchar*>(pixels), width, height, width * 4, QImage::Format_RGB32);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // The origin goes to the bottom left and y runs upwards: 100 rows into a target 200 high give
    // a scale of -2, and row 0 fills the lowest 2 units.
    painter.translate(target.left(), target.bottom());
    painter.scale(target.width() / width, -target.height() / height);
    painter.drawImage(QPointF(0, 0), image);
    painter.restore();
}

void drawTopDownPixels(QPainter& painter, const uint32_t* pixels, int width, int height, int rowPixels,
                       const QRectF& target)
{
    if (!pixels || width <= 0 || height <= 0 || rowPixels < width || target.isEmpty())
        return;
    // The stride is the full buffer row, so columns beyond width are skipped.
    const QImage image(reinterpret_cast<const uchar*>(pixels), width, height, rowPixels * 4, QImage::Format_RGB32);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, image);
    painter.restore();
}
