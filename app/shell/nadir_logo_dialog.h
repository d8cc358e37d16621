#pragma once
// "Add the logotype" (menu command 430): lists the strip pictures of the logo
// folder, previews the one selected and lays it over the nadir on "Select Image".

#include <vector>

#include "platform/controls.h"

namespace LogoDialogId {
constexpr int preview = 2001; // the black pane above the list
constexpr int browse = 2002;
constexpr int pictureCaption = 2003;
constexpr int listCaption = 2004;
constexpr int size = 2005;
constexpr int select = 2008;
constexpr int exit = 2009;
constexpr int clear = 2010;
constexpr int list = 2250;
} // namespace LogoDialogId

const std::vector<ControlEntry>& logoDialogControlTable();

// Opens the dialog, modeless, unless it is open already; returns it.
PlatformWindow* openNadirLogoDialog(PlatformWindow* owner);
