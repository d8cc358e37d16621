#pragma once
// Connects the engine's hooks to the windows: the progress caption of the
// main window, the values of every Tools dialog, the repaint of the top-level
// windows, pending messages, the sound player and the busy cursor.

void installGuiHooks();
void removeGuiHooks();
