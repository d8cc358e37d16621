/*
 * Turns a control id and notification code from a tools dialog into a change of the project's
 * values, then runs an engine step and the hooks that show the result. toolsCommand and
 * toolsScroll drop input while the engine is busy or the views do not exist, then offer it to a
 * general set's handler, and go on to the three-part steps if that handler is absent or declines.
 * The steps share stepSize and the project's work area and stageCode. A step that opens a
 * correction stage sets stageCode and calls stageSwitch before it changes its value, so the switch
 * still runs on the old value.
 */
#include "app/views/tools_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/control_codes.h"
#include "common/rounding.h"
#include "common/settings_record.h"
#include "app/views/tools_events.h"
#include "app/views/tools_ids.h"
#include "app/views/viewer_window.h"
#include "engine/assembly.h"
#include "engine/brightness.h"
#include "engine/compile_driver.h"
#include "engine/engine_codes.h"
#include "engine/nadir_logo.h"
#include "engine/panorama_project.h"
#include "engine/stitcher.h"
#include "engine/part_offsets.h"
#include "engine/seams.h"
#include "engine/ui_hooks.h"
#include "engine/settings_save.h"
#include "views/view_hooks.h"
#include "views/zentra_view.h"

// Shared by the dialogs' step buttons and the sliders' page steps. The start value has to agree
// with the step label that the control table draws as chosen, which is the one for 5.
int32_t stepSize = kStartStepSize;
// Stays empty until a general set fills it in. Each use tests project.generalSet and the single
// function, so a handler may be left out and its input then reaches the three-part code.
GeneralSetTools generalSetTools;

namespace {

// The pattern must take exactly one double. snprintf cuts a result longer than 31 characters
// instead of writing past the buffer.
std::string format(const char* pattern, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

void hourglass() { callHook(viewHooks.showHourglass); }
void click(const Stitcher& stitcher) { playCue(stitcher, "sound11", "mouse"); }

// A step that keeps the value a 32-bit float and adds in double precision.
void addTo(float& value, double step) { value = static_cast<float>(value + step); }

// 3013, 3014: rotate the work area's part by a tenth of the step.
void rotateWorkArea(Stitcher& stitcher, double degrees)
{
    PanoramaProject& project = stitcher.project;
    hourglass();
    const int area = project.workArea;
    // An area outside the three parts has no rotation to change, and the part number is used as an
    // index below, so this return must come before the stage is touched.
    if (area < kWorkAreaPart1 || area > kWorkAreaPart3)
        return;
    // The pending correction is fixed before the angle grows: fixing resets
    // every rotation, which would swallow this step.
    project.stageCode = kStageRotatePart1 + workAreaPart(project);
    stageSwitch(stitcher);
    // At step size 5 the rotate-right button arrives here as 0.1 * 5 = 0.5 and rotate-left as
    // -0.5.
    addTo(project.partRotation[static_cast<size_t>(workAreaPart(project))], degrees);
    rotationPreview(stitcher, project.workArea, project.multiMode);
}

// 413 to 416 of the Zentra view's dialog: move the work area's part.
void movePart(Stitcher& stitcher, int dx, int dy)
{
    PanoramaProject& project = stitcher.project;
    hourglass();
    const bool multi = project.multiMode;
    // In multi mode parts 2 and 3 share horizontal moves but not vertical ones. With part 2 chosen
    // and step size 5, a move to the right adds 5 to both part2X and part3X, while a move up adds
    // 5 to part2Y alone.
    if (project.workArea == kWorkAreaPart2) {
        project.part2X += dx;
        project.part2Y += dy;
        if (multi)
            project.part3X += dx;
    } else if (project.workArea == kWorkAreaPart3) {
        project.part3X += dx;
        project.part3Y += dy;
        if (multi)
            project.part2X += dx;
    } else {
        // Part 1 has no offsets of its own, so nothing has changed and the assembly is skipped.
        return;
    }
    assemblePanorama(stitcher);
}

// 411 to 416: the Zentra view zooms or moves a part at once, the viewer starts a repeating command.
template <typename Action>
void viewCommand(const ToolsCommand& command, const Action& zentraAction)
{
    // The action, if it runs, is finished before this function returns, so callers may pass
    // lambdas that capture their locals by reference.
    if (command.dialog == kViewerTools)
        viewerToolsButton(command.id);
    else if (command.dialog == kZentraTools)
        zentraAction();
}

// Zooming out raises the factor and zooming in lowers it, by 0.5 a press at step size 5. The erase
// flag is 1 for zooming out and 0 for zooming in, and goes to the scroll hook unchanged.
void zoomZentraBy(double change, int erase)
{
    addTo(zentraView.zoomFactor, change);
    callHook(viewHooks.updateZentraScroll, erase);
}

void chooseWorkArea(Stitcher& stitcher, int area)
{
    PanoramaProject& project = stitcher.project;
    playCue(stitcher, "sound17", "put");
    // Stored before the assembly and the hooks, so that whatever they read from the project is the
    // newly chosen part.
    project.workArea = area;
    assemblePanorama(stitcher);
    callHook(viewHooks.showWorkArea);
    callHook(viewHooks.focusZentraView);
    // The index is the distance from the first area constant, so area must be one of the three
    // part areas and the constants must be consecutive. Part 2 gives 1 and the caption "Zentra
    // area #2".
    static const char* const kNumbers[] = {" #1", " #2", " #3"};
    callHook(viewHooks.setZentraCaption, std::string("Zentra ") + "area" + kNumbers[area - kWorkAreaPart1]);
}

void chooseStepSize(Stitcher& stitcher, int dialog, int chosenId)
{
    click(stitcher);
    // An id that is neither step1 nor step3 counts as 5; toolsCommand calls this for the three
    // step labels alone. The new size applies from the next press and changes no part by itself.
    stepSize = chosenId == ToolsId::step1 ? 1 : chosenId == ToolsId::step3 ? 3 : 5;
    showChosenStep(stepSize);
    callHook(viewHooks.repaintToolsDialog, dialog);
}

void startStitchCorrection(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    hourglass();
    // stageSwitch receives just the stitcher, so the wanted stage has to be in the project before
    // the call.
    project.stageCode = kStageStitch;
    stageSwitch(stitcher);
}

// 578 to 581: a distance step, then the re-stitch.
void changeDistance(Stitcher& stitcher, float& distance, double step)
{
    // The stage opens on the old distance, then the step is added, and restitch runs with the new
    // one. At step size 3 a button changes the distance by 0.005 * 3 = 0.015.
    startStitchCorrection(stitcher);
    addTo(distance, step);
    restitch(stitcher);
}

void toggleClearLogic(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    // Flipped first, because the cue and the label below describe the new state. Unlike
    // toggleMorph, this does not reassemble the panorama.
    project.clearLogicOn = !project.clearLogicOn;
    playCue(stitcher, project.clearLogicOn ? "sound16" : "sound11", project.clearLogicOn ? "manual" : "mouse");
    hourglass();
    setToolsText(ToolsId::clearLogic, project.clearLogicOn ? "ON" : "OFF");
    callHook(viewHooks.repaintToolsDialog, kZentraTools);
}

// The seam list and the two Clear Logic lists act on the accepted choice only.
void listCommand(Stitcher& stitcher, const ToolsCommand& command)
{
    PanoramaProject& project = stitcher.project;
    if (command.code != kSelectionAccepted)
        return;
    // The number comes from the item's text, not from its position: ".45" gives 0.45. Text that
    // does not start with a number gives 0.
    const double value = std::strtod(command.itemText.c_str(), nullptr);
    if (command.id == ToolsId::seamList) {
        click(stitcher);
        hourglass();
        project.seamSize = static_cast<float>(value);
        // The position is kept beside the size because buildToolsControls restores the list's
        // selection from this index.
        stitcher.settings.seamIndex = command.itemIndex;
        selectToolsItem(ToolsId::seamList, command.itemIndex);
        assemblePanorama(stitcher);
    } else if (command.id == ToolsId::clearLogicValue) {
        hourglass();
        project.clearLogicValue = roundHalfEven(value);
        // This list starts at 1, so value 15 sits at position 14. The fill list below starts at 0,
        // where value and position are equal.
        selectToolsItem(ToolsId::clearLogicValue, project.clearLogicValue - 1);
    } else {
        hourglass();
        project.clearLogicFill = roundHalfEven(value);
        selectToolsItem(ToolsId::clearLogicFill, project.clearLogicFill);
    }
}

void toggleMultiMode(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    click(stitcher);
    // Affects later moves and rotations; offsets already set stay as they are, so no assembly is
    // needed here.
    project.multiMode = !project.multiMode;
    setToolsText(ToolsId::singleMulti, project.multiMode ? "multi" : "single");
}

void toggleMorph(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    click(stitcher);
    // Must change before assemblePanorama at the end, so that the panorama is laid with the new
    // setting.
    project.morphOn = !project.morphOn;
    setToolsText(ToolsId::morph, project.morphOn ? "morph ON" : "morph OFF");
    callHook(viewHooks.repaintToolsDialog, kZentraTools);
    assemblePanorama(stitcher);
}

void resetColourLevel(Stitcher& stitcher, int channel)
{
    PanoramaProject& project = stitcher.project;
    // The channel runs from 0 to 2 for red, green and blue. The level array, the slider ids and
    // the reset ids must keep that same order, and 127 is also the start level set by
    // buildToolsControls.
    project.colourLevels[static_cast<size_t>(channel)] = 127;
    moveToolsSlider(ToolsId::redLevel + channel, 127);
    assemblePanorama(stitcher);
}

// 464: the tuning becomes the stored start values and is written to the settings file.
void saveTuning(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    playCue(stitcher, "sound6", "ok");
    // Offsets and distances are copied into the settings first and the file is written last; a
    // value copied after saveSettingsFile would miss the file.
    storePartOffsetsInSettings(stitcher);
    stitcher.settings.storedHorizontalDistance = project.horizontalDistance;
    stitcher.settings.storedVerticalDistance = project.verticalDistance;
    callHook(viewHooks.syncModeMenus);
    saveSettingsFile(stitcher, SettingsWriteMode::overwrite);
}

void fixBrightnessLevels(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    playCue(stitcher, "sound6", "ok");
    hourglass();
    // Must run before the levels return to 127, since the reset discards the very levels being
    // fixed. The report follows the reset and so comes after the sliders' values are back at the
    // middle.
    fixBrightness(stitcher);
    project.partBrightness = {127, 127, 127};
    reportBrightnessLevels(stitcher);
}

void clearImpositionMasks(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    // Zeroes the pixels in place, so the mask keeps its size. Blending the seams again and
    // refreshing the views is enough to show it; the parts are not laid anew.
    std::fill(project.impositionMask.pixels.begin(), project.impositionMask.pixels.end(), 0u);
    blendSeams(stitcher);
    refreshViews(stitcher);
}

// The common gate of toolsCommand and toolsScroll. It also holds back general set handlers,
// because both callers test it before offering them the input.
bool toolsIdle(Stitcher& stitcher)
{
    return !stitcher.project.busyFlag && stitcher.uiHooks.viewsCreated;
}

} // namespace

void showPartValues(Stitcher& stitcher, int dialog)
{
    PanoramaProject& project = stitcher.project;
    // A general set without a showValues function falls through to the three-part values.
    if (project.generalSet && generalSetTools.showValues) {
        generalSetTools.showValues();
        return;
    }
    const int area = project.workArea;
    // With no part chosen the fields keep their former text.
    if (area < kWorkAreaPart1 || area > kWorkAreaPart3)
        return;
    const std::string rotation = format("%.2f", project.partRotation[static_cast<size_t>(workAreaPart(project))]);
    // These zeros are what part 1 shows, as it has no offsets; its rotation is still shown.
    std::string x = "0", y = "0";
    if (area == kWorkAreaPart2) {
        x = std::to_string(project.part2X);
        y = std::to_string(project.part2Y);
    } else if (area == kWorkAreaPart3) {
        x = std::to_string(project.part3X);
        y = std::to_string(project.part3Y);
    }
    setToolsTextIn(dialog, ToolsId::xPosValue, x);
    setToolsTextIn(dialog, ToolsId::yPosValue, y);
    setToolsTextIn(dialog, ToolsId::rotationValue, rotation);
}

void toolsScroll(Stitcher& stitcher, int id, int code, int position)
{
    PanoramaProject& project = stitcher.project;
    if (!toolsIdle(stitcher))
        return;
    if (project.generalSet && generalSetTools.scroll && generalSetTools.scroll(id, code, position))
        return;
    // Both tests and the array indexes below need the three ids of each kind to be consecutive.
    const bool brightness = id >= ToolsId::brightness1 && id <= ToolsId::brightness3;
    const bool colour = id >= ToolsId::redLevel && id <= ToolsId::blueLevel;
    if (!brightness && !colour)
        return;
    // Colour sliders open the same stage as brightness sliders. This happens before the level
    // changes, even for a thumb message that just stores a position.
    project.stageCode = kStageBrightness;
    stageSwitch(stitcher);

    int32_t& level = brightness ? project.partBrightness[static_cast<size_t>(id - ToolsId::brightness1)]
                                : project.colourLevels[static_cast<size_t>(id - ToolsId::redLevel)];
    // Colour levels move three times as far: at step size 5 a page down takes a brightness level
    // from 127 to 132 and a colour level from 127 to 142.
    const int32_t step = brightness ? stepSize : 3 * stepSize;
    switch (code) {
    case kPageUp: level -= step; break;
    case kPageDown: level += step; break;
    // Dragging stores the position and returns, so the panorama is not worked out again for each
    // thumb message.
    case kThumbTrack: level = position; return;
    case kEndTrack: return;
    // Other codes leave the level alone but still run the step below, which applies the level last
    // stored by dragging.
    default: break;
    }
    hourglass();
    // applyPartBrightness counts parts from 1, while the level array counts from 0.
    if (brightness)
        applyPartBrightness(stitcher, id - ToolsId::brightness1 + 1);
    else
        assemblePanorama(stitcher);
}

void toolsCommand(Stitcher& stitcher, const ToolsCommand& command)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    PanoramaProject& project = stitcher.project;
    if (!toolsIdle(stitcher))
        return;
    // Asked before the switch, so a handler can take over any id, including the view and pen
    // buttons.
    if (project.generalSet && generalSetTools.command && generalSetTools.command(command))
        return;
    const int dialog = command.dialog;
    const double step = stepSize;
    switch (command.id) {
    case ToolsId::focusZentra:
        showPartValues(stitcher, dialog);
        callHook(viewHooks.showZentraView);
        break;
    case ToolsId::focusViewer: callHook(viewHooks.showViewer); break;
    case ToolsId::rotateRight: rotateWorkArea(stitcher, 0.1 * step); break;
    case ToolsId::rotateLeft: rotateWorkArea(stitcher, -0.1 * step); break;
    case ToolsId::zoomOut: viewCommand(command, [] { zoomZentraBy(0.1 * stepSize, 1); }); break;
    case ToolsId::zoomIn: viewCommand(command, [] { zoomZentraBy(-0.1 * stepSize, 0); }); break;
    // Up and right are the positive directions of the part offsets.
    case ToolsId::moveUp: viewCommand(command, [&] { movePart(stitcher, 0, stepSize); }); break;
    case ToolsId::moveDown: viewCommand(command, [&] { movePart(stitcher, 0, -stepSize); }); break;
    case ToolsId::moveRight: viewCommand(command, [&] { movePart(stitcher, stepSize, 0); }); break;
    case ToolsId::moveLeft: viewCommand(command, [&] { movePart(stitcher, -stepSize, 0); }); break;
    case ToolsId::stopMotion:
        // The Zentra view moves a part once per press, so it has no repeating motion to stop.
        if (dialog == kViewerTools)
            viewerToolsButton(command.id);
        break;
    case ToolsId::workArea1: chooseWorkArea(stitcher, kWorkAreaPart1); break;
    case ToolsId::workArea2: chooseWorkArea(stitcher, kWorkAreaPart2); break;
    case ToolsId::workArea3: chooseWorkArea(stitcher, kWorkAreaPart3); break;
    case ToolsId::fixRotation:
        // No new stage is set here: stageSwitch runs with the stage as it stands, transformStep
        // then works on the chosen part, and clearing the code last leaves no stage open for a
        // later switch.
        stageSwitch(stitcher);
        transformStep(stitcher, project.workArea, project.multiMode);
        project.stageCode = kStageNone;
        break;
    case ToolsId::step1:
    case ToolsId::step3:
    case ToolsId::step5: chooseStepSize(stitcher, dialog, command.id); break;
    case ToolsId::horizontalAdd: changeDistance(stitcher, project.horizontalDistance, 0.005 * step); break;
    case ToolsId::horizontalSubtract: changeDistance(stitcher, project.horizontalDistance, -0.005 * step); break;
    case ToolsId::verticalAdd: changeDistance(stitcher, project.verticalDistance, 0.005 * step); break;
    case ToolsId::verticalSubtract: changeDistance(stitcher, project.verticalDistance, -0.005 * step); break;
    case ToolsId::fixDistances:
        stitchFix(stitcher);
        project.stageCode = kStageNone;
        break;
    case ToolsId::stitch:
        playCue(stitcher, "sound6", "ok");
        // The same sequence as changeDistance without the distance step, so it stitches with the
        // distances as they are.
        startStitchCorrection(stitcher);
        restitch(stitcher);
        break;
    case ToolsId::wholePanorama:
        hourglass();
        callHook(uiHooks.fitZentraZoom);
        break;
    case ToolsId::clearLogic: toggleClearLogic(stitcher); break;
    case ToolsId::seamList:
    case ToolsId::clearLogicValue:
    case ToolsId::clearLogicFill: listCommand(stitcher, command); break;
    case ToolsId::singleMulti: toggleMultiMode(stitcher); break;
    case ToolsId::morph: toggleMorph(stitcher); break;
    case ToolsId::normalise:
        click(stitcher);
        hourglass();
        // Differs from the fixNormalisation case in the last argument, 0 here and 1 there, and in
        // the cue played.
        normaliseBrightness(stitcher, 0);
        break;
    case ToolsId::fixNormalisation:
        playCue(stitcher, "sound6", "ok");
        hourglass();
        normaliseBrightness(stitcher, 1);
        break;
    case ToolsId::resetBrightness1:
    case ToolsId::resetBrightness2:
    case ToolsId::resetBrightness3: {
        // k is the part number from 1, as applyPartBrightness expects; the level array needs k -
        // 1.
        const int k = command.id - ToolsId::resetBrightness1 + 1;
        project.partBrightness[static_cast<size_t>(k - 1)] = 127;
        applyPartBrightness(stitcher, k);
        break;
    }
    case ToolsId::resetRed:
    case ToolsId::resetGreen:
    case ToolsId::resetBlue: resetColourLevel(stitcher, command.id - ToolsId::resetRed); break;
    case ToolsId::saveTuning: saveTuning(stitcher); break;
    case ToolsId::fixBrightness: fixBrightnessLevels(stitcher); break;
    case ToolsId::penStandard: project.penKind = kPenStandard; break;
    case ToolsId::penPart1:
    case ToolsId::penPart2:
    // The pen ids and the pen kinds must run in the same order: penPart2 gives kPenPart1 + 1.
    case ToolsId::penPart3: project.penKind = kPenPart1 + (command.id - ToolsId::penPart1); break;
    case ToolsId::penEraser: project.penKind = kPenEraser; break;
    case ToolsId::clearImposition: clearImpositionMasks(stitcher); break;
    default: break;
    }
}
