#pragma once
// The splash screen shown before the main window: the title picture with its
// water effect and running dots, and the surf in the background.

#include <vector>

#include "platform/controls.h"

namespace SplashId {
constexpr int enter = 2001;
constexpr int picture = 2002; // the pane the title and its water effect are painted on
} // namespace SplashId
// The animation's timer, set on the splash window.
constexpr int kSplashTimer = 1465;

enum class SplashOutcome { entered, closed };

const std::vector<ControlEntry>& splashControlTable();

// Shows the splash modally until the user presses "Enter" (entered) or
// closes it with the close box (closed).
SplashOutcome runSplashScreen();

// The splash while it shows; null otherwise.
extern PlatformWindow* splashWindow;
