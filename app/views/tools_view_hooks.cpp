/*
 * Connects hooks of the views and of the engine to the actual windows. Handlers that need a dialog
 * or a view window look it up in windowSet when they are called, not when they are installed, and
 * pass over an empty slot.
 */
#include "app/views/tools_view_hooks.h"

#include "app/common/desktop_stitcher.h"
#include "engine/ui_hooks.h"
#include "platform/controls.h"
#include "platform/cursors.h"
#include "app/views/tools_commands.h"
#include "views/view_hooks.h"
#include "app/views/viewer_window.h"
#include "app/views/window_set.h"
#include "app/views/zentra_window.h"

namespace {

void showAndFocus(int index)
{
    if (PlatformWindow* window = windowSet.topWindows[index]) {
        window->showNormal();
        window->activateWindow();
        window->setFocus();
    }
}

PlatformWindow* toolsDialog(int dialog)
{
    // An index outside the range gives null just as an empty slot does, so the caller needs a
    // single test.
    return dialog >= kMainIndex && dialog <= kViewerIndex ? windowSet.toolsDialogs[dialog] : nullptr;
}

} // namespace

void installToolsViewHooks()
{
    viewHooks.repaintToolsDialog = [](int dialog) {
        if (PlatformWindow* window = toolsDialog(dialog))
            window->repaint();
    };
    viewHooks.showHourglass = [] { setBusyCursor(true); };
    viewHooks.updateZentraScroll = [](int erase) { updateZentraScroll(erase != 0); };
    viewHooks.showWorkArea = showWorkArea;
    viewHooks.setZentraCaption = [](const std::string& caption) {
        if (PlatformWindow* zentra = windowSet.topWindows[kZentraIndex])
            zentra->setWindowTitle(QString::fromStdString(caption));
    };
    viewHooks.showZentraView = [] { showAndFocus(kZentraIndex); };
    // Unlike showZentraView this does not call showNormal, so a maximised window stays maximised.
    viewHooks.focusZentraView = [] {
        if (PlatformWindow* zentra = windowSet.topWindows[kZentraIndex]) {
            zentra->activateWindow();
            zentra->setFocus();
        }
    };
    viewHooks.showViewer = [] { showAndFocus(kViewerIndex); };
    // This slot belongs to the engine's uiHooks, not to viewHooks, and refreshes the values for
    // kZentraTools alone.
    desktopStitcher().uiHooks.partValuesChanged = [] { showPartValues(desktopStitcher(), kZentraTools); };
}
