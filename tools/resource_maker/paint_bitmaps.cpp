/*
 * Paints the small pictures with QPainter onto transparent premultiplied images. Bitmaps go
 * through a table that maps a name to a drawing callable, which gets the painter and the canvas
 * size; cursors are chosen by an if chain on a fixed 32 by 32 canvas; the two icons are drawn on a
 * 32-unit grid and scaled. An unknown bitmap or cursor name gives a null image, which the caller
 * must test for. The drawing helpers share one painter and mostly leave their pen, brush and font
 * set, so each step has to set what it depends on.
 */
#include "tools/resource_maker/painting.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>
#include <map>

namespace {

const QColor kInk(20, 30, 110);
const QColor kRed(190, 20, 20);
const QColor kGold(240, 190, 20);

// The size is set in pixels and not in points, so the lettering keeps its proportion to the canvas
// whatever resolution the image reports.
QFont boldFont(int pixels)
{
    QFont font("DejaVu Sans");
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

// Leaves the font and the pen colour changed on the painter, so a caller that strokes afterwards
// must set its pen again.
void centredText(QPainter& p, const QRectF& box, const QString& text, int pixels, const QColor& colour)
{
    p.setFont(boldFont(pixels));
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
}

// A filled triangle pointing along (dx, dy) with its tip at tip.
void triangle(QPainter& p, QPointF tip, double dx, double dy, double length, double half, const QColor& colour)
{
    // With tip (18, 10), direction (1, 0), length 7 and half 6, back is (11, 10) and side is (0,
    // 6), so the corners are (18, 10), (11, 16) and (11, 4). The direction should have a length
    // near 1, because it multiplies both the length and the half width; callers pass (0.7, 0.7)
    // for a diagonal.
    const QPointF back(tip.x() - dx * length, tip.y() - dy * length);
    const QPointF side(-dy * half, dx * half);
    const QPointF points[] = {tip, back + side, back - side};
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(points, 3);
}

// The tips lie 7 apart and each triangle is 7 long, so the base of the front one touches the tip
// of the other. Pointing left on a 20 by 20 canvas, they cover x from 2 to 9 and from 9 to 16.
void doubleChevron(QPainter& p, int w, int h, double dx, double dy)
{
    const QPointF centre(w / 2.0, h / 2.0);
    triangle(p, centre + QPointF(dx * 8, dy * 8), dx, dy, 7, 6, kInk);
    triangle(p, centre + QPointF(dx * 1, dy * 1), dx, dy, 7, 6, kInk);
}

void arrowToBar(QPainter& p, int w, int h, bool pointsLeft)
{
    const double dx = pointsLeft ? -1 : 1;
    // The bar is 2 wide and stands 3 in from its edge on either side: x from 3 to 5 on the left,
    // from w - 5 to w - 3 on the right.
    const double barX = pointsLeft ? 3 : w - 5;
    p.fillRect(QRectF(barX, 3, 2, h - 6), kInk);
    p.setPen(QPen(kInk, 2.4, Qt::SolidLine, Qt::FlatCap));
    // The shaft stops inside the head, which is painted over it and hides the flat end. For w = 20
    // pointing right, the shaft runs from x 4 to 11 and the head from 8 to 14, one pixel short of
    // the bar at 15.
    p.drawLine(QPointF(w / 2.0 - dx * 6, h / 2.0), QPointF(w / 2.0 + dx * 1, h / 2.0));
    triangle(p, QPointF(pointsLeft ? barX + 3 : barX - 1, h / 2.0), dx, 0, 6, 5, kInk);
}

// All coordinates are fixed and reach to about 20, so the picture does not adapt to the canvas
// size.
void magnifier(QPainter& p, bool plus)
{
    p.setPen(QPen(kInk, 2));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(QPointF(8, 8), 6, 6);
    // The handle starts about 6.4 from the lens centre, within the lens outline, which spans
    // radius 5 to 7, so no gap shows between the two.
    p.setPen(QPen(QColor(120, 70, 20), 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12.5, 12.5), QPointF(18, 18));
    p.setPen(QPen(kRed, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
    // The upright stroke reuses the red pen set for the level one, which turns the minus into a
    // plus.
    if (plus)
        p.drawLine(QPointF(8, 4.5), QPointF(8, 11.5));
}

void circlingArrows(QPainter& p, int w, int h)
{
    const QRectF ring(w / 2.0 - 7, h / 2.0 - 7, 14, 14);
    p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    // drawArc takes sixteenths of a degree, counted counter-clockwise from three o'clock. The two
    // arcs cover 20 to 160 and 200 to 340 degrees and leave gaps of 40 degrees at the left and the
    // right.
    p.drawArc(ring, 20 * 16, 140 * 16);
    p.drawArc(ring, 200 * 16, 140 * 16);
    // Heads at the ends of the arcs, pointing on round the circle.
    const double r = 7;
    const QPointF c = ring.center();
    auto head = [&](double degrees) {
        const double a = degrees * M_PI / 180;
        // The y axis of the image points down, so the sine is subtracted to agree with the
        // counter-clockwise angles of drawArc. For 160 degrees the point lies about 6.6 left of
        // the centre and 2.4 above it.
        const QPointF tip(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
        triangle(p, tip + QPointF(std::sin(a) * 1.5, std::cos(a) * 1.5), std::sin(a), std::cos(a), 5, 3.5, kRed);
    };
    head(160);
    head(340);
}

void eye(QPainter& p, int w, int h)
{
    QPainterPath lids;
    lids.moveTo(4, h / 2.0);
    // A quadratic curve gets only halfway to its control point, which is why the control points
    // may lie outside the canvas. For h = 20 the upper lid peaks at y = 4 and the lower one at y =
    // 16, which leaves room for the iris from 5 to 15.
    lids.quadTo(w / 2.0, -2, w - 4, h / 2.0);
    lids.quadTo(w / 2.0, h + 2, 4, h / 2.0);
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(Qt::white);
    p.drawPath(lids);
    p.setBrush(QColor(40, 120, 200));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w / 2.0, h / 2.0), 5, 5);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(w / 2.0, h / 2.0), 2.2, 2.2);
}

void sun(QPainter& p, int w, int h)
{
    const QPointF c(w / 2.0, h / 2.0);
    p.setPen(QPen(QColor(230, 120, 0), 1.4, Qt::SolidLine, Qt::RoundCap));
    // Eight rays, 45 degrees apart, each from radius 5 to 7.5. Their round caps reach inwards to
    // 4.3, exactly the outer edge of the disc's outline (3.8 plus half the pen width), so rays and
    // disc just meet.
    for (int k = 0; k < 8; ++k) {
        const double a = k * M_PI / 4;
        p.drawLine(c + QPointF(5 * std::cos(a), 5 * std::sin(a)), c + QPointF(7.5 * std::cos(a), 7.5 * std::sin(a)));
    }
    p.setBrush(QColor(255, 210, 0));
    p.setPen(QPen(QColor(230, 120, 0), 1));
    p.drawEllipse(c, 3.8, 3.8);
}

void circledDigit(QPainter& p, int w, int h, int digit)
{
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(255, 255, 210));
    p.drawEllipse(QPointF(w / 2.0, h / 2.0), 7.5, 7.5);
    // The text comes last because it has to lie on the filled disc; its box is the whole canvas,
    // so digit and disc share one centre.
    centredText(p, QRectF(0, 0, w, h), QString::number(digit), 11, kRed);
}

// A pen drawn from its tip at (x, y) up to the right.
void pen(QPainter& p, double x, double y, const QColor& body)
{
    // The saved state covers the transform as well as pen and brush, so the caller goes on in its
    // own coordinates with its own colours.
    p.save();
    p.translate(x, y);
    // A negative angle turns counter-clockwise on the screen, so the local x axis runs up to the
    // right. The pen is 17 units long from the nib at the origin, and so ends about 12 to the
    // right of the tip and 12 above it.
    p.rotate(-45);
    p.setPen(QPen(Qt::black, 0.8));
    p.setBrush(body);
    p.drawRect(QRectF(5, -2.5, 12, 5));
    const QPointF nib[] = {{0, 0}, {5, -2.5}, {5, 2.5}};
    p.setBrush(QColor(240, 220, 170));
    p.drawPolygon(nib, 3);
    p.restore();
}

// The point (x, y) is the middle of the lower left end; from there the eraser runs 14 units up to
// the right, times scale.
void eraser(QPainter& p, double x, double y, double scale)
{
    p.save();
    p.translate(x, y);
    p.scale(scale, scale);
    p.rotate(-35);
    // The pen width is multiplied by the painter's scale too, so it is divided here to keep the
    // outline at 0.8 pixels: with scale 2 the width is 0.4 units.
    p.setPen(QPen(Qt::black, 0.8 / scale));
    p.setBrush(QColor(250, 140, 160));
    p.drawRect(QRectF(0, -4, 6, 8));
    p.setBrush(QColor(90, 120, 220));
    p.drawRect(QRectF(6, -4, 8, 8));
    p.restore();
}

void undoArrow(QPainter& p, int w, int h, const QColor& colour)
{
    QPainterPath path;
    path.moveTo(w - 4, h - 4);
    path.cubicTo(w - 3, h / 2.0 - 4, w / 2.0, h / 2.0 - 5, 6, h / 2.0 - 3);
    p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap));
    // Without this a brush left on the painter would fill the area between the curve and the
    // straight line joining its ends.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // The base of the head lies at x = 8, past the curve's end at x = 6, so the head covers the
    // round cap. The slight downward slope follows the curve as it arrives.
    triangle(p, QPointF(2, h / 2.0 - 2.5), -1, 0.05, 6, 4.5, colour);
}

// Drawn from back to front in fixed coordinates: body, tab, then the lighter slanted flap, which
// must come last to cover the lower part of the body.
void folder(QPainter& p)
{
    p.setPen(QPen(QColor(120, 80, 0), 1));
    p.setBrush(QColor(230, 180, 40));
    p.drawRect(QRectF(2, 5, 15, 11));
    p.drawRect(QRectF(2, 3.5, 6, 2));
    const QPointF flap[] = {{4, 8}, {19, 8}, {16.5, 16}, {2, 16}};
    p.setBrush(QColor(255, 215, 90));
    p.drawPolygon(flap, 4);
}

void floppy(QPainter& p)
{
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(50, 70, 160));
    p.drawRect(QRectF(2.5, 2.5, 15, 15));
    p.setBrush(QColor(220, 220, 220));
    p.drawRect(QRectF(5.5, 2.5, 9, 5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5, 10.5, 10, 7));
    // fillRect ignores pen and brush. Using the body's colour here makes the patch look like a
    // slot through the grey shutter.
    p.fillRect(QRectF(11, 3.5, 2, 3), QColor(50, 70, 160));
}

void logoDiscWithPlus(QPainter& p)
{
    // The gradient is centred up and to the left of the disc at (9, 11), which puts the highlight
    // there. Parts of the disc more than 8 away from the gradient's centre keep the last colour.
    QRadialGradient shade(QPointF(8, 9), 8);
    shade.setColorAt(0, QColor(255, 255, 255));
    shade.setColorAt(1, QColor(60, 140, 60));
    p.setPen(QPen(QColor(20, 80, 20), 1));
    p.setBrush(shade);
    p.drawEllipse(QPointF(9, 11), 7, 7);
    p.setPen(QPen(kRed, 2.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(15, 4), QPointF(15, 10));
    p.drawLine(QPointF(12, 7), QPointF(18, 7));
}

void sharpen(QPainter& p)
{
    const QPointF blade[] = {{2, 17}, {10, 2}, {18, 17}};
    // Gradient points are in painter coordinates and not relative to the shape, so this one runs
    // from the canvas corner across a 20 by 20 picture.
    QLinearGradient steel(0, 0, 20, 20);
    steel.setColorAt(0, QColor(230, 235, 245));
    steel.setColorAt(1, QColor(110, 120, 140));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(steel);
    p.drawPolygon(blade, 3);
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(QPointF(10, 5), QPointF(10, 16));
}

void gear(QPainter& p)
{
    const QPointF c(10, 10);
    QPainterPath teeth;
    for (int k = 0; k < 16; ++k) {
        const double a = k * M_PI / 8;
        // Sixteen corners, 22.5 degrees apart, alternate between radius 8.5 and 6.2, which gives
        // eight pointed teeth.
        const double r = (k % 2 == 0) ? 8.5 : 6.2;
        const QPointF point(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (k == 0)
            teeth.moveTo(point);
        else
            teeth.lineTo(point);
    }
    teeth.closeSubpath();
    // A path is filled by the odd-even rule unless told otherwise, so this inner circle becomes a
    // hole that shows the background. The outline of the teeth has to be closed first.
    teeth.addEllipse(c, 2.6, 2.6);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(150, 160, 175));
    p.drawPath(teeth);
}

void logoToStrip(QPainter& p)
{
    p.setPen(QPen(QColor(120, 40, 0), 1));
    p.setBrush(QColor(250, 160, 40));
    p.drawEllipse(QPointF(6.5, 7), 5, 5);
    p.setBrush(QColor(255, 230, 120));
    p.drawEllipse(QPointF(6.5, 7), 2, 2);
    p.fillRect(QRectF(2, 15, 16, 3), QColor(250, 160, 40));
    p.setPen(QPen(QColor(120, 40, 0), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2, 15, 16, 3));
    p.setPen(QPen(kInk, 1.4));
    p.drawLine(QPointF(12, 6), QPointF(17, 11));
    // The direction (0.7, 0.7) has a length of about 0.99, near enough to 1. The base lies at
    // (15.2, 9.2), so the shaft's end at (17, 11) is hidden under the head.
    triangle(p, QPointF(18, 12), 0.7, 0.7, 4, 2.5, kInk);
}

void helpMark(QPainter& p)
{
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(255, 250, 200));
    p.drawEllipse(QPointF(10, 10), 8.5, 8.5);
    centredText(p, QRectF(0, 0, 20, 20), "?", 14, kInk);
}

void decorationStrip(QPainter& p, int w, int h)
{
    QLinearGradient shade(0, 0, 0, h);
    shade.setColorAt(0, QColor(24, 55, 150));
    shade.setColorAt(1, QColor(40, 140, 150));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(1.5, 0.5, w - 3, h - 1), 4, 4);
    for (int k = 0; k < 3; ++k) {
        // The centres lie at y = 16, 48 and 80 whatever h is, so the strip must be at least 87
        // pixels high to show the third lens whole.
        const QPointF c(w / 2.0, 16 + k * 32);
        QRadialGradient lens(c - QPointF(2, 2), 7);
        lens.setColorAt(0, QColor(230, 240, 255));
        lens.setColorAt(1, QColor(20, 20, 60));
        p.setPen(QPen(QColor(240, 200, 40), 1.2));
        p.setBrush(lens);
        p.drawEllipse(c, 6, 6);
    }
}

// A certificate with a seal and three fisheye circles that become one panorama strip.
void patent(QPainter& p, int w, int h)
{
    p.setPen(QPen(QColor(120, 90, 40), 2));
    p.setBrush(QColor(245, 235, 200));
    // The frames, the strip and the seal follow w and h, while the heading, the three circles and
    // the connecting lines have fixed places. The circles are centred on x = 75, which is the
    // middle only when w is 150.
    p.drawRect(QRectF(3, 3, w - 6, h - 6));
    p.setPen(QPen(QColor(170, 140, 80), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(8, 8, w - 16, h - 16));
    centredText(p, QRectF(0, 12, w, 18), "PATENT", 15, QColor(110, 60, 20));
    for (int k = 0; k < 3; ++k) {
        const QPointF c(35 + k * 40, 55);
        QRadialGradient lens(c - QPointF(4, 4), 15);
        lens.setColorAt(0, QColor(180, 220, 255));
        lens.setColorAt(1, QColor(20, 50, 120));
        p.setPen(QPen(QColor(60, 40, 20), 1));
        p.setBrush(lens);
        p.drawEllipse(c, 14, 14);
    }
    p.setPen(QPen(QColor(110, 60, 20), 1.5));
    // The upper ends are 40 apart, under the circles, and the lower ends 45 apart, so the lines
    // fan out from x = 35, 75, 115 to x = 30, 75, 120 just above the strip.
    for (int k = 0; k < 3; ++k)
        p.drawLine(QPointF(35 + k * 40, 71), QPointF(30 + k * 45, 84));
    QLinearGradient strip(0, 86, 0, 104);
    strip.setColorAt(0, QColor(120, 170, 230));
    strip.setColorAt(0.6, QColor(60, 120, 60));
    strip.setColorAt(1, QColor(40, 80, 40));
    p.setBrush(strip);
    p.setPen(QPen(QColor(60, 40, 20), 1));
    p.drawRect(QRectF(18, 86, w - 36, 18));
    p.setPen(QPen(QColor(150, 120, 70), 1));
    // Ruled lines stand in for the text and stop 40 above the bottom edge. A height of 160 gives
    // lines at y = 112 and 118; a height of 152 or less gives none.
    for (int y = 112; y < h - 40; y += 6)
        p.drawLine(QPointF(18, y), QPointF(w - 18, y));
    // The seal.
    const QPointF seal(w - 36, h - 30);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(170, 20, 30));
    const QPointF ribbon[] = {seal + QPointF(-8, 4), seal + QPointF(-14, 24), seal + QPointF(-4, 18),
                              seal + QPointF(0, 26), seal + QPointF(4, 6)};
    // The ribbon goes under the star, which covers its upper corners; painted later, it would lie
    // across the seal.
    p.drawPolygon(ribbon, 5);
    QPainterPath star;
    for (int k = 0; k < 24; ++k) {
        const double a = k * M_PI / 12;
        // Twenty-four corners, 15 degrees apart, alternate between radius 15 and 12 and form a
        // star with twelve shallow points.
        const double r = (k % 2 == 0) ? 15 : 12;
        const QPointF point(seal.x() + r * std::cos(a), seal.y() + r * std::sin(a));
        if (k == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    p.setBrush(kGold);
    p.setPen(QPen(QColor(150, 100, 10), 1));
    p.drawPath(star);
    p.setPen(QPen(QColor(150, 100, 10), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(seal, 8, 8);
}

// A pointing hand, index finger up, its tip at (9, 2).
void pointingHand(QPainter& p, const QColor& glove)
{
    // One closed outline, starting at the left of the index finger and running clockwise over the
    // folded fingers, the wrist and the thumb. The control point at y = 0 draws the fingertip up
    // only halfway, to y = 1.5.
    QPainterPath hand;
    hand.moveTo(7, 3);
    hand.quadTo(9, 0, 11, 3);
    hand.lineTo(11, 12);
    hand.quadTo(13, 10.5, 15, 12.5);
    hand.quadTo(17, 11, 19, 13.5);
    hand.quadTo(21, 12.5, 22.5, 15);
    hand.lineTo(22.5, 22);
    hand.quadTo(22, 27, 18, 29);
    hand.lineTo(10, 29);
    hand.quadTo(6, 25, 3, 19);
    hand.quadTo(2.5, 16, 5, 16.5);
    hand.lineTo(7, 19);
    hand.closeSubpath();
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(glove);
    p.drawPath(hand);
    p.setPen(QPen(Qt::black, 0.8));
    // The creases start exactly where two knuckle curves meet, at (15, 12.5) and (19, 13.5); if
    // the outline moves, they have to move with it.
    p.drawLine(QPointF(15, 12.5), QPointF(15, 18));
    p.drawLine(QPointF(19, 13.5), QPointF(19, 18.5));
}

// A new QImage has undefined pixels, so it must be filled before a painter blends anything onto
// it.
QImage newCursorImage()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

using Drawing = std::function<void(QPainter&, int w, int h)>;

// The table is built on the first call and lives until the program ends, so the reference stays
// valid and iterators from separate calls can be compared. The keys are the names that paintBitmap
// accepts.
const std::map<std::string, Drawing>& drawings()
{
    static const std::map<std::string, Drawing> table = {
        {"left", [](QPainter& p, int w, int h) { doubleChevron(p, w, h, -1, 0); }},
        {"right", [](QPainter& p, int w, int h) { doubleChevron(p, w, h, 1, 0); }},
        {"up", [](QPainter& p, int w, int h) { doubleChevron(p, w, h, 0, -1); }},
        {"down", [](QPainter& p, int w, int h) { doubleChevron(p, w, h, 0, 1); }},
        {"dleft", [](QPainter& p, int w, int h) { arrowToBar(p, w, h, true); }},
        {"dright", [](QPainter& p, int w, int h) { arrowToBar(p, w, h, false); }},
        {"uleft", [](QPainter& p, int, int) { magnifier(p, false); }},
        {"uright", [](QPainter& p, int, int) { magnifier(p, true); }},
        {"stop", [](QPainter& p, int w, int h) {
             // The bars are symmetric about the middle: for h = 20 they cover y from 6 to 8.5 and
             // from 11.5 to 14.
             p.fillRect(QRectF(4, h / 2.0 - 4, w - 8, 2.5), kInk);
             p.fillRect(QRectF(4, h / 2.0 + 1.5, w - 8, 2.5), kInk);
         }},
        {"fishk1", [](QPainter& p, int w, int h) { centredText(p, QRectF(0, 0, w, h), "1", 15, kInk); }},
        {"fishk2", [](QPainter& p, int w, int h) { centredText(p, QRectF(0, 0, w, h), "2", 15, kInk); }},
        {"fishk3", [](QPainter& p, int w, int h) { centredText(p, QRectF(0, 0, w, h), "3", 15, kInk); }},
        {"fish_360", [](QPainter& p, int w, int h) { centredText(p, QRectF(0, 0, w, h), "360", 13, kRed); }},
        {"fish_rect", [](QPainter& p, int w, int h) { centredText(p, QRectF(0, 0, w, h), "Rect", 12, kInk); }},
        {"fish_cmp", [](QPainter& p, int w, int h) { circlingArrows(p, w, h); }},
        {"size", [](QPainter& p, int w, int h) { eye(p, w, h); }},
        // A cross-hair in a ring: back to the saved position.
        {"center", [](QPainter& p, int w, int h) {
             p.setPen(QPen(kInk, 1.5));
             // No brush is set, and a fresh painter has none, so the ring stays hollow and
             // transparent.
             p.drawEllipse(QPointF(w / 2.0, h / 2.0), 4.5, 4.5);
             p.drawLine(QPointF(w / 2.0, 2), QPointF(w / 2.0, h - 2));
             p.drawLine(QPointF(2, h / 2.0), QPointF(w - 2, h / 2.0));
         }},
        {"tool1", [](QPainter& p, int w, int h) { decorationStrip(p, w, h); }},
        {"brit", [](QPainter& p, int w, int h) { sun(p, w, h); }},
        {"tr_l", [](QPainter& p, int, int h) { triangle(p, QPointF(4, h / 2.0), -1, 0, 14, 7, kInk); }},
        {"tr_r", [](QPainter& p, int w, int h) { triangle(p, QPointF(w - 4, h / 2.0), 1, 0, 14, 7, kInk); }},
        {"tr_u", [](QPainter& p, int w, int) { triangle(p, QPointF(w / 2.0, 4), 0, -1, 13, 8, kInk); }},
        {"tr_d", [](QPainter& p, int w, int h) { triangle(p, QPointF(w / 2.0, h - 4), 0, 1, 13, 8, kInk); }},
        {"tr_c", [](QPainter& p, int w, int h) { centredText(p, QRectF(0, 0, w, h), "Fix", 14, kRed); }},
        {"tr_a", [](QPainter& p, int w, int h) { centredText(p, QRectF(0, 0, w, h), "Save", 13, kInk); }},
        {"pen_a", [](QPainter& p, int, int h) {
             // pen() restores the painter, so the red arrow towards the top-left corner is drawn
             // in plain canvas coordinates.
             pen(p, 4, h - 4, QColor(60, 160, 60));
             p.setPen(QPen(kRed, 1.4));
             p.drawLine(QPointF(2, 3), QPointF(8, 9));
             triangle(p, QPointF(1.5, 2.5), -0.7, -0.7, 4, 2.5, kRed);
         }},
        {"pen_1", [](QPainter& p, int w, int h) { circledDigit(p, w, h, 1); }},
        {"pen_2", [](QPainter& p, int w, int h) { circledDigit(p, w, h, 2); }},
        {"pen_3", [](QPainter& p, int w, int h) { circledDigit(p, w, h, 3); }},
        {"pen_e", [](QPainter& p, int, int h) { eraser(p, 3, h - 5, 1.0); }},
        {"pen_c", [](QPainter& p, int w, int h) { undoArrow(p, w, h, kRed); }},
        {"opent", [](QPainter& p, int, int) { folder(p); }},
        {"savet", [](QPainter& p, int, int) { floppy(p); }},
        {"undot", [](QPainter& p, int w, int h) { undoArrow(p, w, h, QColor(30, 80, 200)); }},
        {"backt", [](QPainter& p, int, int) { logoDiscWithPlus(p); }},
        {"sharpt", [](QPainter& p, int, int) { sharpen(p); }},
        {"propt", [](QPainter& p, int, int) { gear(p); }},
        {"logot", [](QPainter& p, int, int) { logoToStrip(p); }},
        {"helpt", [](QPainter& p, int, int) { helpMark(p); }},
        {"patent", [](QPainter& p, int w, int h) { patent(p, w, h); }},
    };
    return table;
}

} // namespace

// The size is the caller's choice, but several drawings use fixed coordinates and do not grow or
// shrink with it; a smaller canvas clips them and a larger one leaves empty space.
QImage paintBitmap(const std::string& name, int width, int height)
{
    const auto drawing = drawings().find(name);
    if (drawing == drawings().end())
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The callable gets a fresh painter with default pen and brush, so nothing carries over from
    // one bitmap to the next.
    drawing->second(painter, width, height);
    return image;
}

// The result is 32 by 32 for every known name. A new cursor needs a branch here, or its name ends
// in the null image.
QImage paintCursor(const std::string& name)
{
    QImage image = newCursorImage();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (name == "h_point") {
        pointingHand(p, Qt::white);
    } else if (name == "h_point2") {
        pointingHand(p, QColor(255, 240, 120));
        // The plus sits in the top-right corner, centred on (26, 6), clear of the raised finger at
        // the left.
        p.setPen(QPen(QColor(0, 150, 0), 2.2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(26, 2), QPointF(26, 10));
        p.drawLine(QPointF(22, 6), QPointF(30, 6));
    } else if (name == "edit" || name == "edit1" || name == "edit2" || name == "edit3") {
        p.scale(1.6, 1.6);
        // The scale of 1.6 applies to the position too, so the tip lands at about (2, 29) in
        // pixels, near the bottom-left corner.
        pen(p, 1.25, 18.1, QColor(240, 200, 40));
        // Without the reset the digit's box would start at 25.6 and run off the image, and the
        // digit would be enlarged.
        p.resetTransform();
        // The last character of the name is the digit to paint, so "edit2" shows a 2 in the lower
        // right quarter; plain "edit" gets none.
        if (name != "edit")
            centredText(p, QRectF(16, 16, 16, 16), QString(name.back()), 13, kRed);
    } else if (name == "clear") {
        eraser(p, 6, 26, 2.0);
    } else {
        return QImage();
    }
    return image;
}

QImage paintIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Pen widths scale along with the shapes: at size 64 the factor is 2 and a pen of width 1
    // draws 2 pixels.
    p.scale(size / 32.0, size / 32.0); // drawn on a 32-pixel grid
    p.setPen(QPen(QColor(10, 10, 30), 1));
    p.setBrush(QColor(40, 45, 60));
    p.drawRoundedRect(QRectF(1.5, 5.5, 29, 22), 4, 4);
    p.fillRect(QRectF(6, 2.5, 8, 3), QColor(40, 45, 60));
    // The gradient is centred up and to the left of the lens at (16, 17), so the glass looks lit
    // from there; the translucent white spot near the same point strengthens it.
    QRadialGradient lens(QPointF(13, 13), 13);
    lens.setColorAt(0, QColor(190, 230, 255));
    lens.setColorAt(0.5, QColor(40, 110, 200));
    lens.setColorAt(1, QColor(10, 20, 60));
    p.setBrush(lens);
    p.setPen(QPen(QColor(240, 190, 20), 1.5));
    p.drawEllipse(QPointF(16, 17), 9, 9);
    p.setBrush(QColor(255, 255, 255, 200));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(13, 14), 2.2, 2.2);
    return image;
}

// The desktop icon of Nadirix: a round logo above the strip it is unwrapped into.
QImage paintNadirixIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0); // drawn on a 32-pixel grid
    // The strip: a band of the logo's colours along the bottom.
    QLinearGradient band(QPointF(1, 0), QPointF(31, 0));
    band.setColorAt(0, QColor(240, 190, 20));
    band.setColorAt(0.5, QColor(200, 40, 60));
    band.setColorAt(1, QColor(240, 190, 20));
    p.setPen(QPen(QColor(10, 10, 30), 1));
    p.setBrush(band);
    p.drawRoundedRect(QRectF(1.5, 23.5, 29, 7), 2, 2);
    // The round logo, its rings and spokes.
    QRadialGradient disc(QPointF(16, 11), 10);
    disc.setColorAt(0, QColor(255, 240, 170));
    disc.setColorAt(0.6, QColor(240, 190, 20));
    disc.setColorAt(1, QColor(200, 40, 60));
    p.setBrush(disc);
    p.setPen(QPen(QColor(60, 20, 20), 1.2));
    p.drawEllipse(QPointF(16, 11), 9.5, 9.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(60, 20, 20), 0.9));
    p.drawEllipse(QPointF(16, 11), 4.5, 4.5);
    // Each turn draws two opposite spokes from the inner ring at radius 4.5 to the rim at 9.5, so
    // four angles 45 degrees apart give eight spokes. A full turn would draw each spoke twice.
    for (int k = 0; k < 4; ++k) {
        const double angle = k * 3.14159265358979 / 4;
        p.drawLine(QPointF(16 + 4.5 * std::cos(angle), 11 + 4.5 * std::sin(angle)),
                   QPointF(16 + 9.5 * std::cos(angle), 11 + 9.5 * std::sin(angle)));
        p.drawLine(QPointF(16 - 4.5 * std::cos(angle), 11 - 4.5 * std::sin(angle)),
                   QPointF(16 - 9.5 * std::cos(angle), 11 - 9.5 * std::sin(angle)));
    }
    return image;
}
