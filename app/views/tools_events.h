#pragma once
// What the three Tools dialogs show of the engine's values: the engine
// reports a value (a rotation, the distances, the levels, a pending stitch),
// and these put it, formatted, into the same control of every dialog that
// exists.

#include <string>

struct UiHooks;

// The same control of every Tools dialog.
void setToolsText(int id, const std::string& text);
void moveToolsSlider(int id, int position);
void selectToolsItem(int id, int index);
// A control of one Tools dialog, by its index 1 to 3 (kMainTools to kViewerTools).
void setToolsTextIn(int dialog, int id, const std::string& text);
// The step multiplier labels: the chosen one (1, 3 or 5) stands out.
void showChosenStep(int multiplier);

// Connects the engine's value events to the Tools dialogs.
void installToolsEvents(UiHooks& hooks);
