/*
 * Fills the hooks of the stitcher, its sound output and the views with functions that work on the
 * windows, so the engine reports progress, repaints and refusals without knowing a window. The
 * functions read the global window pointers when they are called, not when they are installed, so
 * windows made or destroyed later are followed. Assigning a new stitcher drops its hooks, and
 * installGuiHooks must then run again.
 */
#include "app/shell/gui_hooks.h"

#include "app/common/desktop_stitcher.h"
#include "app/shell/general_set.h"
#include "app/common/menu_ids.h"
#include "app/shell/main_window_labels.h"
#include "common/sound_cues.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "platform/controls.h"
#include "platform/cursors.h"
#include "platform/resources.h"
#include "platform/shell_services.h"
#include "platform/sound_player.h"
#include "app/shell/main_window.h"
#include "app/shell/progress_caption.h"
#include "app/views/positioning_dialog.h"
#include "app/views/tools_events.h"
#include "app/views/tools_view_hooks.h"
#include "app/views/viewer_window.h"
#include "app/views/window_set.h"
#include "app/views/zentra_window.h"
#include "views/view_hooks.h"
#include "views/viewer_render.h"
#include "views/zentra_view.h"

namespace {

// Runs from the pending messages hook and as PlatformWindow::afterMessage, so code that changes
// busyFlag need not touch the cursor itself.
void followBusyFlag()
{
    setBusyCursor(desktopStitcher().project.busyFlag);
}

// The views, the viewer's tables and the positioning dialog.
void installViewHooks()
{
    desktopStitcher().uiHooks.refreshViews = [] {
        repaintZentraView();
        refreshViewer();
    };
    desktopStitcher().uiHooks.clearViews = [] {
        repaintZentraView();
        refreshViewer();
        // The main Tools dialog may not exist yet, unlike the views' repaint functions, which are
        // called in any case.
        if (PlatformWindow* tools = windowSet.toolsDialogs[kMainIndex])
            tools->repaint();
    };
    // The two sizes handed over are not needed; the reset works from viewerImage.
    desktopStitcher().uiHooks.resetViewer = [](int, int) { resetViewerState(viewerState, viewerImage); };
    desktopStitcher().uiHooks.rebuildViewerTables = [](int width) { buildViewerTables(viewerTables, width); };
    desktopStitcher().uiHooks.runPositioningDialog = [] { return runPositioningDialog(mainWindow); };
    desktopStitcher().uiHooks.rescaleZentraView = [] { updateZentraScroll(true); };
    desktopStitcher().uiHooks.updateZentraView = repaintZentraView;
    desktopStitcher().uiHooks.resetZentraZoom = [] { resetZentraView(zentraView); };
    desktopStitcher().uiHooks.fitZentraZoom = fitZentraZoom;
}

} // namespace

void installGuiHooks()
{
    installProgressEvents(desktopStitcher().uiHooks);
    installToolsEvents(desktopStitcher().uiHooks);
    // Entries are null for windows that have not been created, as before the first set is loaded.
    desktopStitcher().uiHooks.repaintWindows = [] {
        for (PlatformWindow* window : windowSet.topWindows)
            if (window)
                window->repaint();
    };
    desktopStitcher().uiHooks.processPendingMessages = [] {
        // The cursor comes first: a long step sets busyFlag and then calls this hook, and the busy
        // cursor should show before the work begins.
        followBusyFlag();
        processPendingMessages();
    };
    desktopStitcher().soundOutput.play = [](const std::string& type, const std::string& name, SoundMode mode) {
        playWave(resourceBytes(type, name), mode);
    };
    desktopStitcher().soundOutput.stop = [] { stopWave(); };
    desktopStitcher().uiHooks.enablePanoramaCommands = [] { enablePanoramaMenus(); };
    desktopStitcher().uiHooks.pictureSizeKnown = [](int32_t width, int32_t height) {
        setControlText(mainWindow, MainId::fisheyeSize,
                       " Size of fisheye:" + std::to_string(width) + " x " + std::to_string(height) + " pixel");
    };
    desktopStitcher().uiHooks.setRefused = [](const SetRefusal& refusal) {
        messageBox(mainWindow, setRefusalText(refusal), "Velmora", MessageButtons::ok, MessageIcon::exclamation);
    };
    desktopStitcher().uiHooks.settingsSaveFailed = [](const std::string& path, const std::string& reason) {
        messageBox(mainWindow, "The settings could not be saved in " + path + ": " + reason, "Velmora",
                   MessageButtons::ok, MessageIcon::exclamation);
    };
    desktopStitcher().uiHooks.repaintMainWindow = [] {
        if (mainWindow)
            mainWindow->repaint();
    };
    installViewHooks();
    installGeneralSetTools(desktopGeneralSet());
    installToolsViewHooks();
    viewHooks.syncModeMenus = [] { syncModeMenus(); };
    PlatformWindow::afterMessage = followBusyFlag;
}

// Puts empty hooks in place of the installed ones. viewsCreated is a member of uiHooks too and
// returns to its default with them.
void removeGuiHooks()
{
    desktopStitcher().uiHooks = UiHooks{};
    viewHooks = ViewHooks{};
    PlatformWindow::afterMessage = nullptr;
}
