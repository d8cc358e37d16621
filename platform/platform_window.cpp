/*
 * Runs a top-level window as a client area below an optional menu bar and passes input to the
 * caller's handlers. Sizes are given for the client, and placement goes through keepOnScreen and
 * fitInto, which move a fixed-size window's client into a scroll area when it is too large for its
 * room. Commands, scrolls, timer ticks and handled closes end in finishMessage. Much of the
 * placement code deals with the frame, whose margins Qt learns only after the window manager has
 * framed the window.
 */
#include "platform/platform_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>

#include "platform/dialog_units.h"
#include "platform/resources.h"
#include "platform/window_frame.h"

// One hook shared by all windows, not one per window.
std::function<void()> PlatformWindow::afterMessage;

namespace {

Qt::WindowFlags flagsOf(unsigned style)
{
    Qt::WindowFlags flags = (style & wsToolWindow) ? Qt::Tool : Qt::Window;
    // Turns off Qt's default title bar hints, so that only the buttons asked for by the style are
    // requested.
    flags |= Qt::CustomizeWindowHint;
    if (style & wsCaption)
        flags |= Qt::WindowTitleHint;
    if (style & wsSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & wsMinimiseBox)
        flags |= Qt::WindowMinimizeButtonHint;
    if (style & wsMaximiseBox)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

} // namespace

PlatformWindow::PlatformWindow(QWidget* owner, const WindowLayout& layout)
    : QWidget(owner, flagsOf(layout.style)), client_(new QWidget(this)), escapeCloses_(layout.dialog)
{
    setWindowTitle(QString::fromStdString(layout.caption));
    if (layout.icon)
        setWindowIcon(resourceIcon(layout.icon));
    if (layout.textColour != kNoColour || layout.backColour != kNoColour) {
        QPalette palette = this->palette();
        if (layout.textColour != kNoColour)
            palette.setColor(QPalette::WindowText, QColor::fromRgb(layout.textColour));
        if (layout.backColour != kNoColour)
            palette.setColor(QPalette::Window, QColor::fromRgb(layout.backColour));
        setPalette(palette);
        setAutoFillBackground(true);
    }
    const QSize size = dialogSize(layout.w, layout.h);
    // Equal minimum and maximum sizes mark a window without a sizing border; the other sizing
    // methods test for exactly that.
    if (layout.style & wsSizingBorder)
        resize(size);
    else
        setFixedSize(size);
    // Set by hand because the resize event may not come before the window is shown, while
    // setMenuBar already reads the client's size.
    client_->resize(size);

    QPoint position = dialogRect(layout.x, layout.y, 0, 0).topLeft();
    if (layout.centred) {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        position = screen.center() - QPoint(size.width() / 2, size.height() / 2);
    } else if (auto* ownerWindow = dynamic_cast<PlatformWindow*>(owner)) {
        // The layout's position counts from the owner's client area, so it is converted to screen
        // coordinates.
        position += ownerWindow->client()->mapToGlobal(QPoint(0, 0));
    }
    move(position);
    const unsigned boxes = wsMinimiseBox | wsMaximiseBox | wsSizingBorder;
    if ((layout.style & wsCaption) && !(layout.style & boxes))
        placesClientFirst_ = keepCaptionAndCloseOnly(this);
}

PlatformWindow::~PlatformWindow() = default;

void PlatformWindow::setMenuBar(QMenuBar* bar)
{
    menuBar_ = bar;
    bar->setParent(this);
    // Sets the same client size again, now with the bar counted, so the window grows by the bar's
    // height instead of the client shrinking.
    setClientSize(client_->size());
}

// Sizes the window around the client: 300 x 200 with a menu bar 22 high gives a window of 300 x
// 222.
void PlatformWindow::setClientSize(QSize size)
{
    const int menuHeight = menuBar_ ? menuBar_->sizeHint().height() : 0;
    const QSize whole(size.width(), size.height() + menuHeight);
    if (scroller_)
        client_->setFixedSize(size);
    if (minimumSize() == maximumSize())
        setFixedSize(whole);
    else
        resize(whole);
    // A hidden window is checked by showEvent when it appears.
    if (isVisible())
        keepOnScreen();
}

void PlatformWindow::placeWindow(QPoint position, QSize size, QSize room)
{
    if (minimumSize() == maximumSize())
        setFixedSize(size);
    else
        resize(size);
    // An invalid size means the caller sets no limit of its own; the screen's limit still applies
    // in keepOnScreen.
    if (room.isValid())
        fitInto(room);
    // A toolbar-type window that has never been framed lands with its client
    // area, not its frame, at the place asked for (later, Qt knows its frame
    // and places the frame): the frame it will get is added beforehand, so
    // that the frame lands there at once.
    const bool landsByClient = placesClientFirst_ && neverFramed();
    if (landsByClient) {
        const QMargins frame = frameMarginsOf(this);
        // Asked for (100, 100) with a frame 5 wide at the left and 30 high at the top, the window
        // moves to (105, 130), which puts the frame's corner at (100, 100).
        position += QPoint(frame.left(), frame.top());
    }
    move(position);
    keepOnScreen(landsByClient);
}

// The last pixel row covered by the frame, hence the - 1: y 100, height 200 and margins of 30 and
// 5 give 334.
int PlatformWindow::frameBottom() const
{
    return pos().y() + height() + frameMarginsOf(this).top() + frameMarginsOf(this).bottom() - 1;
}

int PlatformWindow::frameRight() const
{
    return pos().x() + width() + frameMarginsOf(this).left() + frameMarginsOf(this).right() - 1;
}

void PlatformWindow::keepOnScreen(bool landsByClient)
{
    const QRect area = availableArea(this);
    if (area.isEmpty())
        return;
    const QMargins frame = frameMarginsOf(this);
    // Shrinks first, since the position below depends on the final size. The frame's margins come
    // off the area because size() leaves them out.
    fitInto(QSize(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom()));
    // A window that lands by its client area (see placeWindow) has its frame
    // that much above and left of the position it was given.
    const QPoint shift = landsByClient ? QPoint(frame.left(), frame.top()) : QPoint();
    const QRect whole(pos() - shift, size().grownBy(frame));
    const QPoint inside = placeInside(whole, area);
    if (inside != whole.topLeft())
        move(inside + shift);
}

// Does nothing if the window already fits. A sizable window is simply made smaller; a fixed one
// gets scroll bars, so that all its controls stay reachable.
void PlatformWindow::fitInto(QSize room)
{
    const QSize wanted = size();
    if (wanted.width() <= room.width() && wanted.height() <= room.height())
        return;
    if (minimumSize() != maximumSize()) {
        resize(wanted.boundedTo(room));
        return;
    }
    const int menuHeight = menuBar_ ? menuBar_->sizeHint().height() : 0;
    scrollClient(QSize(wanted.width(), wanted.height() - menuHeight));
    // The bar that scrolls one way takes room that the other way keeps.
    const int bar = scroller_->verticalScrollBar()->sizeHint().width();
    QSize fitted = wanted.boundedTo(room);
    // Wanted 400 x 900 in a room of 800 x 700 with a bar of 15 gives 415 x 700: the vertical bar
    // gets its own width and hides none of the client.
    if (fitted.height() < wanted.height())
        fitted.setWidth(std::min(room.width(), fitted.width() + bar));
    if (fitted.width() < wanted.width())
        fitted.setHeight(std::min(room.height(), fitted.height() + bar));
    setFixedSize(fitted);
}

// The client keeps the size its controls were laid out for and scrolls in
// the window's smaller area.
void PlatformWindow::scrollClient(QSize natural)
{
    // The client is moved only once; later calls keep its first natural size.
    if (scroller_)
        return;
    scroller_ = new QScrollArea(this);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setWidgetResizable(false);
    scroller_->viewport()->setBackgroundRole(QPalette::Window);
    // The scroll area takes over the client as its child, so from here on resizeEvent lays out the
    // scroll area instead.
    scroller_->setWidget(client_);
    client_->setFixedSize(natural);
    scroller_->show();
    const int menuHeight = menuBar_ ? menuBar_->sizeHint().height() : 0;
    scroller_->setGeometry(0, menuHeight, width(), height() - menuHeight);
}

void PlatformWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window, and leave the position alone.
    if (!event->spontaneous())
        keepOnScreen(placesClientFirst_ && neverFramed());
}

bool PlatformWindow::neverFramed() const
{
    // Without a known frame Qt reports both rectangles as equal.
    return frameGeometry() == geometry();
}

// A framed window tells how large the window manager's frames are.
void PlatformWindow::moveEvent(QMoveEvent* event)
{
    frameMarginsOf(this);
    QWidget::moveEvent(event);
}

// Starts a placement that may finish after this call returns; onFramePlaced tells when it is done.
// A new call replaces the target and restarts the count.
void PlatformWindow::placeFrameAt(QPoint position)
{
    wantedFramePosition_ = position;
    placingFrame_ = true;
    framePlacementTries_ = 0;
    followFramePlacement();
}

// The frame's size is known only once the window manager has framed the
// window: until then the placement is tried again a little later.
void PlatformWindow::followFramePlacement()
{
    constexpr int kRetryMs = 50, kRetries = 40;
    if (!placingFrame_)
        return;
    const QPoint frameOffset = geometry().topLeft() - frameGeometry().topLeft();
    // No offset means no frame yet. The 40 checks are 50 ms apart, so waiting ends after about two
    // seconds.
    if (frameOffset.isNull()) {
        if (++framePlacementTries_ < kRetries)
            QTimer::singleShot(kRetryMs, this, [this] { followFramePlacement(); });
        return;
    }
    // Cleared before the callback, so that onFramePlaced may start another placement.
    placingFrame_ = false;
    if (frameGeometry().topLeft() != wantedFramePosition_)
        move(wantedFramePosition_);
    keepOnScreen();
    if (onFramePlaced)
        onFramePlaced();
}

void PlatformWindow::resizeEvent(QResizeEvent* event)
{
    const int menuHeight = menuBar_ ? menuBar_->sizeHint().height() : 0;
    if (menuBar_)
        menuBar_->setGeometry(0, 0, width(), menuHeight);
    if (scroller_)
        scroller_->setGeometry(0, menuHeight, width(), height() - menuHeight);
    else
        client_->setGeometry(0, menuHeight, width(), height() - menuHeight);
    QWidget::resizeEvent(event);
}

void PlatformWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && escapeCloses_) {
        close();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter acts as a click on the default button, but only if that control exists and is enabled;
    // 0 means there is none.
    if (enter && defaultButton != 0 && control(defaultButton) && control(defaultButton)->isEnabled()) {
        command(defaultButton, kClicked);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PlatformWindow::addControl(int id, QWidget* control)
{
    // Unnamed controls can't be looked up; a repeated id replaces the earlier entry.
    if (id != kUnnamedControl)
        controls_[id] = control;
}

QWidget* PlatformWindow::control(int id) const
{
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

int PlatformWindow::controlId(const QWidget* control) const
{
    for (const auto& [id, widget] : controls_)
        if (widget == control)
            return id;
    // 0 stands for a widget that was not registered.
    return 0;
}

void PlatformWindow::finishMessage()
{
    if (afterMessage)
        afterMessage();
}

void PlatformWindow::command(int id, int code)
{
    if (onCommand)
        onCommand(id, code);
    // Runs even when no handler is set, so the hook sees every command.
    finishMessage();
}

void PlatformWindow::scroll(int id, int code, int position)
{
    if (onScroll)
        onScroll(id, code, position);
    finishMessage();
}

void PlatformWindow::notify(TooltipRequest& request)
{
    if (onNotify)
        onNotify(request);
}

void PlatformWindow::setWindowTimer(int id, int milliseconds)
{
    // Setting an id again replaces its timer, so there is at most one per id.
    killWindowTimer(id);
    auto* timer = new QTimer(this);
    timer->setInterval(milliseconds);
    QObject::connect(timer, &QTimer::timeout, this, [this, id] {
        if (onTimer)
            onTimer(id);
        finishMessage();
    });
    timers_[id] = timer;
    timer->start();
}

void PlatformWindow::killWindowTimer(int id)
{
    const auto found = timers_.find(id);
    if (found == timers_.end())
        return;
    delete found->second;
    timers_.erase(found);
}

bool PlatformWindow::hasWindowTimer(int id) const
{
    return timers_.count(id) != 0;
}

void PlatformWindow::closeEvent(QCloseEvent* event)
{
    // Without a handler the window closes normally. With one, the event is refused and the window
    // stays open unless the handler closes or hides it by other means.
    if (!onClose) {
        event->accept();
        return;
    }
    event->ignore();
    onClose();
    finishMessage();
}

// Clickable labels send commands; panes are painted by the window's handler.
bool PlatformWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    // Watched widgets carry their id and role as properties, so one filter serves all of them.
    const int id = widget->property("velmoraId").toInt();
    if (widget->property("velmoraNotify").toBool()) {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            command(id, kClicked);
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Qt sends a normal press before the double-click event, so the handler gets kClicked
            // first and then kDoubleClicked.
            command(id, kDoubleClicked);
            return true;
        }
    }
    if (event->type() == QEvent::Paint && widget->property("velmoraPane").toBool()) {
        if (onPaint) {
            QPainter painter(widget);
            onPaint(id, painter);
        }
        // Consumed even without a handler, so the pane's own paint code doesn't run.
        return true;
    }
    return false;
}
