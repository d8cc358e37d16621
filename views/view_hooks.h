#pragma once
// What the Tools commands and the save flows ask of the windows: the Tools
// dialogs, the Zentra view, the [360] viewer and the main window's menus.
// Each hook is a no-op until the desktop program installs it, so the commands
// run the same without windows (call them with callHook of engine/ui_hooks.h).

#include <functional>
#include <string>

struct ViewHooks {
    // Tools dialogs, by index 1 to 3 where one is meant.
    std::function<void(int dialog, int id, const std::string& text)> setDialogText;
    std::function<void(int id, int index)> selectToolsItem; // all three dialogs
    std::function<void(int dialog)> repaintToolsDialog;
    // The wait cursor for the rest of the command.
    std::function<void()> showHourglass;

    // Zentra view: its zoom factor; setting one limits it, recomputes the
    // scroll ranges and repaints (erasing the background when erase is 1).
    std::function<float()> zentraZoom;
    std::function<void(float zoom, int erase)> setZentraZoom;
    std::function<int()> zentraClientWidth; // 0 while the view does not exist
    std::function<void()> showWorkArea;     // scrolls to the part of the work area
    std::function<void(const std::string& caption)> setZentraCaption;
    std::function<void()> showZentraView;   // normal state and the focus
    std::function<void()> focusZentraView;

    // [360] viewer: the command repeated on every timer tick (16 zoom in,
    // 17 zoom out, 37 left, 38 up, 39 right, 40 down, 0 none), stopping its
    // motion (moving and zooming flags cleared), repainting it.
    std::function<void(int command)> setViewerAutoCommand;
    std::function<void()> stopViewerMotion;
    std::function<void()> refreshViewer;
    std::function<void()> showViewer; // normal state and the focus
    std::function<void()> focusViewer;

    // Main window: the check marks of the mode menus from the settings.
    std::function<void()> syncModeMenus;
};

extern ViewHooks viewHooks;
