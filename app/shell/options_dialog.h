#pragma once
// The options dialog (menu command 594): edits the live settings record. "Ok"
// applies the edits, "Save" applies them and writes the settings file,
// "Default" puts the built-in defaults back, "Cansel" closes without applying.

#include <vector>

#include "platform/controls.h"

const std::vector<ControlEntry>& optionsControlTable();

// Plays the cue, builds and fills the dialog and runs it modally.
void openOptionsDialog(PlatformWindow* owner);
// The dialog built and filled, shown but not waited for (the caller owns it).
PlatformWindow* buildOptionsDialog(PlatformWindow* owner);

void fillOptionsControls(PlatformWindow* dialog);
void readOptionsControls(PlatformWindow* dialog);
