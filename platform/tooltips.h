#pragma once
// Tooltips whose text is asked for when they are about to show: a hover over a
// registered control sends the owner window a text request (onNotify), and
// nothing shows when the owner leaves the text empty. Ampersands of menu
// captions are removed as the text is shown.

#include <QString>

#include "platform/platform_window.h"

void addTooltipTool(PlatformWindow* owner, QWidget* control);

// The text a hover over the control would show now; empty for none.
QString tooltipFor(QWidget* control);
