#pragma once
// The about box: a modeless window beside the main window with the program's
// title, the patent picture, the notices and two links (e-mail and web page).

#include <vector>

#include "app/common/about_box_ids.h"
#include "platform/controls.h"


const std::vector<ControlEntry>& aboutControlTable();

// Opens the about box owned by owner, or raises the one already open; its
// close box destroys it.
PlatformWindow* showAboutBox(PlatformWindow* owner);
