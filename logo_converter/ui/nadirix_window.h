#pragma once
// Nadirix's one dialog: the preview of the chosen logo, the folder's ".jpg"
// files, Browse, About, Convert with the save dialog, the status line and Exit.

#include <vector>

#include "platform/controls.h"

const std::vector<ControlEntry>& nadirixControlTable();

// Start-up: lists the current directory, reads its first logo and shows the dialog.
PlatformWindow* createNadirixDialog();
// Whether the dialog is still open (Exit and the close box end it).
bool nadirixDialogOpen();

// The program: the dialog, until it ends.
int runNadirix();
