#pragma once
// The hooks through which the engine reaches the windows: requests (repaint,
// run the positioning dialog) and events that report the engine's own values
// (a stage, progress, the corrections, the levels); the windows decide which
// texts, colours and controls show them. Each one is a no-op until the desktop
// program installs it, so the engine runs the same without windows (tests,
// velmora-cli).

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/engine_stage.h"

// Why a fisheye set was refused: a picture that does not decode, or one
// whose size the panorama cannot take.
enum class SetRefusalCause { unreadable, unfit };
struct SetRefusal {
    std::string picture; // its path as chosen, without surrounding blanks
    SetRefusalCause cause = SetRefusalCause::unreadable;
    std::string reason;
};

// The refusal as one line: "cannot read the picture P: reason" (or "cannot
// take"), as the main window and velmora-cli report it.
inline std::string setRefusalText(const SetRefusal& refusal)
{
    const char* what = refusal.cause == SetRefusalCause::unreadable ? "cannot read" : "cannot take";
    return std::string(what) + " the picture " + refusal.picture + ": " + refusal.reason;
}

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

    // A long step began: the windows name it in the progress caption.
    std::function<void(EngineStage stage)> stageChanged;
    // The long step's progress, done of total; 0 done (of any total) when
    // nothing is done yet or the step has ended.
    std::function<void(int64_t done, int64_t total)> progressChanged;

    // The values that the Tools dialogs show; the windows format them.
    // The rotation of the work area's part, in degrees.
    std::function<void(float degrees)> rotationChanged;
    std::function<void(float horizontal, float vertical)> distancesChanged;
    // True while a re-stitch preview waits to be fixed.
    std::function<void(bool pending)> stitchPendingChanged;
    std::function<void(bool multi)> multiModeChanged;
    // The brightness levels of parts 1 to 3, and the red, green and blue levels.
    std::function<void(const std::array<int32_t, 3>& levels)> brightnessLevelsChanged;
    std::function<void(const std::array<int32_t, 3>& levels)> colourLevelsChanged;
    // A new panorama: the zoom and the step multiplier show their start values.
    std::function<void()> viewControlsReset;
    // The work area's part may have moved or turned: the windows show its
    // offsets and rotation.
    std::function<void()> partValuesChanged;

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

    // A fisheye set was refused at one of its pictures.
    std::function<void(const SetRefusal& refusal)> setRefused;

    // The settings file could not be written: its path and the reason.
    std::function<void(const std::string& path, const std::string& reason)> settingsSaveFailed;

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
