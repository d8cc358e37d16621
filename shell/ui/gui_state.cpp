/*
 * Resets the engine, shell and view state in one call. installGuiHooks runs last, after viewHooks
 * is cleared, so that the clearing cannot undo what it installs.
 */
#include "shell/ui/gui_state.h"

#include "engine/engine_state.h"
#include "logo_converter/logo_strip.h"
#include "shell/shell_state.h"
#include "shell/ui/gui_hooks.h"
#include "views/tools_commands.h"
#include "views/tooltip_texts.h"
#include "views/view_hooks.h"

void resetGuiState()
{
    resetEngineState();
    resetShellState();
    tooltipsEnabled = true;
    logoSource = LogoSource{};
    stepSize = kStartStepSize;
    viewHooks = ViewHooks{};
    installGuiHooks();
}
