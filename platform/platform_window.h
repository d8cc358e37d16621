#pragma once
// A window of the program: a top-level widget whose controls are built from a
// table and addressed by id, and whose messages go to one set of handlers,
// each told the control id and the notification code.

#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "common/control_codes.h"

class QMenuBar;
class QScrollArea;
class QPainter;
class QTimer;

// Colours as 0xRRGGBB; kNoColour keeps the inherited one.
using Colour = int;
constexpr Colour kNoColour = -1;
constexpr Colour rgb(int red, int green, int blue)
{
    return red << 16 | green << 8 | blue;
}

// Window styles.
enum WindowStyle : unsigned {
    wsCaption = 1,
    wsSystemMenu = 2, // and the close box
    wsMinimiseBox = 4,
    wsMaximiseBox = 8,
    wsSizingBorder = 16,
    wsToolWindow = 32, // stays above its owner, not in the task bar
};

struct WindowLayout {
    std::string caption;
    int x = 0, y = 0, w = 0, h = 0; // dialog units, relative to the owner's client area
    unsigned style = wsCaption | wsSystemMenu;
    Colour textColour = kNoColour;
    Colour backColour = kNoColour;
    const char* icon = nullptr; // icon resource name
    bool centred = false;       // centred on the screen instead of placed at x, y
    bool dialog = false;        // Escape closes it, as its close box does
};

// The id of controls that are never addressed (frames, decorations): the
// window does not keep them under an id.
constexpr int kUnnamedControl = -1;

// A tooltip's request for text: the owner fills text, or leaves it empty to show nothing.
constexpr int kNeedText = -520;
struct TooltipRequest {
    int code = kNeedText;
    QWidget* control = nullptr;
    const char* text = nullptr;
};

class PlatformWindow : public QWidget {
public:
    PlatformWindow(QWidget* owner, const WindowLayout& layout);
    ~PlatformWindow() override;

    // The area below the menu bar that holds the controls.
    QWidget* client() const { return client_; }
    void setMenuBar(QMenuBar* bar);
    QMenuBar* menuBar() const { return menuBar_; }
    // Sets the client area's size in pixels; the window grows by the menu bar.
    void setClientSize(QSize size);
    // Places the window's frame at a screen position, in pixels; a size
    // larger than room, when one is given, is made smaller as fitInto does.
    void placeWindow(QPoint position, QSize size, QSize room = QSize());
    // Moves a shown window so that its frame, title bar included, starts at
    // position, as soon as the window manager has framed it; then onFramePlaced runs.
    void placeFrameAt(QPoint position);
    std::function<void()> onFramePlaced;
    // Keeps the frame inside the screen's available area: the window moves as
    // little as needed, and one too large for the area is made smaller, a
    // window of fixed size then scrolling its controls. Runs whenever the
    // window is shown, placed or given a new client size. landsByClient: the
    // window is about to be framed with its client area at its position.
    void keepOnScreen(bool landsByClient = false);
    // Makes a window larger than room smaller, as keepOnScreen does.
    void fitInto(QSize room);
    // The frame's bottom edge and right edge as they are or, before the
    // window manager has framed the window, as they will be.
    int frameBottom() const;
    int frameRight() const;

    void addControl(int id, QWidget* control);
    QWidget* control(int id) const;
    int controlId(const QWidget* control) const; // 0 for none

    // Handlers; an unset handler ignores its message.
    std::function<void(int id, int code)> onCommand;
    std::function<void(int id, int code, int position)> onScroll;
    std::function<void(TooltipRequest& request)> onNotify;
    std::function<void(int timerId)> onTimer;
    std::function<void(int paneId, QPainter& painter)> onPaint;
    std::function<void()> onClose; // the close box; without it the window hides
    // The button that Enter and Return press (0: none).
    int defaultButton = 0;

    // Deliver a message to the handlers.
    void command(int id, int code);
    void scroll(int id, int code, int position);
    void notify(TooltipRequest& request);

    void setWindowTimer(int id, int milliseconds);
    void killWindowTimer(int id);
    bool hasWindowTimer(int id) const;

    // Runs after every message the handlers receive (the busy cursor follows the engine).
    static std::function<void()> afterMessage;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finishMessage();
    void followFramePlacement();
    void scrollClient(QSize natural);
    bool neverFramed() const;

    QWidget* client_;
    QScrollArea* scroller_ = nullptr; // holds the client once it scrolls
    bool escapeCloses_ = false;
    bool placesClientFirst_ = false; // a toolbar-type window under openbox
    QMenuBar* menuBar_ = nullptr;
    std::map<int, QWidget*> controls_;
    std::map<int, QTimer*> timers_;
    QPoint wantedFramePosition_;
    bool placingFrame_ = false;
    int framePlacementTries_ = 0;
};
