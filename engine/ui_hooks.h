#pragma once
// The hooks through which the engine reaches the windows. Each one is a no-op
// until the desktop program installs it, so the engine runs the same without
// windows (tests, velmora-cli): a call that addresses a window or control that
// does not exist has no effect.

#include <cstdint>
#include <functional>
#include <string>

#include "common/ui_types.h"

struct UiHooks {
    // Repaint the Zentra view and the [360] viewer after a change of the
    // panorama (called by refreshViews once the nadir strip is laid).
    std::function<void()> refreshViews;
    // Erase both views and repaint the main window's Tools dialog (new set).
    std::function<void()> clearViews;
    // Repaint the three top-level windows.
    std::function<void()> repaintWindows;
    // Let pending window messages be processed during a long step.
    std::function<void()> processPendingMessages;

    // The caption and progress bar of long steps.
    // Sizes are main-window dialog units.
    std::function<void(const std::string& caption, Rgb text, Rgb background)> setProgressCaption;
    std::function<void(int width, int height)> resizeProgressBar;

    // Tools dialogs: the control id (ToolsId) is the same in all three dialogs and the
    // update reaches every dialog that exists.
    std::function<void(int id, const std::string& text)> setToolsText;
    std::function<void(int id, Rgb text, Rgb background)> setToolsLabelColours;
    std::function<void(int id, int position)> moveToolsSlider;
    // The part values (offsets, rotation, brightness) on the Zentra view's Tools dialog.
    std::function<void()> showPartValues;

    // The [360] viewer: its copy of the panorama size and start values, and
    // its lookup tables for a new panorama width.
    std::function<void(int width, int height)> resetViewer;
    std::function<void(int width)> rebuildViewerTables;

    // Fisheye positioning. The positioning dialog on positioning.shownPicture:
    // shows it, waits for it to end and returns -1 when it was closed with its
    // close box, 1 after its stop button. It leaves the frame offsets, the
    // working focus and the live settings' saved focus and Auto Lock.
    std::function<int()> runPositioningDialog;
    // The pictures of a new set are width x height (told once, from the first picture).
    std::function<void(int32_t width, int32_t height)> pictureSizeKnown;
    // The Zentra view recomputes its scale for a new picture size; and its
    // pending repaint is done at once.
    std::function<void()> rescaleZentraView;
    std::function<void()> updateZentraView;
    // The Zentra view shows a new panorama at its natural size.
    std::function<void()> resetZentraZoom;
    // Repaint the main window.
    std::function<void()> repaintMainWindow;
    // Fit the Zentra view's zoom to its window (a set has just been loaded).
    std::function<void()> fitZentraZoom;

    // A fisheye set was refused; the message names the picture and the reason.
    std::function<void(const std::string& message)> reportSetRefusal;

    // A file could not be saved; the message names it and the reason.
    std::function<void(const std::string& message)> reportSaveFailure;

    // Enable the main window's menu items and toolbar buttons that need a panorama.
    std::function<void()> enablePanoramaCommands;

    // Set once the Zentra view and the [360] viewer have been created.
    bool viewsCreated = false;
};

// Calls a hook when it is installed.
template <typename Hook, typename... Args>
inline void callHook(const Hook& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}
