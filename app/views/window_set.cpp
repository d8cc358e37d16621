#include "app/views/window_set.h"

#include <QEvent>
#include <algorithm>

#include "app/views/tools_dialog.h"
#include "platform/window_frame.h"

WindowSet windowSet;

namespace {

constexpr int kToolsTop = 40;
constexpr int kToolsWidth = 150, kToolsHeight = 670;

const char* const kToolsStatus[] = {"", "Tools:", "Tools: Main rect window", "Tools: [360] pano"};

PlatformWindow* createToolsDialog(int p)
{
    PlatformWindow* dialog = newToolsDialog(windowSet.topWindows[p]);
    windowSet.toolsDialogs[p] = dialog;
    buildToolsControls(dialog);
    setToolsStatus(dialog, kToolsStatus[p]);
    initToolsDialog(dialog);
    const int previous = windowSet.activeWindowIndex;
    toolsSwitch(dialog, previous ? windowSet.toolsDialogs[previous] : nullptr);
    windowSet.activeWindowIndex = p;
    return dialog;
}

// What the subclass procedure adds to every message of a top-level window.
class TopWindowWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        int p = 0;
        for (int index = 1; index <= windowSet.createdWindowCount && index <= 3; ++index)
            if (windowSet.topWindows[index] == watched)
                p = index;
        if (p == 0 || creating_)
            return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::Destroy || type == QEvent::DeferredDelete || type == QEvent::ChildRemoved)
            return false;
        if (!windowSet.toolsDialogs[p]) {
            creating_ = true;
            createToolsDialog(p);
            creating_ = false;
        } else if (type == QEvent::WindowActivate && p != windowSet.activeWindowIndex) {
            if (windowSet.activeWindowIndex != 0)
                toolsSwitch(windowSet.toolsDialogs[p], windowSet.toolsDialogs[windowSet.activeWindowIndex]);
            windowSet.activeWindowIndex = p;
        } else if (type == QEvent::WindowActivate && !windowSet.toolsDialogs[p]->isVisible()) {
            // Its close box hid it: the window brings it back.
            toolsSwitch(windowSet.toolsDialogs[p], nullptr);
        }
        return false;
    }

private:
    bool creating_ = false;
};

TopWindowWatcher* watcher()
{
    static TopWindowWatcher* instance = new TopWindowWatcher;
    return instance;
}

} // namespace

void subclassTopWindow(PlatformWindow* window)
{
    const int p = windowSet.createdWindowCount;
    if (p < 1 || p > 3)
        return;
    windowSet.topWindows[p] = window;
    window->installEventFilter(watcher());
}

void toolsSwitch(PlatformWindow* dialog, PlatformWindow* previous)
{
    if (previous)
        previous->hide();
    // Below the main window's frame, which is taller here than the 40 pixels
    // planned for it (known before the window manager has framed it, so that
    // the dialog does not move once it has).
    int top = kToolsTop;
    if (const PlatformWindow* main = windowSet.topWindows[kMainIndex])
        top = std::max(top, main->frameBottom() + 1);
    // Its own height where the screen has it below the main window, else the
    // room there, its controls scrolling.
    const QRect area = availableArea(dialog);
    const QMargins frame = frameMarginsOf(dialog);
    dialog->placeWindow(QPoint(0, top), QSize(kToolsWidth, kToolsHeight),
                        QSize(area.width(), area.bottom() + 1 - top - frame.top() - frame.bottom()));
    dialog->setAttribute(Qt::WA_ShowWithoutActivating);
    dialog->show();
}

void releaseWindowSet()
{
    for (PlatformWindow* window : windowSet.topWindows)
        if (window)
            window->removeEventFilter(watcher());
    windowSet = WindowSet{};
}

int toolsDialogIndex(const QWidget* dialog)
{
    for (int p = 1; p <= 3; ++p)
        if (dialog && windowSet.toolsDialogs[p] == dialog)
            return p;
    return 0;
}
