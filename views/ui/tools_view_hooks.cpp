/*
 * Connects the window-independent Tools commands to the real windows by filling in hooks that look
 * up their target in windowSet. The lookup happens at each call, so the hooks may be installed
 * before the windows exist and follow later changes. Most of them do nothing when their window is
 * absent.
 */
#include "views/ui/tools_view_hooks.h"

#include "engine/ui_hooks.h"
#include "platform/controls.h"
#include "platform/cursors.h"
#include "views/tools_commands.h"
#include "views/view_hooks.h"
#include "views/ui/window_set.h"

namespace {

constexpr int kZentraWindow = 2, kViewerWindow = 3;

// showNormal comes first because a minimised window has to be restored before it can usefully take
// the focus.
void showAndFocus(int index)
{
    if (PlatformWindow* window = windowSet.topWindows[index]) {
        window->showNormal();
        window->activateWindow();
        window->setFocus();
    }
}

void focus(int index)
{
    if (PlatformWindow* window = windowSet.topWindows[index]) {
        window->activateWindow();
        window->setFocus();
    }
}

// Valid indexes are 1 to 3; others give null instead of reading outside the array.
PlatformWindow* toolsDialog(int dialog)
{
    return dialog >= 1 && dialog <= 3 ? windowSet.toolsDialogs[dialog] : nullptr;
}

} // namespace

void installToolsViewHooks()
{
    viewHooks.setDialogText = [](int dialog, int id, const std::string& text) {
        setControlText(toolsDialog(dialog), id, text);
    };
    // Applies the choice to every open dialog, so that their lists keep showing the same shared
    // value.
    viewHooks.selectToolsItem = [](int id, int index) {
        for (PlatformWindow* dialog : windowSet.toolsDialogs)
            if (dialog)
                selectItem(dialog, id, index);
    };
    // repaint draws at once, whereas update would wait for the event loop, which does not run
    // during a long command.
    viewHooks.repaintToolsDialog = [](int dialog) {
        if (PlatformWindow* window = toolsDialog(dialog))
            window->repaint();
    };
    viewHooks.showHourglass = [] { setBusyCursor(true); };
    // Gives 0 when there is no Zentra window.
    viewHooks.zentraClientWidth = [] {
        PlatformWindow* zentra = windowSet.topWindows[kZentraWindow];
        return zentra ? zentra->client()->width() : 0;
    };
    viewHooks.setZentraCaption = [](const std::string& caption) {
        if (PlatformWindow* zentra = windowSet.topWindows[kZentraWindow])
            zentra->setWindowTitle(QString::fromStdString(caption));
    };
    viewHooks.showZentraView = [] { showAndFocus(kZentraWindow); };
    viewHooks.focusZentraView = [] { focus(kZentraWindow); };
    viewHooks.showViewer = [] { showAndFocus(kViewerWindow); };
    viewHooks.focusViewer = [] { focus(kViewerWindow); };
    uiHooks.showPartValues = [] { showPartValues(kZentraTools); };
}
