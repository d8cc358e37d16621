/*
 * Keeps the view on screen and the shared zentraView state (zoom, scroll position, last two mouse
 * points) in step. Mouse, wheel and scroll bar events change that state, clamp it, then write it
 * back to the bars and repaint; paintEvent works out the layout afresh from it and the project, so
 * nothing about the picture's place is cached in the widget. startZentraView has to run first:
 * until then the functions that touch the surface skip that part. A changed zoom goes through
 * updateZentraScroll, which limits it before the bars and the Tools text show it. While the
 * project's busy flag is 1, wheel zooming, scroll bar moves and pen cursor changes are ignored.
 */
#include "app/views/zentra_window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include "app/common/desktop_stitcher.h"
#include "app/views/tools_ids.h"
#include "engine/nadir_logo.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "platform/bitmap_drawing.h"
#include "platform/controls.h"
#include "platform/cursors.h"
#include "shell/shell_state.h"
#include "app/views/cursor_set.h"
#include "app/views/window_set.h"
#include "app/views/tools_commands.h"
#include "views/zentra_view.h"

namespace {

constexpr int kZoomField = ToolsId::zoomValue;
constexpr int kTickHalf = 40;
constexpr int kSeamLineHalf = 80;
// Reach of the repaint around a mask stroke, in view pixels before and after the mouse point.
constexpr int kStampBefore = 32, kStampAfter = 40;
// Cursor rows above this, counted from the window's outer top, belong to the caption.
constexpr int kCaptionRows = 32;
// Share of the mouse movement that a left-button drag passes on to the scroll position.
constexpr double kDragFollow = 0.2;
constexpr double kUnknownViewFit = 1.78;
constexpr int kPenCount = 5;
// A notch of the wheel zooms as far as a Tools zoom button: 0.1 times the step multiplier.
constexpr double kWheelZoomStep = 0.1;

// Read from the project at each paint, so the marks follow a changed set. The values fill
// ZentraGeometry by position: their order here must stay that of its fields.
ZentraGeometry currentGeometry()
{
    return {desktopStitcher().project.panoramaWidth, desktopStitcher().project.panoramaHeight, desktopStitcher().project.partWidth, desktopStitcher().project.part1LeftEnd,
            desktopStitcher().project.part1RightStart, desktopStitcher().project.part2X, desktopStitcher().project.part3X};
}

// The picture area. The two scroll bars are its siblings under the window's client widget, not its
// children, so it places them itself and its own width and height are exactly the visible picture
// area.
class ZentraSurface : public QWidget {
public:
    explicit ZentraSurface(PlatformWindow* window)
        : QWidget(window->client()), window_(window), vertical_(new QScrollBar(Qt::Vertical, window->client())),
          horizontal_(new QScrollBar(Qt::Horizontal, window->client()))
    {
        setObjectName("zentraSurface");
        // Moves without a pressed button must arrive too: they choose the cursor and keep
        // lastMouse current for the next drag.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        // Qt then skips clearing the background, which obliges paintEvent to fill the whole
        // rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
        for (QScrollBar* bar : {vertical_, horizontal_}) {
            bar->setSingleStep(1);
            bar->setPageStep(10);
            // actionTriggered comes from the user's actions and arrives before the bar's value
            // takes over the slider position, so scrolled can still replace that position.
            connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) { scrolled(bar, action); });
            bar->show();
        }
        // No Qt layout manages the three widgets; watching the client's resize events is what
        // keeps them fitted to it.
        window->client()->installEventFilter(this);
        layoutInClient();
    }

    void setBars()
    {
        const QSignalBlocker quietV(vertical_), quietH(horizontal_);
        // Ranges come before values, because setValue clamps to the range in force. A negative
        // maximum, with nothing to scroll, becomes 0.
        vertical_->setRange(0, std::max(0, zentraView.maxScrollY));
        horizontal_->setRange(0, std::max(0, zentraView.maxScrollX));
        horizontal_->setValue(zentraView.scrollX);
        vertical_->setValue(zentraView.scrollY);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The new surface size must be set before updateZentraScroll, which derives the zoom limit
        // from it. Returning false lets the client handle the event as well.
        if (watched == window_->client() && event->type() == QEvent::Resize) {
            layoutInClient();
            updateZentraScroll(true);
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(180, 180, 160));
        const int cw = width(), ch = height();
        // The picture is drawn first and the marks over it. Without a panorama only the background
        // shows.
        const ZentraLayout layout = zentraLayout(zentraView, currentGeometry(), cw, ch);
        const PixelBuffer& panorama = desktopStitcher().project.panorama;
        if (panorama.width > 0 && layout.width > 0)
            drawBottomUpPixels(painter, panorama.data(), panorama.width, panorama.height,
                               QRectF(layout.x0, layout.y0, layout.width, layout.height), true);
        // A general set has no parts: no work-area marks, no part joins.
        if (desktopStitcher().project.generalSet)
            return;

        // In opaque mode the gaps of the dash-dot pen are filled with the background colour, so
        // the marks stay visible on any picture.
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(QColor(255, 255, 0));
        painter.setPen(QPen(QColor(0, 0, 255), 1, Qt::DashDotLine));
        const int cy = layout.centreY;
        auto tick = [&](int x) { painter.drawLine(x, cy - kTickHalf, x, cy + kTickHalf); };
        auto across = [&](int from, int to) { painter.drawLine(from, cy, to, cy); };
        switch (desktopStitcher().project.workArea) {
        case 2:
            // Part 1 lies at both ends of the panorama, so its mark is two pieces: from a1 to the
            // left edge and from b1 to the right edge. The other two parts are single spans from a
            // to b.
            tick(layout.a1);
            across(layout.a1, layout.x0);
            tick(layout.b1);
            across(layout.b1, layout.x0 + layout.width);
            break;
        case 3:
            tick(layout.a2);
            across(layout.a2, layout.b2);
            tick(layout.b2);
            break;
        case 4:
            tick(layout.a3);
            across(layout.a3, layout.b3);
            tick(layout.b3);
            break;
        default: break;
        }
        if (seamLinesOn) {
            // The joins 1-3, 3-2 and 2-1 of the panorama order 1-3-2-1.
            painter.setBackground(QColor(0, 255, 0));
            // Each line stands midway between the edges of two neighbouring parts: with a1 at 300
            // and a3 at 260 it is drawn at x = 280.
            for (int x : {(layout.a1 + layout.a3) / 2, (layout.b3 + layout.a2) / 2, (layout.b2 + layout.b1) / 2})
                painter.drawLine(x, cy - kSeamLineHalf, x, cy + kSeamLineHalf);
        }
    }

    void focusInEvent(QFocusEvent* event) override
    {
        if (desktopStitcher().project.busyFlag != 1)
            callHook(desktopStitcher().uiHooks.partValuesChanged);
        QWidget::focusInEvent(event);
    }

    // The mouse wheel zooms as the Tools zoom buttons do, towards the screen
    // bringing the picture closer.
    void wheelEvent(QWheelEvent* event) override
    {
        // Fine-grained wheels send less than a notch (120 units) per event, so the remainder is
        // carried over: three turns of 50 add up to 150, giving one notch and a rest of 30. Whole
        // notches are taken off before the busy test, so turns made while busy are dropped and not
        // replayed later.
        wheelRest_ += event->angleDelta().y();
        const int notches = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
        wheelRest_ -= notches * QWheelEvent::DefaultDeltasPerStep;
        if (notches == 0 || desktopStitcher().project.busyFlag == 1 || desktopStitcher().project.panoramaWidth <= 0)
            return;
        // A larger factor means a smaller picture, hence the minus sign. The result may leave the
        // permitted range here; updateZentraScroll limits it.
        zentraView.zoomFactor = static_cast<float>(zentraView.zoomFactor - kWheelZoomStep * stepSize * notches);
        updateZentraScroll(notches < 0);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        const ZentraPoint at = pointOf(event);
        if (event->button() == Qt::LeftButton) {
            setCursor(moveCursor());
            // Records the press point, so that the first move of a drag is measured from it.
            follow(at);
            clampZentraScroll(zentraView);
        } else if (event->button() == Qt::RightButton && desktopStitcher().project.clearLogicOn != 0) {
            follow(at);
            clampZentraScroll(zentraView);
            stamp(at);
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const ZentraPoint at = pointOf(event);
        follow(at);
        // Comes before the drag branch, whose move cursor must win over the arrow or pen chosen
        // here.
        showCursor(event->position().toPoint());
        // An exact comparison: with both buttons held, the move neither scrolls nor paints.
        if (event->buttons() == Qt::LeftButton) {
            setCursor(moveCursor());
            // The picture follows the hand, so the scroll runs against the mouse: 10 pixels to the
            // right take scrollX from 100 to 98.
            zentraView.scrollY = roundHalfEven(zentraView.scrollY +
                                               kDragFollow * (zentraView.previousMouse.y - zentraView.lastMouse.y));
            zentraView.scrollX = roundHalfEven(zentraView.scrollX +
                                               kDragFollow * (zentraView.previousMouse.x - zentraView.lastMouse.x));
            clampZentraScroll(zentraView);
            setBars();
            refreshViews(desktopStitcher());
        } else if (event->buttons() == Qt::RightButton && desktopStitcher().project.clearLogicOn == 1) {
            stamp(at);
        }
    }

private:
    static ZentraPoint pointOf(const QMouseEvent* event)
    {
        const QPoint p = event->position().toPoint();
        return {p.x(), p.y()};
    }

    static void follow(ZentraPoint at)
    {
        zentraView.previousMouse = zentraView.lastMouse;
        zentraView.lastMouse = at;
    }

    void stamp(ZentraPoint at)
    {
        const ZentraPoint p = zentraToPanorama(zentraView, desktopStitcher().project.panoramaHeight, height(), at);
        if (!paintMaskStroke(desktopStitcher(), zentraView, p.x, p.y))
            return;
        // Repaints only the square around the stroke, at once: for a point at (100, 100) that is
        // 68 to 140 in both directions, both ends included.
        repaint(QRect(QPoint(at.x - kStampBefore, at.y - kStampBefore), QPoint(at.x + kStampAfter, at.y + kStampAfter)));
    }

    void showCursor(QPoint at)
    {
        if (desktopStitcher().project.busyFlag == 1)
            return;
        // The frame's height above the client is added to count from the window's outer top. With
        // a 30-pixel frame, y = 2 gives 32 and keeps the arrow, y = 3 gives 33 and may show a pen.
        const int outerY = at.y() + (window_->geometry().top() - window_->frameGeometry().top());
        if (desktopStitcher().project.clearLogicOn == 0 || at.x() <= 0 || at.x() >= width() || outerY <= kCaptionRows) {
            setCursor(arrowCursor());
            return;
        }
        const QCursor pens[kPenCount] = {cursorSet.edit, cursorSet.editPart[0], cursorSet.editPart[1],
                                         cursorSet.editPart[2], cursorSet.clear};
        // The array order is the numbering of penKind; the clamp keeps an out-of-range kind inside
        // the array.
        setCursor(pens[std::clamp(desktopStitcher().project.penKind, 0, kPenCount - 1)]);
    }

    void scrolled(QScrollBar* bar, int action)
    {
        if (desktopStitcher().project.busyFlag == 1) {
            // Putting the stored position back cancels the action, as the bar has not yet taken
            // the new value.
            bar->setSliderPosition(bar == vertical_ ? zentraView.scrollY : zentraView.scrollX);
            return;
        }
        int code = -1;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: code = kLineUp; break;
        case QAbstractSlider::SliderSingleStepAdd: code = kLineDown; break;
        case QAbstractSlider::SliderPageStepSub: code = kPageUp; break;
        case QAbstractSlider::SliderPageStepAdd: code = kPageDown; break;
        case QAbstractSlider::SliderMove: code = kThumbTrack; break;
        default: break;
        }
        // A reference into zentraView, so the clamp below also corrects position before it goes
        // back to the bar.
        int32_t& position = bar == vertical_ ? zentraView.scrollY : zentraView.scrollX;
        position = zentraScrollPosition(code, position, bar->sliderPosition());
        clampZentraScroll(zentraView);
        bar->setSliderPosition(position);
        refreshViews(desktopStitcher());
    }

    void layoutInClient()
    {
        const QSize client = window_->client()->size();
        const int bar = vertical_->sizeHint().width(), barHeight = horizontal_->sizeHint().height();
        // With a client of 800 x 600 and bars 16 pixels thick, the surface gets 784 x 584 and the
        // corner between the bars stays free.
        setGeometry(0, 0, client.width() - bar, client.height() - barHeight);
        vertical_->setGeometry(client.width() - bar, 0, bar, client.height() - barHeight);
        horizontal_->setGeometry(0, client.height() - barHeight, client.width() - bar, barHeight);
    }

    PlatformWindow* window_;
    QScrollBar* vertical_;
    QScrollBar* horizontal_;
    int wheelRest_ = 0; // wheel turns short of a notch
};

// Becomes null by itself when Qt destroys the surface along with its parent, which is what the
// null checks below rely on.
QPointer<ZentraSurface> surface;

} // namespace

void startZentraView(PlatformWindow* window)
{
    window->setObjectName("zentraView");
    // The view cannot be closed: its close box, which some window managers
    // draw anyway, puts it away as a minimised window ("Rect" in the Tools
    // brings it back).
    window->onClose = [window] { window->showMinimized(); };
    surface = new ZentraSurface(window);
    surface->show();
}

void updateZentraScroll([[maybe_unused]] bool erase)
{
    if (!surface)
        return;
    // Must precede setBars and the zoom text, so that both show the limited state.
    limitZentraZoom(zentraView, desktopStitcher().project.panoramaWidth, desktopStitcher().project.panoramaHeight, surface->width(), surface->height());
    surface->setBars();
    if (PlatformWindow* tools = windowSet.toolsDialogs[kZentraIndex])
        setControlText(tools, kZoomField, zentraZoomText(zentraView.zoomFactor));
    // The surface paints its whole background: an erasing repaint is the same repaint.
    surface->repaint();
}

void fitZentraZoom()
{
    // The factor is panorama pixels per view pixel: 3000 over a width of 1200 gives 2.5. The cast
    // to double keeps the fraction that integer division would drop.
    zentraView.zoomFactor = surface && surface->width() > 0
                                ? static_cast<float>(static_cast<double>(desktopStitcher().project.panoramaWidth) / surface->width())
                                : static_cast<float>(kUnknownViewFit);
    updateZentraScroll(true);
}

void showWorkArea()
{
    switch (desktopStitcher().project.workArea) {
    case kWorkAreaPart2:
        zentraView.scrollX = desktopStitcher().project.part2X;
        zentraView.scrollY = desktopStitcher().project.part2Y;
        break;
    case kWorkAreaPart3:
        zentraView.scrollX = desktopStitcher().project.part3X;
        zentraView.scrollY = desktopStitcher().project.part3Y;
        break;
    default: zentraView.scrollX = zentraView.scrollY = 0; break;
    }
    // A part's position may lie beyond the scroll range at the current zoom, so it is clamped
    // before the bars take it.
    clampZentraScroll(zentraView);
    if (surface)
        surface->setBars();
    refreshViews(desktopStitcher());
}

void repaintZentraView()
{
    if (surface)
        surface->repaint();
}

QWidget* zentraSurface()
{
    return surface;
}
