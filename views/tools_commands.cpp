/*
 * Carries out the buttons, lists and sliders of the tools dialogs. toolsCommand and toolsScroll
 * are the ways in, and both ignore input while the project is busy or the views do not exist. The
 * handlers change the shared project record, call the engine to recompute what depends on it, and
 * reach the windows only through hooks. Corrections set project.stageCode before they call
 * stageSwitch; the commands that fix a rotation or a stitch put it back to kStageNone at the end.
 */
#include "views/tools_commands.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>

#include "common/rounding.h"
#include "common/settings_record.h"
#include "common/sound_cues.h"
#include "engine/assembly.h"
#include "engine/brightness.h"
#include "engine/compile_driver.h"
#include "engine/nadir_logo.h"
#include "engine/panorama_project.h"
#include "engine/part_offsets.h"
#include "engine/seams.h"
#include "engine/ui_hooks.h"
#include "views/view_hooks.h"

// Holds 1, 3 or 5, as chooseStepSize sets it. Part moves use it as it is, rotations and zoom take
// a tenth of it, distances 0.005 of it and colour levels three times it. At 5 that makes 5, 0.5,
// 0.025 and 15.
int32_t stepSize = 5;

namespace {

using namespace tools_id;

// Codes as the platform reports them (the trackbar's and the drop-down list's).
constexpr int kSelectionAccepted = 9;
constexpr int kPageUp = 2, kPageDown = 3, kThumbTrack = 5, kEndTrack = 8;

// Zoom of the Zentra view's "size" button while that view has no width.
constexpr float kFitZoomWithoutView = 1.78f;

constexpr Rgb kChosenStepText{0, 255, 0}, kChosenStepBack{128, 128, 128};
constexpr Rgb kStepText{0, 0, 255}, kStepBack{170, 170, 120};

std::string format(const char* pattern, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// The "####" format: the digits of the value and its sign, nothing for 0.
std::string digitsOnly(int32_t value) { return value == 0 ? std::string() : std::to_string(value); }

void hourglass() { callHook(viewHooks.showHourglass); }
void click() { playSoundCue("sound11", "mouse"); }

// A step that keeps the value a 32-bit float and adds in double precision.
void addTo(float& value, double step) { value = static_cast<float>(value + step); }

void setAllDialogs(int id, const std::string& text) { callHook(uiHooks.setToolsText, id, text); }

// 3013, 3014: rotate the work area's part by a tenth of the step.
void rotateWorkArea(double degrees)
{
    hourglass();
    // Work areas 2, 3 and 4 stand for parts 1, 2 and 3, hence the area - 2 as an index. Any other
    // area has no part to rotate.
    const int area = project.workArea;
    if (area < 2 || area > 4)
        return;
    addTo(project.partRotation[static_cast<size_t>(area - 2)], degrees);
    // Relies on the three rotation stages having consecutive codes: area 3 gives kStageRotatePart1
    // + 1. The code is set before stageSwitch so that the switch runs with the new stage.
    project.stageCode = kStageRotatePart1 + (area - 2);
    stageSwitch();
    rotationPreview();
}

// 413 to 416 of the Zentra view's dialog: move the work area's part.
void movePart(int dx, int dy)
{
    hourglass();
    // In multi mode the sideways move is shared by parts 2 and 3, but the vertical move stays with
    // the chosen part. With step 5, moving area 3 to the right adds 5 to both part2X and part3X.
    const bool multi = project.multiMode != 0;
    if (project.workArea == 3) {
        project.part2X += dx;
        project.part2Y += dy;
        if (multi)
            project.part3X += dx;
    } else if (project.workArea == 4) {
        project.part3X += dx;
        project.part3Y += dy;
        if (multi)
            project.part2X += dx;
    } else {
        // Part 1 has no offsets to change, so work area 2 ends here without a new assembly.
        return;
    }
    assemblePanorama();
}

// 411 to 417: the Zentra view zooms at once, the viewer starts a repeating command.
void viewCommand(int dialog, int viewerCommand, void (*zentraAction)())
{
    if (dialog == kViewerTools) {
        callHook(viewHooks.setViewerAutoCommand, viewerCommand);
        // The two zoom commands, 16 and 17, leave the focus where it is; the four directions move
        // it to the viewer.
        if (viewerCommand != 16 && viewerCommand != 17)
            callHook(viewHooks.focusViewer);
    } else if (dialog == kZentraTools && zentraAction) {
        zentraAction();
    }
}

void zoomZentraBy(double change, int erase)
{
    // Without a hook the zoom counts as 1. A larger value shows more of the panorama, so zooming
    // out adds: at step 5, 1.0 becomes 1.5.
    const float zoom = viewHooks.zentraZoom ? viewHooks.zentraZoom() : 1.0f;
    callHook(viewHooks.setZentraZoom, static_cast<float>(zoom + change), erase);
}

void fitZentraZoom()
{
    hourglass();
    const int width = viewHooks.zentraClientWidth ? viewHooks.zentraClientWidth() : 0;
    // The zoom is panorama pixels per pixel of the window: a panorama 4000 wide in a view 800 wide
    // gives 5. The width test also prevents a division by zero.
    const float zoom = width > 0 ? static_cast<float>(project.panoramaWidth) / static_cast<float>(width)
                                 : kFitZoomWithoutView;
    callHook(viewHooks.setZentraZoom, zoom, 1);
}

// The area must be 2, 3 or 4, since it indexes the captions as area - 2: area 3 is shown as #2. It
// is stored before the assembly and the hooks, so that they work with the new choice.
void chooseWorkArea(int area)
{
    playSoundCue("sound17", "put");
    project.workArea = area;
    assemblePanorama();
    callHook(viewHooks.showWorkArea);
    callHook(viewHooks.focusZentraView);
    static const char* const kNumbers[] = {" #1", " #2", " #3"};
    callHook(viewHooks.setZentraCaption, std::string("Zentra ") + "area" + kNumbers[area - 2]);
}

void chooseStepSize(int dialog, int chosenId)
{
    click();
    stepSize = chosenId == kStep1 ? 1 : chosenId == kStep3 ? 3 : 5;
    // All three labels are recoloured each time, so the earlier choice loses its highlight without
    // having to be remembered.
    for (int id : {kStep1, kStep3, kStep5}) {
        if (id == chosenId)
            callHook(uiHooks.setToolsLabelColours, id, kChosenStepText, kChosenStepBack);
        else
            callHook(uiHooks.setToolsLabelColours, id, kStepText, kStepBack);
    }
    callHook(viewHooks.repaintToolsDialog, dialog);
}

void startStitchCorrection()
{
    hourglass();
    project.stageCode = kStageStitch;
    stageSwitch();
}

// 578 to 581: a distance step, then the re-stitch.
void changeDistance(float& distance, double step)
{
    // The stitch stage is entered before the distance changes, and restitch comes last so that it
    // uses the new value. One press at step 5 changes the distance by 0.025.
    startStitchCorrection();
    addTo(distance, step);
    restitch();
}

void toggleClearLogic()
{
    // Flipped first: the sound and the label below both show the new state. The panorama is not
    // assembled again here.
    project.clearLogicOn = project.clearLogicOn ? 0 : 1;
    playSoundCue(project.clearLogicOn ? "sound16" : "sound11", project.clearLogicOn ? "manual" : "mouse");
    hourglass();
    setAllDialogs(kClearLogic, project.clearLogicOn ? "ON" : "OFF");
    callHook(viewHooks.repaintToolsDialog, kZentraTools);
}

// The seam list and the two Clear Logic lists act on the accepted choice only.
void listCommand(const ToolsCommand& command)
{
    // A drop-down list also reports events such as opening and moving through its items; without
    // this test each of them would change a setting.
    if (command.code != kSelectionAccepted)
        return;
    const double value = std::strtod(command.itemText.c_str(), nullptr);
    if (command.id == kSeamList) {
        click();
        hourglass();
        // The size comes from the item's text and the index from its row, so the two must describe
        // the same entry. The project takes the size, the settings keep the index.
        project.seamSize = static_cast<float>(value);
        settings.seamIndex = command.itemIndex;
        callHook(viewHooks.selectToolsItem, kSeamList, command.itemIndex);
        assemblePanorama();
    } else if (command.id == kClearLogicValue) {
        hourglass();
        project.clearLogicValue = roundHalfEven(value);
        // This list starts at 1, so value 3 is row 2. The fill list below starts at 0 and uses its
        // value as the row. Neither triggers an assembly.
        callHook(viewHooks.selectToolsItem, kClearLogicValue, project.clearLogicValue - 1);
    } else {
        hourglass();
        project.clearLogicFill = roundHalfEven(value);
        callHook(viewHooks.selectToolsItem, kClearLogicFill, project.clearLogicFill);
    }
}

void toggleMultiMode()
{
    click();
    // Changes only how later moves in movePart behave; offsets already set stay, so no assembly is
    // needed.
    project.multiMode = project.multiMode ? 0 : 1;
    setAllDialogs(kMultiMode, project.multiMode ? "multi" : "single");
}

void toggleMorph()
{
    click();
    project.morphOn = project.morphOn ? 0 : 1;
    setAllDialogs(kMorph, project.morphOn ? "morph ON" : "morph OFF");
    callHook(viewHooks.repaintToolsDialog, kZentraTools);
    assemblePanorama();
}

void resetColourLevel(int channel)
{
    project.colourLevels[static_cast<size_t>(channel)] = 127;
    // The reset comes from a button, so the slider has to be moved to 127 as well. The three
    // slider ids must be consecutive: channel 2 is kRed + 2.
    callHook(uiHooks.moveToolsSlider, kRed + channel, 127);
    assemblePanorama();
}

// 464: the tuning becomes the stored start values and is written to the settings file.
void saveTuning()
{
    playSoundCue("sound6", "ok");
    // Everything is copied into the settings before writeSettingsFile at the end; a value stored
    // after that call would be missing from the file.
    storePartOffsetsInSettings();
    settings.storedHorizontalDistance = project.horizontalDistance;
    settings.storedVerticalDistance = project.verticalDistance;
    callHook(viewHooks.syncModeMenus);
    writeSettingsFile(SettingsWriteMode::overwrite);
}

void fixBrightnessLevels()
{
    playSoundCue("sound6", "ok");
    hourglass();
    fixBrightness();
    // The levels return to 127 only after fixBrightness has run, and the sliders are brought into
    // line last, once the new values stand.
    project.partBrightness = {127, 127, 127};
    syncBrightnessSliders();
}

void clearImpositionMasks()
{
    // Zeroes the whole mask, then blends the seams again without it before the views are
    // refreshed.
    std::fill(project.impositionMask.pixels.begin(), project.impositionMask.pixels.end(), 0u);
    blendSeams();
    refreshViews();
}

bool toolsIdle() { return project.busyFlag != 1 && viewsCreated != 0; }

} // namespace

// Writes the work area's offsets and rotation into the dialog's fields. Part 1 has no offsets and
// shows "0", whereas a zero offset of part 2 or 3 shows as an empty field. With no part chosen the
// fields keep their old text.
void showPartValues(int dialog)
{
    const int area = project.workArea;
    if (area < 2 || area > 4)
        return;
    const std::string rotation = format("%.2f", project.partRotation[static_cast<size_t>(area - 2)]);
    std::string x = "0", y = "0";
    if (area == 3) {
        x = digitsOnly(project.part2X);
        y = digitsOnly(project.part2Y);
    } else if (area == 4) {
        x = digitsOnly(project.part3X);
        y = digitsOnly(project.part3Y);
    }
    callHook(viewHooks.setDialogText, dialog, kXField, x);
    callHook(viewHooks.setDialogText, dialog, kYField, y);
    callHook(viewHooks.setDialogText, dialog, kRotationField, rotation);
}

// Handles the three brightness and three colour sliders and ignores other ids. Paging and dragging
// change the level in the project at once, but not every notification leads to a recompute.
void toolsScroll(int id, int code, int position)
{
    if (!toolsIdle())
        return;
    const bool brightness = id >= kBrightness1 && id <= kBrightness3;
    const bool colour = id >= kRed && id <= kBlue;
    if (!brightness && !colour)
        return;
    project.stageCode = kStageBrightness;
    stageSwitch();

    // A reference, so the switch below changes the project's own value. The index relies on
    // consecutive ids within each group of sliders.
    int32_t& level = brightness ? project.partBrightness[static_cast<size_t>(id - kBrightness1)]
                                : project.colourLevels[static_cast<size_t>(id - kRed)];
    // At step 5 one page down takes a brightness from 127 to 132, but a colour level from 127 to
    // 142.
    const int32_t step = brightness ? stepSize : 3 * stepSize;
    switch (code) {
    case kPageUp: level -= step; break;
    case kPageDown: level += step; break;
    // While the thumb is dragged only the level is stored, as recomputing at each position would
    // be slow. The panorama follows with a later code that reaches the default branch; that branch
    // leaves the level alone and still recomputes.
    case kThumbTrack: level = position; return;
    case kEndTrack: return;
    default: break;
    }
    hourglass();
    if (brightness)
        applyPartBrightness(id - kBrightness1 + 1);
    else
        assemblePanorama();
}

// Dispatches one button or list choice. The dialog matters for those buttons that act on either
// view; the rest change the project in the same way from any dialog.
void toolsCommand(const ToolsCommand& command)
{
    if (!toolsIdle())
        return;
    const int dialog = command.dialog;
    const double step = stepSize;
    switch (command.id) {
    case kShowZentra:
        showPartValues(dialog);
        callHook(viewHooks.showZentraView);
        break;
    case kShowViewer: callHook(viewHooks.showViewer); break;
    case kRotateLeft: rotateWorkArea(0.1 * step); break;
    case kRotateRight: rotateWorkArea(-0.1 * step); break;
    case kZoomOut:
        // A lambda without captures is needed to convert to the plain function pointer, so it
        // reads the global stepSize instead of the local step.
        viewCommand(dialog, 17, [] { zoomZentraBy(0.1 * stepSize, 1); });
        break;
    case kZoomIn:
        viewCommand(dialog, 16, [] { zoomZentraBy(-0.1 * stepSize, 0); });
        break;
    // Up adds to the Y offset and down subtracts, so Y grows upwards here.
    case kUp: viewCommand(dialog, 38, [] { movePart(0, stepSize); }); break;
    case kDown: viewCommand(dialog, 40, [] { movePart(0, -stepSize); }); break;
    case kRight: viewCommand(dialog, 39, [] { movePart(stepSize, 0); }); break;
    case kLeft: viewCommand(dialog, 37, [] { movePart(-stepSize, 0); }); break;
    case kStop:
        if (dialog == kViewerTools) {
            callHook(viewHooks.setViewerAutoCommand, 0);
            callHook(viewHooks.stopViewerMotion);
            callHook(viewHooks.refreshViewer);
            callHook(viewHooks.focusViewer);
        }
        break;
    // Button 1 selects area 2, and so on: the area is one more than the part's number.
    case kWorkArea1: chooseWorkArea(2); break;
    case kWorkArea2: chooseWorkArea(3); break;
    case kWorkArea3: chooseWorkArea(4); break;
    case kFixRotation:
        // Runs while stageCode still names the part being rotated; it is cleared only after
        // transformStep has finished.
        stageSwitch();
        transformStep();
        project.stageCode = kStageNone;
        break;
    case kStep1:
    case kStep3:
    case kStep5: chooseStepSize(dialog, command.id); break;
    case kHorizontalAdd: changeDistance(project.horizontalDistance, 0.005 * step); break;
    case kHorizontalSubtract: changeDistance(project.horizontalDistance, -0.005 * step); break;
    case kVerticalAdd: changeDistance(project.verticalDistance, 0.005 * step); break;
    case kVerticalSubtract: changeDistance(project.verticalDistance, -0.005 * step); break;
    case kFixStitch:
        stitchFix();
        project.stageCode = kStageNone;
        break;
    case kStitch:
        playSoundCue("sound6", "ok");
        // Stitches again with the distances as they are, unlike changeDistance, which takes the
        // same steps with a change in between.
        startStitchCorrection();
        restitch();
        break;
    case kFitZoom: fitZentraZoom(); break;
    case kClearLogic: toggleClearLogic(); break;
    case kSeamList:
    case kClearLogicValue:
    case kClearLogicFill: listCommand(command); break;
    case kMultiMode: toggleMultiMode(); break;
    case kMorph: toggleMorph(); break;
    case kNormalise:
        click();
        hourglass();
        // The argument is what sets this apart from the Fix button below, which passes 1.
        normaliseBrightness(0);
        break;
    case kFixNormalise:
        playSoundCue("sound6", "ok");
        hourglass();
        normaliseBrightness(1);
        break;
    case kResetBrightness1:
    case kResetBrightness2:
    case kResetBrightness3: {
        // Parts count from 1 for applyPartBrightness but from 0 in the array, hence k and k - 1.
        const int k = command.id - kResetBrightness1 + 1;
        project.partBrightness[static_cast<size_t>(k - 1)] = 127;
        applyPartBrightness(k);
        break;
    }
    case kResetRed:
    case kResetGreen:
    case kResetBlue: resetColourLevel(command.id - kResetRed); break;
    case kSaveTuning: saveTuning(); break;
    case kFixBrightness: fixBrightnessLevels(); break;
    case kStandardPen: project.penKind = 0; break;
    case kPart1Pen:
    case kPart2Pen:
    // Pens 1 to 3 belong to the parts of the same number, while 0 is the standard pen and 4 the
    // eraser. The three button ids have to be consecutive.
    case kPart3Pen: project.penKind = command.id - kPart1Pen + 1; break;
    case kEraser: project.penKind = 4; break;
    case kClearMasks: clearImpositionMasks(); break;
    default: break;
    }
}
