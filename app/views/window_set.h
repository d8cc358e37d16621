#pragma once
// The three top-level windows (1 main window, 2 Zentra view, 3 [360] viewer)
// and their Tools dialogs. Each top-level window gets its Tools dialog on the
// first message after it joins the set; only the Tools dialog of the window
// activated last is visible.

#include <array>

#include "platform/platform_window.h"

// Indices of the top-level windows in the set.
constexpr int kMainIndex = 1;
constexpr int kZentraIndex = 2;
constexpr int kViewerIndex = 3;

// The [360] viewer's motion timer, set on its window.
constexpr int kViewerTimer = 1465;

struct WindowSet {
    std::array<PlatformWindow*, 4> topWindows{};   // 1 to 3; null while not created
    std::array<PlatformWindow*, 4> toolsDialogs{}; // null until created
    int createdWindowCount = 0;
    int activeWindowIndex = 0; // 0 before any Tools dialog was shown
};

extern WindowSet windowSet;

// Puts the window in the set at index createdWindowCount and starts watching
// its messages (an event filter stands in for the subclassed window procedure).
void subclassTopWindow(PlatformWindow* window);

// The Tools-switch message: hides the previous Tools dialog (when there is
// one) and shows this one at (0, 40), 150 x 670 pixels, without activating it.
void toolsSwitch(PlatformWindow* dialog, PlatformWindow* previous);

// Forgets every window (they are being destroyed) and stops watching them.
void releaseWindowSet();

// The index (1 to 3) of a Tools dialog, which tells the Tools commands the view
// they act on; 0 for none.
int toolsDialogIndex(const QWidget* dialog);
