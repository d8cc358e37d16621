#pragma once
// The about box: a modeless window beside the main window with the program's
// title, the patent picture, the notices and two links (e-mail and web page).

#include <vector>

#include "platform/controls.h"

namespace AboutId {
constexpr int title = 2001;
constexpr int mailLink = 2002;
constexpr int contactCaption = 2003;
constexpr int webLink = 2004;
constexpr int copyright = 2005;
} // namespace AboutId

const std::vector<ControlEntry>& aboutControlTable();

// Opens a new about box owned by owner; its close box destroys it.
PlatformWindow* showAboutBox(PlatformWindow* owner);
