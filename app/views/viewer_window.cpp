/*
 * Runs the [360] viewer: a surface widget inside the viewer window turns Qt input into calls on
 * the shared viewerState and paints the result. Most handlers follow one pattern: leave if the
 * engine is busy, let a viewer function change the state, and call refreshViewer if a new frame is
 * due. The frame itself is rendered inside paintEvent, from viewerState and the project's
 * panorama. The Tools buttons and the window's timer drive the same state. The size of viewerImage
 * has to be set before startViewer, which sizes the surface and the window from it.
 */
#include "app/views/viewer_window.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>

#include "app/common/desktop_stitcher.h"
#include "app/views/tools_ids.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "platform/bitmap_drawing.h"
#include "platform/controls.h"
#include "platform/cursors.h"
#include "app/views/window_set.h"
#include "views/viewer_render.h"

namespace {

constexpr int kZoomField = ToolsId::zoomValue;
constexpr int kStartWidth = 400, kStartHeight = 300;
constexpr int kToolsFirstArrow = ToolsId::moveUp;
constexpr int kToolsStop = ToolsId::stopMotion;

// While the flag is 1, the surface ignores input and the timer, and painting reuses the pixels
// already there.
bool busy()
{
    return desktopStitcher().project.busyFlag == 1;
}

// Translates Qt keys to the codes the viewer functions take; any other key becomes 0.
int keyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift: return kKeyShift;
    case Qt::Key_Control: return kKeyCtrl;
    case Qt::Key_Left: return kKeyLeft;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Right: return kKeyRight;
    case Qt::Key_Down: return kKeyDown;
    default: return 0;
    }
}

// Fills the client area from its top left corner. It holds only what concerns the display, the
// sharp frame and the wheel remainder; direction, zoom and drag live in viewerState.
class ViewerSurface : public QWidget {
public:
    explicit ViewerSurface(PlatformWindow* window) : QWidget(window->client()), window_(window)
    {
        setObjectName("viewerSurface");
        // Tells Qt not to clear the background before painting, as the frame covers the widget;
        // this avoids flicker between frames.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Lets the surface take the keyboard focus by click as well as by Tab; without focus it
        // would get no key events.
        setFocusPolicy(Qt::StrongFocus);
        setCursor(moveCursor());
        fitToImage();
    }

    void fitToImage() { setGeometry(0, 0, viewerImage.width, viewerImage.height); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        ViewerImage& image = frameImage();
        if (!busy() && frameWanted())
            drawFrame(image);
        QPainter painter(this);
        // The drawing call gets a bare pointer, so the buffer must hold at least pixelCount
        // pixels. The target is the logical size: at a ratio of 2 an 800 by 600 frame lands on 400
        // by 300.
        if (!image.pixels.empty() && image.pixels.size() >= static_cast<size_t>(image.pixelCount))
            drawBottomUpPixels(painter, image.pixels.data(), image.width, image.height,
                               QRectF(0, 0, viewerImage.width, viewerImage.height), false);
    }

    // The mouse wheel zooms: towards the screen narrows the view.
    void wheelEvent(QWheelEvent* event) override
    {
        // Fine-grained wheels and touchpads send less than a notch (120) at a time, so the
        // remainder is carried over: three turns of 50 add up to 150, giving one notch and a rest
        // of 30. Division truncates towards zero, so -150 gives -1 and -30. This runs before the
        // busy test, so notches turned while busy are dropped and not applied later.
        wheelRest_ += event->angleDelta().y();
        const int notches = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
        wheelRest_ -= notches * QWheelEvent::DefaultDeltasPerStep;
        if (busy() || !viewerWheelZoom(viewerState, notches))
            return;
        if (PlatformWindow* tools = windowSet.toolsDialogs[kViewerIndex])
            setControlText(tools, kZoomField, viewerZoomText(viewerState.fovDegrees));
        refreshViewer();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (!busy() && viewerKeyDown(viewerState, keyCode(event->key())))
            refreshViewer();
    }

    void keyReleaseEvent(QKeyEvent* event) override
    {
        // Held keys repeat as presses; only the real release ends the motion.
        if (busy() || event->isAutoRepeat())
            return;
        if (viewerKeyUp(viewerState, keyCode(event->key())))
            refreshViewer();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (busy() || event->button() != Qt::LeftButton)
            return;
        const QPoint p = event->position().toPoint();
        viewerButtonDown(viewerState, {p.x(), p.y()});
        refreshViewer();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (busy())
            return;
        const QPoint p = event->position().toPoint();
        // An exact comparison: a second button or a modifier such as Ctrl makes it false, even
        // with the left button held.
        const bool leftOnly = event->buttons() == Qt::LeftButton && event->modifiers() == Qt::NoModifier;
        if (viewerMouseMove(viewerState, {p.x(), p.y()}, leftOnly))
            refreshViewer();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (busy() || event->button() != Qt::LeftButton)
            return;
        viewerButtonUp(viewerState);
        refreshViewer();
    }

private:
    // During a drag, a frame asked for while the cursor is outside the window ends the drag.
    bool frameWanted()
    {
        // Both the frame geometry and the cursor position are in global coordinates, and the frame
        // includes the title bar. When the drag ends here, this paint shows the existing pixels
        // and renders nothing new.
        if (viewerState.dragState != kDragHeld)
            return true;
        if (window_->frameGeometry().contains(QCursor::pos()))
            return true;
        endViewerDrag(viewerState);
        return false;
    }

    // On a screen with more device pixels than logical ones the frame is
    // rendered at the device's pixels, the same view at a finer grain, rather
    // than stretched from the logical size.
    ViewerImage& frameImage()
    {
        const double ratio = devicePixelRatioF();
        if (ratio <= 1.0)
            return viewerImage;
        const int32_t width = static_cast<int32_t>(std::lround(viewerImage.width * ratio));
        const int32_t height = static_cast<int32_t>(std::lround(viewerImage.height * ratio));
        // Reallocates only when the size changes, so consecutive frames reuse the buffer. At a
        // ratio of 1.5, 400 by 300 becomes 600 by 450.
        if (sharp_.width != width || sharp_.height != height || sharp_.pixels.empty()) {
            setViewerImageSize(sharp_, width, height);
            sharp_.pixels.assign(static_cast<size_t>(sharp_.pixelCount), 0u);
        }
        return sharp_;
    }

    void drawFrame(ViewerImage& image)
    {
        if (image.pixels.empty())
            return;
        // The zoom field is rewritten only when renderViewer reports true, and only if the
        // viewer's Tools dialog exists.
        if (renderViewer(viewerState, image, viewerTables, desktopStitcher().project.panorama))
            if (PlatformWindow* tools = windowSet.toolsDialogs[kViewerIndex])
                setControlText(tools, kZoomField, viewerZoomText(viewerState.fovDegrees));
    }

    PlatformWindow* window_;
    ViewerImage sharp_; // the frame at the device's pixels
    int wheelRest_ = 0; // wheel turns short of a notch
};

// QPointer becomes null when the widget is destroyed, for instance along with its parent, so the
// tests of surface below cover the time before startViewer and after destruction.
QPointer<ViewerSurface> surface;

PlatformWindow* viewerWindow()
{
    return windowSet.topWindows[kViewerIndex];
}

} // namespace

void startViewer(PlatformWindow* window)
{
    window->setObjectName("viewerWindow");
    // The parent passed to QWidget, the window's client, owns the surface, so nothing here deletes
    // it.
    surface = new ViewerSurface(window);
    surface->show();
    window->setClientSize(QSize(viewerImage.width, viewerImage.height));
    // The close box hides the viewer ("360" in the Tools shows it again) and
    // gives the focus to the Zentra view.
    window->onClose = [window] {
        window->hide();
        if (PlatformWindow* zentra = windowSet.topWindows[kZentraIndex]) {
            zentra->activateWindow();
            zentra->setFocus();
        }
    };
    window->onTimer = [](int id) {
        // No tick reaches the viewer while busy, so a running motion pauses until the flag clears.
        if (id == kViewerTimer && !busy() && viewerTimerTick(viewerState))
            refreshViewer();
    };
}

// repaint paints before it returns, so the frame is rendered inside this call, within the handler
// that asked for it.
void refreshViewer()
{
    if (surface)
        surface->repaint();
}

// An index without a size returns false and changes nothing. Before the views exist only
// viewerImage is resized, and startViewer picks the size up later.
bool setViewerSize(int index)
{
    int32_t width = 0, height = 0;
    if (!viewerSizeOfIndex(index, width, height))
        return false;
    setViewerImageSize(viewerImage, width, height);
    if (desktopStitcher().uiHooks.viewsCreated && surface) {
        surface->fitToImage();
        // update only queues the paint, which lets the window take its new size first.
        surface->update();
        if (PlatformWindow* window = viewerWindow())
            window->setClientSize(QSize(width, height));
    }
    return true;
}

void setViewerStartSize()
{
    setViewerImageSize(viewerImage, kStartWidth, kStartHeight);
}

// The buttons reuse the keyboard's commands: zoomIn stands for Shift, zoomOut for Ctrl, and the
// arrows for their keys. Other ids do nothing.
void viewerToolsButton(int id)
{
    switch (id) {
    case ToolsId::zoomIn: repeatViewerCommand(viewerState, kKeyShift); break;
    case ToolsId::zoomOut: repeatViewerCommand(viewerState, kKeyCtrl); break;
    case ToolsId::moveUp: repeatViewerCommand(viewerState, kKeyUp); break;
    case ToolsId::moveDown: repeatViewerCommand(viewerState, kKeyDown); break;
    case ToolsId::moveLeft: repeatViewerCommand(viewerState, kKeyLeft); break;
    case ToolsId::moveRight: repeatViewerCommand(viewerState, kKeyRight); break;
    case ToolsId::stopMotion: stopEveryViewerMotion(viewerState); break;
    default: break;
    }
    // Stopping asks for a frame at once; the other buttons request none here.
    if (id == kToolsStop)
        refreshViewer();
    // Relies on the numbers in tools_ids.h: 413 to 417 are the four arrows and stop, so these move
    // the keyboard focus to the surface, while zoomOut (411) and zoomIn (412) leave it where it
    // is.
    if (id >= kToolsFirstArrow && id <= kToolsStop && surface)
        surface->setFocus();
}

// Null until startViewer has run, and again once the widget is destroyed.
QWidget* viewerSurface()
{
    return surface;
}
