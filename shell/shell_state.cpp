/*
 * Holds the shell's global switches and resets them together with the splash animation. The start
 * values stand both in the definitions and in resetShellState, so change them in both.
 */
#include "shell/shell_state.h"

#include "shell/splash_effect.h"

DialogGuards dialogOpen;
bool displayWasSwitched = false;
DisplayMode savedDisplay;
bool seamLinesOn = true;

void resetShellState()
{
    dialogOpen = DialogGuards{};
    displayWasSwitched = false;
    savedDisplay = DisplayMode{};
    seamLinesOn = true;
    // The random source keeps running: its start is random anyway.
    splash.source = PixelBuffer{};
    splash.display = PixelBuffer{};
    splash.rightDots = {};
    splash.leftDots = {};
    splash.surfPlaying = false;
    splash.surfStart = 0.0;
}
