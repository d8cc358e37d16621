/*
 * Lays out a Tools dialog from one table of controls and connects its events to the command
 * functions. newToolsDialog makes the bare window, buildToolsControls fills it and sets the
 * starting values, and initToolsDialog attaches the callbacks for commands, sliders and tooltips.
 * The numeric control id ties the steps together: the table, the cursor lists, the commands and
 * the tooltips must agree on it. The dialogs share the project state, so building one also writes
 * values that the others work with.
 */
#include "views/ui/tools_dialog.h"

#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "common/settings_record.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "shell/ui/cursor_set.h"
#include "views/tools_commands.h"
#include "views/ui/window_set.h"
#include "views/ui/tooltips.h"

namespace {

constexpr Colour kBlack = rgb(0, 0, 0);
constexpr Colour kWhite = rgb(255, 255, 255);
// The names kRed, kGreen and kBlue also exist in tools_id as control ids. Those are reached with
// the tools_id prefix; a using directive for that namespace would make the colours ambiguous in
// the table below.
constexpr Colour kRed = rgb(255, 0, 0);
constexpr Colour kGreen = rgb(0, 255, 0);
constexpr Colour kBlue = rgb(0, 0, 255);
constexpr Colour kYellow = rgb(255, 255, 0);
constexpr Colour kDialog = rgb(180, 180, 160);
constexpr Colour kValue = rgb(170, 170, 120);
constexpr Colour kSwitch = rgb(170, 150, 120);
constexpr Colour kGroup = rgb(24, 55, 150);
constexpr Colour kGrey = rgb(128, 128, 128);

// The styles are bit flags joined with a bitwise or. Fixed captions such as "xPos" use this one,
// while kField adds a border for the value boxes beside them.
constexpr unsigned kCaption = csSunken | csCentred;
constexpr unsigned kField = csBordered | csSunken | csCentred;
constexpr unsigned kPush = csPushLike | csClientEdge;
constexpr unsigned kList = csClientEdge | csVScroll;

using K = ControlKind;

// Formats with three decimals, rounded: 1.23456 becomes "1.235". snprintf never writes past the 32
// characters of the buffer and always ends the text, so a very large value is cut short rather
// than overrunning it.
std::string fixed3(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

} // namespace

// A row holds id, kind, style, text or bitmap name, then left, top, width and height, with text
// and background colours where they differ from the defaults. Neighbours are placed by hand:
// button 415 starts at 5 and is 16 wide, so 413 and 417 start at 21. Changing a width means moving
// the rest of its row. Rows with id -1 are decoration that no code addresses, and list items are
// separated by a vertical bar.
const std::vector<ControlEntry>& toolsControlTable()
{
    static const std::vector<ControlEntry> table = {
        {-1, K::etchedFrame, 0, "", 1, 1, 93, 143},
        {2256, K::label, csModalFrame, "", 0, 205, 96, 81, kBlack, rgb(40, 140, 150)},
        {8700, K::groupBox, 0, " Init tuning ", 1, 207, 93, 75, kYellow, kGroup},
        {415, K::bitmapButton, csFlat, "left", 5, 19, 16, 15},
        {3013, K::bitmapButton, csFlat, "dleft", 5, 34, 16, 15},
        {411, K::bitmapButton, csFlat, "uleft", 37, 4, 16, 15},
        {416, K::bitmapButton, csFlat, "right", 37, 19, 16, 15},
        {3014, K::bitmapButton, csFlat, "dright", 37, 34, 16, 15},
        {412, K::bitmapButton, csFlat, "uright", 5, 4, 16, 15},
        {413, K::bitmapButton, csFlat, "up", 21, 4, 16, 15},
        {414, K::bitmapButton, csFlat, "down", 21, 34, 16, 15},
        {417, K::bitmapButton, csFlat, "stop", 21, 19, 16, 15},
        {3016, K::bitmapButton, csFlat, "fish_360", 67, 4, 24, 15},
        {3015, K::bitmapButton, csFlat, "fish_rect", 67, 19, 24, 15},
        {432, K::bitmapButton, csFlat, "fish_cmp", 67, 34, 24, 15},
        {602, K::bitmapButton, csFlat, "size", 67, 49, 24, 15},
        {424, K::bitmapButton, csFlat, "fishk1", 5, 49, 16, 15},
        {425, K::bitmapButton, csFlat, "fishk2", 21, 49, 16, 15},
        {427, K::bitmapButton, csFlat, "fishk3", 37, 49, 16, 15},
        {-1, K::staticBitmap, 0, "tool1", 54, 4, 13, 60},
        {kStatusLabel, K::label, csSunken, "Ready", 5, 66, 87, 11, kGreen, kBlack},
        {8800, K::label, kCaption, "Multiplier", 5, 80, 40, 11, kBlack, kDialog},
        {551, K::label, csClickable, "Mul 1x1 ", 5, 91, 40, 11, kBlue, kValue},
        {552, K::label, csClickable, "Mul 1x3 ", 5, 102, 40, 11, kBlue, kValue},
        {553, K::label, csClickable, "Mul 1x5 ", 5, 113, 40, 11, kGreen, kGrey},
        {8801, K::label, kCaption, "xPos", 46, 80, 22, 11, kBlack, kDialog},
        {8802, K::label, kCaption, "yPos", 46, 91, 22, 11, kBlack, kDialog},
        {8803, K::label, kCaption, "rPos", 46, 102, 22, 11, kBlack, kDialog},
        {8804, K::label, kCaption, "zoom", 46, 113, 22, 11, kBlack, kDialog},
        {4001, K::label, kField, "0", 68, 80, 23, 11, kBlue, kValue},
        {4002, K::label, kField, "0", 68, 91, 23, 11, kBlue, kValue},
        {4003, K::label, kField, "0.00", 68, 102, 23, 11, kBlue, kValue},
        {4006, K::label, kField, "1.00", 68, 113, 23, 11, kBlue, kValue},
        {596, K::label, csClickable, "single", 5, 125, 30, 13, kGreen, kSwitch},
        {605, K::label, kField, "seam", 35, 125, 28, 13, kBlack, kDialog},
        {604, K::dropDownList, kList, ".30|.40|.45|.48", 63, 125, 28, 90, kGreen, kSwitch},
        {4007, K::label, csClickable, "Stitch", 5, 218, 41, 11, kGreen, kSwitch},
        {603, K::label, csClickable, "morph OFF", 50, 218, 40, 11, kGreen, kSwitch},
        {8805, K::label, kCaption, "vert", 6, 229, 18, 11, kBlack, kDialog},
        {8806, K::label, kCaption, "horz", 50, 229, 18, 11, kBlack, kDialog},
        {4004, K::label, kField, "", 24, 229, 22, 11, kBlue, kValue},
        {4005, K::label, kField, "", 68, 229, 22, 11, kBlue, kValue},
        {578, K::bitmapButton, kPush, "tr_l", 49, 241, 20, 18},
        {579, K::bitmapButton, kPush, "tr_r", 70, 241, 20, 18},
        {581, K::bitmapButton, kPush, "tr_u", 5, 241, 20, 18},
        {580, K::bitmapButton, kPush, "tr_d", 26, 241, 20, 18},
        {582, K::bitmapButton, kPush, "tr_c", 49, 259, 41, 16},
        {464, K::bitmapButton, kPush, "tr_a", 5, 259, 41, 16},
        {5081, K::label, kCaption, "1", 2, 147, 14, 12, kBlack, kDialog},
        {5181, K::bitmapButton, 0, "brit", 78, 147, 16, 12},
        {599, K::trackbar, 0, "", 17, 147, 60, 12, kWhite, kValue},
        {5082, K::label, kCaption, "2", 2, 160, 14, 12, kBlack, kDialog},
        {5182, K::bitmapButton, 0, "brit", 78, 160, 16, 12},
        {600, K::trackbar, 0, "", 17, 160, 60, 12, kWhite, kValue},
        {5083, K::label, kCaption, "3", 2, 173, 14, 12, kBlack, kDialog},
        {5183, K::bitmapButton, 0, "brit", 78, 173, 16, 12},
        {601, K::trackbar, 0, "", 17, 173, 60, 12, kWhite, kValue},
        {598, K::bitmapButton, kPush, "tr_c", 58, 187, 37, 16},
        {5089, K::label, csClickable, "normalize", 17, 187, 40, 11, kGreen, kSwitch},
        {428, K::label, csClickable, "Fix", 2, 187, 15, 11, kGreen, kSwitch},
        {8701, K::groupBox, 0, " Color adjustment ", 1, 290, 93, 55, kYellow, kGroup},
        {3231, K::bitmapButton, 0, "brit", 74, 301, 16, 12},
        {490, K::trackbar, 0, "", 5, 301, 68, 12, kWhite, rgb(230, 180, 180)},
        {3232, K::bitmapButton, 0, "brit", 74, 314, 16, 12},
        {491, K::trackbar, 0, "", 5, 314, 68, 12, kWhite, rgb(180, 230, 180)},
        {3233, K::bitmapButton, 0, "brit", 74, 327, 16, 12},
        {492, K::trackbar, 0, "", 5, 327, 68, 12, kWhite, rgb(180, 180, 230)},
        {4009, K::groupBox, 0, "Clear Logic", 1, 348, 93, 45, kYellow, kGroup},
        {4008, K::label, csClickable, "OFF", 24, 360, 18, 13, kGreen, kSwitch},
        {3030, K::bitmapButton, 0, "pen_a", 5, 376, 16, 14},
        {3022, K::bitmapButton, 0, "pen_1", 22, 376, 16, 14},
        {3023, K::bitmapButton, 0, "pen_2", 39, 376, 16, 14},
        {3024, K::bitmapButton, 0, "pen_3", 56, 376, 16, 14},
        {3025, K::bitmapButton, 0, "pen_e", 73, 376, 16, 14},
        {3027, K::bitmapButton, 0, "pen_c", 5, 360, 16, 14},
        {4010, K::dropDownList, kList, "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21|22|23|24|25",
         66, 360, 24, 50, kGreen, kSwitch},
        {4011, K::dropDownList, kList, "0|1|2|3|4", 42, 360, 24, 50, kGreen, rgb(130, 170, 130)},
    };
    return table;
}

// Controls that get the cursor cursorSet.point. Ids in neither this list nor the next, such as the
// value fields 4001 to 4006, keep the cursor they already have.
const std::vector<int>& handCursorControls()
{
    static const std::vector<int> ids = {
        415, 416, 413, 414, 3013, 3014, 412, 411, 3015, 3016, 432, 602, 424, 425, 427, 551,
        552, 553, 596, 604, 603, 5181, 5182, 5183, 599, 600, 601, 598, 5089, 428, 3231, 3232,
        3233, 490, 491, 492, 4008, 4010, 4011, 3030, 3022, 3023, 3024, 3025, 417,
    };
    return ids;
}

// The stitching, distance tuning and mask clearing controls, which get cursorSet.point2. The list
// shares no id with the one above; if it did, this one would win because it is applied last.
const std::vector<int>& secondHandCursorControls()
{
    static const std::vector<int> ids = {4007, 578, 579, 581, 580, 582, 464, 3027};
    return ids;
}

// The new window has no controls and no callbacks yet; buildToolsControls and initToolsDialog add
// them. The owner is passed straight on to the window.
PlatformWindow* newToolsDialog(PlatformWindow* owner)
{
    WindowLayout layout;
    layout.caption = "Tools";
    layout.style = wsCaption | wsToolWindow;
    layout.textColour = kRed;
    layout.backColour = kDialog;
    return new PlatformWindow(owner, layout);
}

void buildToolsControls(PlatformWindow* dialog)
{
    // The controls must exist before anything below, which finds them by id to set texts,
    // selections and cursors.
    buildControls(dialog, toolsControlTable());
    // The table leaves both distance fields blank, and they are filled from the project here: 4004
    // is the vertical distance and 4005 the horizontal one.
    setControlText(dialog, 4004, fixed3(project.verticalDistance));
    setControlText(dialog, 4005, fixed3(project.horizontalDistance));

    // A stored index outside the list selects nothing and keeps the seam size.
    selectItem(dialog, 604, settings.seamIndex);
    // The selection is read back instead of checking the stored index, so the list itself decides
    // what is valid. With index 2 the item is ".45" and the seam size becomes 0.45.
    if (selectedItem(dialog, 604) >= 0)
        project.seamSize = static_cast<float>(std::strtod(controlText(dialog, 604).c_str(), nullptr));
    // Selections count from 0 while this list starts at "1", so index 14 selects "15". In the next
    // list, which starts at "0", index 0 selects "0".
    selectItem(dialog, 4010, 14);
    selectItem(dialog, 4011, 0);
    // This belongs to the shared project, not to the dialog, so building any Tools dialog puts all
    // three levels back to 127.
    project.colourLevels = {127, 127, 127};

    // An id for which the dialog has no control gives null and is skipped, here and in the second
    // loop.
    for (int id : handCursorControls())
        if (QWidget* control = dialog->control(id))
            control->setCursor(cursorSet.point);
    for (int id : secondHandCursorControls())
        if (QWidget* control = dialog->control(id))
            control->setCursor(cursorSet.point2);
}

// Replaces the "Ready" text that the table gives the status label; the green on black colours are
// not touched.
void setToolsStatus(PlatformWindow* dialog, const std::string& text)
{
    setControlText(dialog, kStatusLabel, text);
}

void initToolsDialog(PlatformWindow* dialog)
{
    // Sliders and commands wait for the views and for the engine to be idle (toolsCommand).
    dialog->onCommand = [dialog](int id, int code) {
        // The dialog index is looked up at each command, not when the callback is set. The values
        // follow the member order of ToolsCommand, and controls other than the three lists send an
        // empty text and index -1.
        ToolsCommand command{toolsDialogIndex(dialog), id, code, std::string(), -1};
        // Text and position are read at the moment of the event, so the command gets the current
        // selection. A further list whose command needs its item must be added to this condition.
        if (id == tools_id::kSeamList || id == tools_id::kClearLogicValue || id == tools_id::kClearLogicFill) {
            command.itemText = controlText(dialog, id);
            command.itemIndex = selectedItem(dialog, id);
        }
        toolsCommand(command);
    };
    // No dialog index is passed, because a slider changes a shared value whichever dialog it is
    // moved in.
    dialog->onScroll = [](int id, int code, int position) { toolsScroll(id, code, position); };
    dialog->onNotify = [dialog](TooltipRequest& request) {
        // While the engine is busy the request is left untouched, so no tooltip text is supplied.
        if (project.busyFlag == 1)
            return;
        toolsTooltipText(request, dialog);
    };
    createToolsTooltips(dialog);
    dialog->update();
}
