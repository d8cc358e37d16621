/*
 * Assigns fresh values to the global state objects in place, so references to them stay valid.
 */
#include "app/shell/gui_state.h"

#include "acquisition/set_naming.h"
#include "app/common/desktop_stitcher.h"
#include "shell/shell_state.h"
#include "app/shell/general_set.h"
#include "app/shell/gui_hooks.h"
#include "app/acquisition/set_dialog.h"
#include "app/views/tools_commands.h"
#include "app/views/tooltip_texts.h"
#include "views/view_hooks.h"
#include "views/viewer_state.h"
#include "views/zentra_view.h"

void resetGuiState()
{
    desktopStitcher() = Stitcher{};
    resetShellState();
    tooltipsEnabled = true;
    viewerState = ViewerState{};
    zentraView = ZentraViewState{};
    lastListIndex = 0;
    setShots = kDefaultSetShots;
    stepSize = kStartStepSize;
    viewHooks = ViewHooks{};
    desktopGeneralSet() = GeneralSetState{};
    // Has to come last, because the new stitcher and the emptied viewHooks carry none of the
    // windows' functions.
    installGuiHooks();
}
