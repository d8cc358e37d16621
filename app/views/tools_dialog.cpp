/*
 * Describes a tool window as a table of controls and holds the functions that create, fill and
 * connect it. newToolsDialog makes the bare window, buildToolsControls adds the controls with
 * their start values and cursors, and initToolsDialog connects the callbacks that lead to
 * toolsCommand, toolsScroll and the tooltip text. The controls must exist before values and
 * cursors are set, because both are addressed by control id. Building is not limited to the
 * window: it also writes the seam size and the colour levels of the shared desktop stitcher.
 */
#include "app/views/tools_dialog.h"

#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "app/common/desktop_stitcher.h"
#include "common/settings_record.h"
#include "app/views/tools_ids.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "app/views/cursor_set.h"
#include "app/views/tools_commands.h"
#include "app/views/window_set.h"
#include "app/views/tooltips.h"

namespace {

constexpr Colour kBlack = rgb(0, 0, 0);
constexpr Colour kWhite = rgb(255, 255, 255);
constexpr Colour kRed = rgb(255, 0, 0);
constexpr Colour kGreen = rgb(0, 255, 0);
constexpr Colour kBlue = rgb(0, 0, 255);
constexpr Colour kYellow = rgb(255, 255, 0);
constexpr Colour kDialog = rgb(180, 180, 160);
constexpr Colour kValue = rgb(170, 170, 120);
constexpr Colour kSwitch = rgb(170, 150, 120);
constexpr Colour kGroup = rgb(24, 55, 150);
// Used by the step 5 label alone, together with green text, to draw it as the chosen step. The
// other two step labels are blue on kValue, so a different kStartStepSize needs these rows changed
// too.
constexpr Colour kGrey = rgb(128, 128, 128);

// Style sets shared by the table rows. kField is kCaption with a border added, and kPush gives the
// distance, fix and save buttons their raised look, while the arrow buttons are flat.
constexpr unsigned kCaption = csSunken | csCentred;
constexpr unsigned kField = csBordered | csSunken | csCentred;
constexpr unsigned kPush = csPushLike | csClientEdge;
constexpr unsigned kList = csClientEdge | csVScroll;

using K = ControlKind;

// Three decimals are needed because the smallest distance step is 0.005: a change from 0.100 to
// 0.105 has to be visible in the field.
std::string fixed3(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

} // namespace

// A row holds the id, kind, style, text, position, size and, for many controls, a text and a
// background colour. For bitmap buttons the text names the picture, and for lists it holds the
// items separated by bars. The table is built on the first call and lives until the program ends,
// so callers may keep the reference.
const std::vector<ControlEntry>& toolsControlTable()
{
    // Frames and group boxes stand before the rows that lie inside them. Keep that order, since Qt
    // places siblings created later above earlier ones. The items of the lists are tied to
    // listCommand, which reads their text as numbers and expects the Clear Logic values to start
    // at 1 and the fills at 0. kUnnamedControl appears more than once, so it cannot serve to find
    // a particular control.
    static const std::vector<ControlEntry> table = {
        {kUnnamedControl, K::etchedFrame, 0, "", 1, 1, 93, 143},
        {ToolsId::tuningBacking, K::label, csModalFrame, "", 0, 205, 96, 81, kBlack, rgb(40, 140, 150)},
        {ToolsId::tuningGroup, K::groupBox, 0, " Init tuning ", 1, 207, 93, 75, kYellow, kGroup},
        {ToolsId::moveLeft, K::bitmapButton, csFlat, "left", 5, 19, 16, 15},
        {ToolsId::rotateRight, K::bitmapButton, csFlat, "dleft", 5, 34, 16, 15},
        {ToolsId::zoomOut, K::bitmapButton, csFlat, "uleft", 37, 4, 16, 15},
        {ToolsId::moveRight, K::bitmapButton, csFlat, "right", 37, 19, 16, 15},
        {ToolsId::rotateLeft, K::bitmapButton, csFlat, "dright", 37, 34, 16, 15},
        {ToolsId::zoomIn, K::bitmapButton, csFlat, "uright", 5, 4, 16, 15},
        {ToolsId::moveUp, K::bitmapButton, csFlat, "up", 21, 4, 16, 15},
        {ToolsId::moveDown, K::bitmapButton, csFlat, "down", 21, 34, 16, 15},
        {ToolsId::stopMotion, K::bitmapButton, csFlat, "stop", 21, 19, 16, 15},
        {ToolsId::focusViewer, K::bitmapButton, csFlat, "fish_360", 67, 4, 24, 15},
        {ToolsId::focusZentra, K::bitmapButton, csFlat, "fish_rect", 67, 19, 24, 15},
        {ToolsId::fixRotation, K::bitmapButton, csFlat, "fish_cmp", 67, 34, 24, 15},
        {ToolsId::wholePanorama, K::bitmapButton, csFlat, "size", 67, 49, 24, 15},
        {ToolsId::workArea1, K::bitmapButton, csFlat, "fishk1", 5, 49, 16, 15},
        {ToolsId::workArea2, K::bitmapButton, csFlat, "fishk2", 21, 49, 16, 15},
        {ToolsId::workArea3, K::bitmapButton, csFlat, "fishk3", 37, 49, 16, 15},
        {kUnnamedControl, K::staticBitmap, 0, "tool1", 54, 4, 13, 60},
        {ToolsId::status, K::label, csSunken, "Ready", 5, 66, 87, 11, kGreen, kBlack},
        {ToolsId::multiplierCaption, K::label, kCaption, "Multiplier", 5, 80, 40, 11, kBlack, kDialog},
        {ToolsId::step1, K::label, csClickable, "Mul 1x1 ", 5, 91, 40, 11, kBlue, kValue},
        {ToolsId::step3, K::label, csClickable, "Mul 1x3 ", 5, 102, 40, 11, kBlue, kValue},
        {ToolsId::step5, K::label, csClickable, "Mul 1x5 ", 5, 113, 40, 11, kGreen, kGrey},
        {ToolsId::xPosCaption, K::label, kCaption, "xPos", 46, 80, 22, 11, kBlack, kDialog},
        {ToolsId::yPosCaption, K::label, kCaption, "yPos", 46, 91, 22, 11, kBlack, kDialog},
        {ToolsId::rPosCaption, K::label, kCaption, "rPos", 46, 102, 22, 11, kBlack, kDialog},
        {ToolsId::zoomCaption, K::label, kCaption, "zoom", 46, 113, 22, 11, kBlack, kDialog},
        {ToolsId::xPosValue, K::label, kField, "0", 68, 80, 23, 11, kBlue, kValue},
        {ToolsId::yPosValue, K::label, kField, "0", 68, 91, 23, 11, kBlue, kValue},
        {ToolsId::rotationValue, K::label, kField, "0.00", 68, 102, 23, 11, kBlue, kValue},
        {ToolsId::zoomValue, K::label, kField, "1.00", 68, 113, 23, 11, kBlue, kValue},
        {ToolsId::singleMulti, K::label, csClickable, "single", 5, 125, 30, 13, kGreen, kSwitch},
        {ToolsId::seamCaption, K::label, kField, "seam", 35, 125, 28, 13, kBlack, kDialog},
        {ToolsId::seamList, K::dropDownList, kList, ".30|.40|.45|.48", 63, 125, 28, 90, kGreen, kSwitch},
        {ToolsId::stitch, K::label, csClickable, "Stitch", 5, 218, 41, 11, kGreen, kSwitch},
        {ToolsId::morph, K::label, csClickable, "morph OFF", 50, 218, 40, 11, kGreen, kSwitch},
        {ToolsId::verticalCaption, K::label, kCaption, "vert", 6, 229, 18, 11, kBlack, kDialog},
        {ToolsId::horizontalCaption, K::label, kCaption, "horz", 50, 229, 18, 11, kBlack, kDialog},
        {ToolsId::verticalValue, K::label, kField, "", 24, 229, 22, 11, kBlue, kValue},
        {ToolsId::horizontalValue, K::label, kField, "", 68, 229, 22, 11, kBlue, kValue},
        {ToolsId::horizontalAdd, K::bitmapButton, kPush, "tr_l", 49, 241, 20, 18},
        {ToolsId::horizontalSubtract, K::bitmapButton, kPush, "tr_r", 70, 241, 20, 18},
        {ToolsId::verticalAdd, K::bitmapButton, kPush, "tr_u", 5, 241, 20, 18},
        {ToolsId::verticalSubtract, K::bitmapButton, kPush, "tr_d", 26, 241, 20, 18},
        {ToolsId::fixDistances, K::bitmapButton, kPush, "tr_c", 49, 259, 41, 16},
        {ToolsId::saveTuning, K::bitmapButton, kPush, "tr_a", 5, 259, 41, 16},
        {ToolsId::brightnessCaption1, K::label, kCaption, "1", 2, 147, 14, 12, kBlack, kDialog},
        {ToolsId::resetBrightness1, K::bitmapButton, 0, "brit", 78, 147, 16, 12},
        {ToolsId::brightness1, K::trackbar, 0, "", 17, 147, 60, 12, kWhite, kValue},
        {ToolsId::brightnessCaption2, K::label, kCaption, "2", 2, 160, 14, 12, kBlack, kDialog},
        {ToolsId::resetBrightness2, K::bitmapButton, 0, "brit", 78, 160, 16, 12},
        {ToolsId::brightness2, K::trackbar, 0, "", 17, 160, 60, 12, kWhite, kValue},
        {ToolsId::brightnessCaption3, K::label, kCaption, "3", 2, 173, 14, 12, kBlack, kDialog},
        {ToolsId::resetBrightness3, K::bitmapButton, 0, "brit", 78, 173, 16, 12},
        {ToolsId::brightness3, K::trackbar, 0, "", 17, 173, 60, 12, kWhite, kValue},
        {ToolsId::fixBrightness, K::bitmapButton, kPush, "tr_c", 58, 187, 37, 16},
        {ToolsId::normalise, K::label, csClickable, "normalize", 17, 187, 40, 11, kGreen, kSwitch},
        {ToolsId::fixNormalisation, K::label, csClickable, "Fix", 2, 187, 15, 11, kGreen, kSwitch},
        {ToolsId::colourGroup, K::groupBox, 0, " Color adjustment ", 1, 290, 93, 55, kYellow, kGroup},
        {ToolsId::resetRed, K::bitmapButton, 0, "brit", 74, 301, 16, 12},
        {ToolsId::redLevel, K::trackbar, 0, "", 5, 301, 68, 12, kWhite, rgb(230, 180, 180)},
        {ToolsId::resetGreen, K::bitmapButton, 0, "brit", 74, 314, 16, 12},
        {ToolsId::greenLevel, K::trackbar, 0, "", 5, 314, 68, 12, kWhite, rgb(180, 230, 180)},
        {ToolsId::resetBlue, K::bitmapButton, 0, "brit", 74, 327, 16, 12},
        {ToolsId::blueLevel, K::trackbar, 0, "", 5, 327, 68, 12, kWhite, rgb(180, 180, 230)},
        {ToolsId::clearLogicGroup, K::groupBox, 0, "Clear Logic", 1, 348, 93, 45, kYellow, kGroup},
        {ToolsId::clearLogic, K::label, csClickable, "OFF", 24, 360, 18, 13, kGreen, kSwitch},
        {ToolsId::penStandard, K::bitmapButton, 0, "pen_a", 5, 376, 16, 14},
        {ToolsId::penPart1, K::bitmapButton, 0, "pen_1", 22, 376, 16, 14},
        {ToolsId::penPart2, K::bitmapButton, 0, "pen_2", 39, 376, 16, 14},
        {ToolsId::penPart3, K::bitmapButton, 0, "pen_3", 56, 376, 16, 14},
        {ToolsId::penEraser, K::bitmapButton, 0, "pen_e", 73, 376, 16, 14},
        {ToolsId::clearImposition, K::bitmapButton, 0, "pen_c", 5, 360, 16, 14},
        {ToolsId::clearLogicValue, K::dropDownList, kList, "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21|22|23|24|25",
         66, 360, 24, 50, kGreen, kSwitch},
        {ToolsId::clearLogicFill, K::dropDownList, kList, "0|1|2|3|4", 42, 360, 24, 50, kGreen, rgb(130, 170, 130)},
    };
    return table;
}

// Controls that get the first hand cursor. A clickable control added to the table needs its id
// here or in secondHandCursorControls, otherwise buildToolsControls leaves its cursor alone. The
// two lists share no id, so the order in which they are applied does not matter.
const std::vector<int>& handCursorControls()
{
    static const std::vector<int> ids = {
        ToolsId::moveLeft, ToolsId::moveRight, ToolsId::moveUp, ToolsId::moveDown, ToolsId::rotateRight,
        ToolsId::rotateLeft, ToolsId::zoomIn, ToolsId::zoomOut, ToolsId::focusZentra, ToolsId::focusViewer,
        ToolsId::fixRotation, ToolsId::wholePanorama, ToolsId::workArea1, ToolsId::workArea2,
        ToolsId::workArea3, ToolsId::step1, ToolsId::step3, ToolsId::step5, ToolsId::singleMulti,
        ToolsId::seamList, ToolsId::morph, ToolsId::resetBrightness1, ToolsId::resetBrightness2,
        ToolsId::resetBrightness3, ToolsId::brightness1, ToolsId::brightness2, ToolsId::brightness3,
        ToolsId::fixBrightness, ToolsId::normalise, ToolsId::fixNormalisation, ToolsId::resetRed,
        ToolsId::resetGreen, ToolsId::resetBlue, ToolsId::redLevel, ToolsId::greenLevel, ToolsId::blueLevel,
        ToolsId::clearLogic, ToolsId::clearLogicValue, ToolsId::clearLogicFill, ToolsId::penStandard,
        ToolsId::penPart1, ToolsId::penPart2, ToolsId::penPart3, ToolsId::penEraser, ToolsId::stopMotion,
    };
    return ids;
}

// Controls that get the second hand cursor: the stitch, distance and tuning buttons and the one
// that clears the imposition masks. The morph switch lies among the tuning controls in the window
// but belongs to the first list.
const std::vector<int>& secondHandCursorControls()
{
    static const std::vector<int> ids = {
        ToolsId::stitch, ToolsId::horizontalAdd, ToolsId::horizontalSubtract, ToolsId::verticalAdd,
        ToolsId::verticalSubtract, ToolsId::fixDistances, ToolsId::saveTuning, ToolsId::clearImposition,
    };
    return ids;
}

// Makes the window without controls; buildToolsControls and initToolsDialog have to follow before
// it can be used. The close handler is the one callback set here, and since it hides the window
// instead of destroying it, the controls and their values survive a close.
PlatformWindow* newToolsDialog(PlatformWindow* owner)
{
    WindowLayout layout;
    layout.caption = "Tools";
    layout.style = wsCaption | wsToolWindow;
    layout.textColour = kRed;
    layout.backColour = kDialog;
    auto* dialog = new PlatformWindow(owner, layout);
    // A close box the window manager adds anyway hides the dialog until its
    // window is activated again.
    dialog->onClose = [dialog] { dialog->hide(); };
    return dialog;
}

// Needs the project's distances and the stored seam index to be loaded beforehand, because the
// fields and the seam list take their start values from them.
void buildToolsControls(PlatformWindow* dialog)
{
    // Has to come first, as the lines below address the controls by id.
    buildControls(dialog, toolsControlTable());
    setControlText(dialog, ToolsId::verticalValue, fixed3(desktopStitcher().project.verticalDistance));
    setControlText(dialog, ToolsId::horizontalValue, fixed3(desktopStitcher().project.horizontalDistance));

    // A stored index outside the list selects nothing and keeps the seam size.
    selectItem(dialog, ToolsId::seamList, desktopStitcher().settings.seamIndex);
    // Asks the list what it really selected instead of trusting the stored index; a negative
    // answer means no selection. Index 2 selects ".45", and its text then sets the seam size to
    // 0.45, so list and project agree from the start.
    if (selectedItem(dialog, ToolsId::seamList) >= 0)
        desktopStitcher().project.seamSize = static_cast<float>(std::strtod(controlText(dialog, ToolsId::seamList).c_str(), nullptr));
    // Position 14 is the item "15", because the list starts at 1, while position 0 of the fill
    // list is the item "0". These calls select the items shown; the project's two Clear Logic
    // values are not assigned here.
    selectItem(dialog, ToolsId::clearLogicValue, 14);
    selectItem(dialog, ToolsId::clearLogicFill, 0);
    // The same middle level that the colour reset buttons restore. The levels belong to the
    // project and not to the dialog, so building another dialog sets them back for the dialogs
    // already open.
    desktopStitcher().project.colourLevels = {127, 127, 127};

    // An id without a control in this dialog is skipped, so the lists may name more controls than
    // the window holds.
    for (int id : handCursorControls())
        if (QWidget* control = dialog->control(id))
            control->setCursor(cursorSet.point);
    // The same loop for the second cursor, with the same tolerance for a missing control.
    for (int id : secondHandCursorControls())
        if (QWidget* control = dialog->control(id))
            control->setCursor(cursorSet.point2);
}

void setToolsStatus(PlatformWindow* dialog, const std::string& text)
{
    // Changes the status field of the given dialog alone; a caller that wants the text in several
    // dialogs has to call this for each one.
    setControlText(dialog, ToolsId::status, text);
}

void initToolsDialog(PlatformWindow* dialog)
{
    // Sliders and commands wait for the views and for the engine to be idle (toolsCommand).
    dialog->onCommand = [dialog](int id, int code) {
        // The dialog's index is looked up when a command arrives, not when the callback is
        // connected, so the window may get its place in the window set after this function has
        // run. The empty text and -1 stand for a control that is not a list.
        ToolsCommand command{toolsDialogIndex(dialog), id, code, std::string(), -1};
        // The text and position are read here because toolsCommand gets no pointer to the dialog.
        // These ids must match the list cases in toolsCommand: a list missing here would arrive
        // with empty text, which listCommand reads as the number 0, and with index -1.
        if (id == ToolsId::seamList || id == ToolsId::clearLogicValue || id == ToolsId::clearLogicFill) {
            command.itemText = controlText(dialog, id);
            command.itemIndex = selectedItem(dialog, id);
        }
        toolsCommand(desktopStitcher(), command);
    };
    // No dialog is captured, because the levels behind the sliders are shared and toolsScroll
    // finds the right one from the id.
    dialog->onScroll = [](int id, int code, int position) { toolsScroll(desktopStitcher(), id, code, position); };
    dialog->onNotify = [dialog](TooltipRequest& request) {
        // While the engine works the request is left as it came, so no tooltip text is looked up.
        if (desktopStitcher().project.busyFlag)
            return;
        toolsTooltipText(request, dialog);
    };
    // Follows the assignment of onNotify, so a handler is in place before the tooltips can ask for
    // their text.
    createToolsTooltips(dialog);
    dialog->update();
}
