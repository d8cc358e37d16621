#pragma once
// Tooltips of the Tools dialogs, the main window's toolbar and the fisheye
// positioning dialog. Each owner registers its controls; the text is looked up
// when a tooltip is about to show.

#include "platform/platform_window.h"

void registerTooltipTool(PlatformWindow* owner, int controlId);

void createToolsTooltips(PlatformWindow* toolsDialog);
void createMainTooltips(PlatformWindow* mainWindow);
void createPositioningTooltips(PlatformWindow* positioningDialog);

// Text handlers of the owners' notifications. They answer nothing while menu
// command MenuId::tooltipHelp lacks its check mark, for other notification codes, and for
// controls the owner did not register (empty text).
void toolsTooltipText(TooltipRequest& request, PlatformWindow* owner);
void mainTooltipText(TooltipRequest& request, PlatformWindow* owner);
void positioningTooltipText(TooltipRequest& request, PlatformWindow* owner);
