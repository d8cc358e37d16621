#pragma once
// What the controls of the three Tools dialogs do: which value each changes,
// by how much, which engine step it runs and which views it refreshes. Most
// act on shared values from any dialog; the arrow, zoom and stop buttons act
// on the view of the dialog's own window (Zentra view for dialog 2, [360]
// viewer for dialog 3, nothing for dialog 1).

#include <cstdint>
#include <functional>
#include <string>

struct Stitcher;

// Which window a Tools dialog belongs to (its index in the window set).
constexpr int kMainTools = 1, kZentraTools = 2, kViewerTools = 3;

// Multiplier of every step: 1, 3 or 5.
constexpr int32_t kStartStepSize = 5;
extern int32_t stepSize;

// A command of a Tools dialog. Lists report the text and position of their
// selected item.
struct ToolsCommand {
    int dialog = 0; // 1 to 3
    int id = 0;
    int code = 0; // notification code
    std::string itemText;
    int itemIndex = -1;
};

// What a general set (any number of shots, a pose per shot) does with the
// Tools commands and sliders while one is open: true when its handler took
// the command, which then does not reach the three-part steps (they would lay
// parts that such a set does not have).
struct GeneralSetTools {
    std::function<bool(const ToolsCommand&)> command;
    std::function<bool(int id, int code, int position)> scroll;
    // Shows the chosen shot's pose where a three-part set shows its part's values.
    std::function<void()> showValues;
};
extern GeneralSetTools generalSetTools;

// Both do nothing while the engine is busy or before the views exist.
void toolsCommand(Stitcher& stitcher, const ToolsCommand& command);
// A slider of any dialog: scroll code and thumb position as the platform reports them.
void toolsScroll(Stitcher& stitcher, int id, int code, int position);

// Fields 4001 to 4003 of a dialog from the work area's part: its offsets and rotation.
void showPartValues(Stitcher& stitcher, int dialog);
