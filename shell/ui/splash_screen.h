#pragma once
// The splash screen shown before the main window: the title picture with its
// water effect and running dots, and the surf in the background.

#include <vector>

#include "platform/controls.h"

enum class SplashOutcome { entered, closed };

const std::vector<ControlEntry>& splashControlTable();

// Shows the splash modally until the user presses "Enter" (entered) or
// closes it with the close box (closed).
SplashOutcome runSplashScreen();

// The splash while it shows; null otherwise.
extern PlatformWindow* splashWindow;
