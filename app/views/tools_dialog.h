#pragma once
// The Tools dialog: the narrow strip of buttons, clickable labels, sliders and
// lists beside each top-level window. Its commands act on the view of the
// window that owns it.

#include <string>
#include <vector>

#include "platform/controls.h"

// The controls in creation order.
const std::vector<ControlEntry>& toolsControlTable();

// An empty Tools dialog owned by a top-level window: caption only, red text on
// RGB(180, 180, 160); it is placed and sized when it is shown.
PlatformWindow* newToolsDialog(PlatformWindow* owner);
// Adds the controls and makes the initial selections: the seam list shows the
// stored seam size (which becomes the current one), the Clear Logic lists
// "15" and "0", and the colour levels start at 127.
void buildToolsControls(PlatformWindow* dialog);
void setToolsStatus(PlatformWindow* dialog, const std::string& text);
// Installs the dialog's handlers and tooltips, as the dialog's initialisation.
void initToolsDialog(PlatformWindow* dialog);

// The cursors shown over the controls: "h_point" over those that act at once,
// "h_point2" over those that run a longer step; none (the arrow) elsewhere.
const std::vector<int>& handCursorControls();
const std::vector<int>& secondHandCursorControls();
