#include "app/views/viewer_window.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "app/common/desktop_stitcher.h"
#include "common/tools_ids.h"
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

bool busy()
{
    return desktopStitcher().project.busyFlag == 1;
}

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

class ViewerSurface : public QWidget {
public:
    explicit ViewerSurface(PlatformWindow* window) : QWidget(window->client()), window_(window)
    {
        setObjectName("viewerSurface");
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(moveCursor());
        fitToImage();
    }

    void fitToImage() { setGeometry(0, 0, viewerImage.width, viewerImage.height); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!busy() && frameWanted())
            drawFrame();
        QPainter painter(this);
        if (viewerImage.pixels.size() >= static_cast<size_t>(viewerImage.pixelCount))
            drawBottomUpPixels(painter, viewerImage.pixels.data(), viewerImage.width, viewerImage.height,
                               QRectF(0, 0, viewerImage.width, viewerImage.height), false);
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
        if (viewerState.dragState != kDragHeld)
            return true;
        if (window_->frameGeometry().contains(QCursor::pos()))
            return true;
        endViewerDrag(viewerState);
        return false;
    }

    void drawFrame()
    {
        if (viewerImage.pixels.empty())
            return;
        if (renderViewer(viewerState, viewerImage, viewerTables, desktopStitcher().project.panorama))
            if (PlatformWindow* tools = windowSet.toolsDialogs[kViewerIndex])
                setControlText(tools, kZoomField, viewerZoomText(viewerState.fovDegrees));
    }

    PlatformWindow* window_;
};

QPointer<ViewerSurface> surface;

PlatformWindow* viewerWindow()
{
    return windowSet.topWindows[kViewerIndex];
}

} // namespace

void startViewer(PlatformWindow* window)
{
    window->setObjectName("viewerWindow");
    surface = new ViewerSurface(window);
    surface->show();
    window->setClientSize(QSize(viewerImage.width, viewerImage.height));
    // The close box gives the focus to the Zentra view; the viewer stays.
    window->onClose = [] {
        if (PlatformWindow* zentra = windowSet.topWindows[kZentraIndex]) {
            zentra->activateWindow();
            zentra->setFocus();
        }
    };
    window->onTimer = [](int id) {
        if (id == kViewerTimer && !busy() && viewerTimerTick(viewerState))
            refreshViewer();
    };
}

void refreshViewer()
{
    if (surface)
        surface->repaint();
}

bool setViewerSize(int index)
{
    int32_t width = 0, height = 0;
    if (!viewerSizeOfIndex(index, width, height))
        return false;
    setViewerImageSize(viewerImage, width, height);
    if (uiHooks.viewsCreated && surface) {
        surface->fitToImage();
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

void viewerToolsButton(int id)
{
    viewerToolsCommand(viewerState, id);
    if (id == kToolsStop)
        refreshViewer();
    if (id >= kToolsFirstArrow && id <= kToolsStop && surface)
        surface->setFocus();
}

QWidget* viewerSurface()
{
    return surface;
}
