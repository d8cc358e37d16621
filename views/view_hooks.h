#pragma once
// What the Tools commands and the save flows ask of the windows: the Tools
// dialogs, the Zentra view, the [360] viewer and the main window's menus.
// Each hook is a no-op until the desktop program installs it, so the commands
// run the same without windows (call them with callHook of engine/ui_hooks.h).

#include <functional>
#include <string>

struct ViewHooks {
    // Repaint a Tools dialog, by its index 1 to 3.
    std::function<void(int dialog)> repaintToolsDialog;
    // The wait cursor for the rest of the command.
    std::function<void()> showHourglass;

    // Zentra view: limits its zoom (zentraView.zoomFactor), recomputes the
    // scroll ranges and repaints, erasing the background when erase is 1.
    std::function<void(int erase)> updateZentraScroll;
    std::function<void()> showWorkArea; // scrolls to the part of the work area
    std::function<void(const std::string& caption)> setZentraCaption;
    std::function<void()> showZentraView; // normal state and the focus
    std::function<void()> focusZentraView;

    // [360] viewer: showing it in its normal state with the focus.
    std::function<void()> showViewer;

    // Main window: the check marks of the mode menus from the settings.
    std::function<void()> syncModeMenus;
};

extern ViewHooks viewHooks;
