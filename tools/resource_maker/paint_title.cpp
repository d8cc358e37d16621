#include "tools/resource_maker/painting.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <random>

// A sunset over the sea. The splash animates it by rows counted from the
// bottom: the sea lies in the lower 98 rows (the water effect ripples them and
// glints light up columns 121 to 256), the title stands still at the left
// between rows 96 and 149, and the emblem in the top-left corner never moves.
QImage paintTitle(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int horizon = height - 1 - 98;
    const double sunX = 190;

    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0.0, QColor(14, 20, 72));
    sky.setColorAt(0.5, QColor(96, 44, 112));
    sky.setColorAt(0.9, QColor(232, 112, 64));
    sky.setColorAt(1.0, QColor(255, 176, 96));
    p.fillRect(QRectF(0, 0, width, horizon + 1), sky);

    std::mt19937 random(98);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 40; ++k) {
        p.setBrush(QColor(255, 255, 230, static_cast<int>(60 + 120 * unit(random))));
        p.drawEllipse(QPointF(110 + unit(random) * (width - 110), unit(random) * 40), 0.7, 0.7);
    }

    p.save();
    p.setClipRect(QRectF(0, 0, width, horizon + 1));
    QRadialGradient glow(QPointF(sunX, horizon), 70);
    glow.setColorAt(0, QColor(255, 200, 120, 160));
    glow.setColorAt(1, QColor(255, 120, 80, 0));
    p.setBrush(glow);
    p.drawEllipse(QPointF(sunX, horizon), 70, 70);
    QRadialGradient disc(QPointF(sunX, horizon - 6), 22);
    disc.setColorAt(0, QColor(255, 244, 170));
    disc.setColorAt(1, QColor(255, 140, 40));
    p.setBrush(disc);
    p.drawEllipse(QPointF(sunX, horizon - 4), 21, 21);
    p.restore();

    QLinearGradient sea(0, horizon + 1, 0, height);
    sea.setColorAt(0.0, QColor(120, 52, 78));
    sea.setColorAt(0.35, QColor(48, 40, 90));
    sea.setColorAt(1.0, QColor(12, 22, 60));
    p.fillRect(QRectF(0, horizon + 1, width, height - horizon - 1), sea);

    // Wave crests, and the sun's path on the water widening towards the viewer.
    for (int y = horizon + 2; y < height; y += 2) {
        const double depth = static_cast<double>(y - horizon) / (height - horizon);
        for (int k = 0; k < 6; ++k) {
            const double x = unit(random) * width;
            p.fillRect(QRectF(x, y, 4 + 14 * depth * unit(random), 1), QColor(120, 120, 170, 70));
        }
        const double spread = 12 + 60 * depth;
        for (int k = 0; k < 4; ++k) {
            const double x = sunX + (unit(random) * 2 - 1) * spread;
            const int red = 255, green = static_cast<int>(120 + 100 * (1 - depth) * unit(random));
            p.fillRect(QRectF(x, y, 3 + 10 * depth * unit(random), 1), QColor(red, green, 70, 200));
        }
    }

    // Emblem: three fisheye circles, overlapping as the three parts do.
    const QColor rings[] = {QColor(250, 200, 40), QColor(240, 240, 255), QColor(70, 200, 200)};
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < 3; ++k) {
        p.setPen(QPen(rings[k], 2.2));
        p.drawEllipse(QPointF(22 + 17 * k, 15), 10, 10);
    }

    QFont title("DejaVu Sans");
    title.setBold(true);
    title.setPixelSize(22);
    while (QFontMetrics(title).horizontalAdvance("Velmora") > 90 && title.pixelSize() > 8)
        title.setPixelSize(title.pixelSize() - 1);
    p.setFont(title);
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(QPointF(7, 79), "Velmora");
    p.setPen(QColor(255, 248, 225));
    p.drawText(QPointF(6, 78), "Velmora");
    QFont subtitle("DejaVu Sans");
    subtitle.setPixelSize(10);
    p.setFont(subtitle);
    p.setPen(QColor(255, 220, 150));
    p.drawText(QPointF(8, 94), "360 stitcher");
    return image;
}
