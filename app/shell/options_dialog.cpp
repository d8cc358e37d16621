/*
 * Edits the stitcher's settings record in a modal window. The controls are filled from the record
 * and read back on Ok or Save; until then, typing and list choices change only the controls. Blend
 * mode and seam size live in the project rather than in the record, so they are carried across
 * separately. "Default" and "Current position" write to the record at once, and Cancel does not
 * take that back. The opening call waits in a loop until the window is hidden or gone, so every
 * way of closing has to hide it.
 */
#include "app/shell/options_dialog.h"

#include <QPointer>

#include "app/common/desktop_stitcher.h"
#include "common/settings_record.h"
#include "app/common/desktop_sound.h"
#include "app/views/tools_events.h"
#include "app/views/tools_ids.h"
#include "engine/assembly.h"
#include "engine/panorama_project.h"
#include "engine/part_offsets.h"
#include "engine/ui_hooks.h"
#include "engine/settings_save.h"
#include "platform/shell_services.h"
#include "shell/blend_choice.h"
#include "shell/options_values.h"
#include "shell/shell_state.h"
#include "app/shell/main_window.h"
#include "app/shell/options_ids.h"
#include "app/shell/gui_state.h"
#include "engine/stitcher.h"

namespace {

using K = ControlKind;

constexpr Colour kRed = rgb(255, 0, 0);
constexpr Colour kDialogBack = rgb(180, 180, 160);
constexpr Colour kGreen = rgb(0, 255, 0);
constexpr Colour kBlack = rgb(0, 0, 0);
constexpr Colour kWhite = rgb(255, 255, 255);
constexpr Colour kNavy = rgb(0, 0, 127);
constexpr Colour kBlue = rgb(0, 0, 255);
constexpr Colour kYellow = rgb(255, 255, 0);
// Colours of the explanatory notes to the right of the fields; this one is the text, kNoteBack the
// ground.
constexpr Colour kNoteText = rgb(200, 210, 100);
constexpr Colour kNoteBack = rgb(10, 20, 245);
constexpr Colour kFolderBack = rgb(50, 80, 220);

// For the short number fields. The two folder fields pass 0 instead and so get neither style.
constexpr unsigned kField = csBordered | csCentred;
constexpr unsigned kList = csVScroll;


// Joins the entries into the one string a list control takes, with "|" between them: "a", "b", "c"
// become "a|b|c". An empty list gives an empty string.
std::string items(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& item : list)
        text += (text.empty() ? "" : "|") + item;
    return text;
}

// The index is the position in the array below: 0 seam, 1 compile mode, 2 fisheye mode, 3 viewer
// size, 4 JPEG quality, 5 blend. The control table uses these bare numbers, so a new list belongs
// at the end. The strings are static because the table takes c_str() pointers into them, which
// must stay valid after the call.
const std::string& listText(int which)
{
    static const std::string texts[] = {items(seamSizeItems()),   items(compileModeItems()),
                                        items(fisheyeModeItems()), items(viewerSizeItems()),
                                        items(jpegQualityItems()), items(blendModeItems())};
    return texts[which];
}

// The window the modal loop watches; it turns null when Qt deletes the window, and the loop's test
// relies on that.
QPointer<PlatformWindow> openDialog;

void setNumber(PlatformWindow* dialog, int id, int32_t value) { setControlText(dialog, id, std::to_string(value)); }

// The seam size of the selected item, when one is selected.
void takeSeamSize(PlatformWindow* dialog)
{
    // The size is parsed from the text of the item, not derived from its index: an item reading
    // "0.40" sets 0.4. With nothing selected the index is negative and the project keeps its size.
    if (selectedItem(dialog, OptionsId::seam) >= 0)
        desktopStitcher().project.seamSize = static_cast<float>(numberOf(controlText(dialog, OptionsId::seam)));
}

std::string folderField(PlatformWindow* dialog, int id)
{
    const std::string text = trimBlanks(controlText(dialog, id));
    // Blank text stays empty; adding a slash to it would turn "no folder" into a path.
    return text.empty() ? text : withTrailingSlash(text);
}

void browse(PlatformWindow* dialog, int field)
{
    // A cancelled choice keeps the folder the field holds.
    const std::string folder = chooseFolder(dialog, currentFolder());
    // Only the field changes here. The settings get the folder when the dialog is read on Ok or
    // Save.
    if (!folder.empty())
        setControlText(dialog, field, folder);
}

// A new blend shows at once on a loaded panorama.
void takeBlendMode(BlendMode mode)
{
    // Ok and Save both come through here even when the blend was not touched; returning early
    // spares a needless assembly.
    if (desktopStitcher().project.blendMode == mode)
        return;
    desktopStitcher().project.blendMode = mode;
    // A part width of 0 means no panorama is loaded. The mode is then just stored and waits for
    // the next assembly.
    if (desktopStitcher().project.partWidth > 0)
        assemblePanorama(desktopStitcher());
}

void closeDialog(PlatformWindow* dialog)
{
    // Hiding ends the modal loop, which tests isVisible(). Deletion is put off because this runs
    // inside a handler that the dialog itself owns.
    dialog->hide();
    dialog->deleteLater();
    dialogOpen.options = false;
}

void optionsCommand(PlatformWindow* dialog, int id, int code)
{
    SettingsRecord& settings = desktopStitcher().settings;
    if (code != kClicked)
        return; // typing and list choices are read when the dialog is applied
    playDesktopCue("sound11", "mouse");
    switch (id) {
    case OptionsId::ok:
        // Reading comes first: syncModeMenus takes its check marks from the settings, and the
        // values have to leave the controls before the dialog closes.
        readOptionsControls(dialog);
        syncModeMenus();
        closeDialog(dialog);
        // Called after the reading, so it works with the load folder just typed or browsed.
        updateFisheyeFolder(settings, desktopStitcher().fisheyeFolder);
        break;
    case OptionsId::cancel: closeDialog(dialog); break;
    case OptionsId::defaults:
        resetSettingsToDefaults(settings, desktopStitcher().defaultSettings);
        // The blend is not part of the record, so resetting the record leaves it alone and it is
        // set here. It must precede the filling, which selects the blend item from the project. On
        // a loaded panorama a changed blend is assembled at once.
        takeBlendMode(kBlendCrossFade);
        fillOptionsControls(dialog);
        syncModeMenus();
        break;
    case OptionsId::save:
        // Save takes the controls over just as Ok does but leaves the dialog open. File and menus
        // follow the reading so that they carry the new values.
        readOptionsControls(dialog);
        syncModeMenus();
        saveSettingsFile(desktopStitcher(), SettingsWriteMode::overwrite);
        // The blend choice is written on its own, since it is held in the project and not in the
        // settings record.
        writeBlendChoice(desktopStitcher().settingsFolder, static_cast<BlendMode>(desktopStitcher().project.blendMode));
        updateFisheyeFolder(settings, desktopStitcher().fisheyeFolder);
        break;
    case OptionsId::currentPosition:
        // The offsets go into the settings first and are then shown from there. Only these two
        // fields are rewritten; whatever has been typed into the others stays.
        storePartOffsetsInSettings(desktopStitcher());
        setNumber(dialog, OptionsId::part3Offset, settings.part3Offset);
        setNumber(dialog, OptionsId::part2Offset, settings.part2Offset);
        break;
    case OptionsId::browseLoadFolder: browse(dialog, OptionsId::loadFolder); break;
    case OptionsId::browseSaveFolder: browse(dialog, OptionsId::saveFolder); break;
    default: break;
    }
}

} // namespace

// Columns are meant to meet, so widths and positions change together. In the seam row the label
// starts at 9 and is 58 wide, the list starts at 67 and is 30 wide, and the note starts at 97. The
// wider lists reach from 67 to 145, where their notes begin. The table is built once, on first
// use. Rows with bare numbers are captions, frames and notes that this code never reads back.
const std::vector<ControlEntry>& optionsControlTable()
{
    static const std::vector<ControlEntry> table = {
        {2255, K::label, csModalFrame, "", 3, 3, 394, 265, kBlack, rgb(40, 140, 150)},
        {3100, K::groupBox, 0, "Moving parameters", 6, 6, 382, 70, kWhite, kNavy},
        {3101, K::groupBox, 0, "Additional parameters", 6, 78, 382, 68, kWhite, kNavy},
        {3102, K::groupBox, 0, "Viewer's parameters", 6, 148, 382, 29, kWhite, kNavy},
        {3103, K::groupBox, 0, "Auto modes", 6, 185, 382, 55, kWhite, kNavy},
        {3000, K::label, csSunken, " X pos ZENTRA 3", 9, 18, 58, 11, kGreen, kBlack},
        {3001, K::label, csSunken, " X pos ZENTRA 2", 9, 29, 58, 11, kGreen, kBlack},
        {3002, K::label, csSunken, " Rotate angle", 9, 40, 58, 11, kGreen, kBlack},
        {3003, K::label, csSunken, " Distance horz", 9, 51, 58, 11, kGreen, kBlack},
        {3004, K::label, csSunken, " Distance vert", 9, 62, 58, 11, kGreen, kBlack},
        {3005, K::label, csSunken, " Seam", 9, 90, 58, 13, kGreen, kBlack},
        {3006, K::label, csSunken, " Lens", 9, 103, 58, 13, kGreen, kBlack},
        {3008, K::label, csSunken, " Compile", 9, 116, 58, 13, kGreen, kBlack},
        {3009, K::label, csSunken, " Fisheye mode", 9, 129, 58, 13, kGreen, kBlack},
        {3011, K::label, csSunken, " Viewer size ", 9, 160, 58, 13, kGreen, kBlack},
        {OptionsId::part3Offset, K::editField, kField, "", 67, 18, 30, 11, kBlue, kYellow},
        {OptionsId::part2Offset, K::editField, kField, "", 67, 29, 30, 11, kBlue, kYellow},
        {OptionsId::rotation, K::editField, kField, "", 67, 40, 30, 11, kBlue, kYellow},
        {OptionsId::horizontalDistance, K::editField, kField, "", 67, 51, 30, 11, kBlue, kYellow},
        {OptionsId::verticalDistance, K::editField, kField, "", 67, 62, 30, 11, kBlue, kYellow},
        {OptionsId::seam, K::dropDownList, kList, listText(0).c_str(), 67, 90, 30, 90, kBlue, kYellow},
        {OptionsId::focus, K::editField, kField, "", 67, 104, 30, 11, kBlue, kYellow},
        {OptionsId::compileMode, K::dropDownList, kList, listText(1).c_str(), 67, 116, 78, 90, kBlue, kYellow},
        {OptionsId::fisheyeMode, K::dropDownList, kList, listText(2).c_str(), 67, 129, 78, 90, kBlue, kYellow},
        {OptionsId::viewerSize, K::dropDownList, kList, listText(3).c_str(), 67, 160, 78, 90, kBlue, kYellow},
        {3500, K::label, csSunken, " X positions for left side Zentra 3 [-100 to 100]", 98, 18, 212, 11, kNoteText, kNoteBack},
        {3501, K::label, csSunken, " X positions for left side Zentra 2 [-100 to 100]", 98, 29, 212, 11, kNoteText, kNoteBack},
        {OptionsId::currentPosition, K::pushButton, 0, "Current position", 315, 18, 67, 20},
        {3502, K::label, csSunken, " value of angle for rotate all Zentras, in auto mode [-2 to 2]", 98, 40, 286, 11,
         kNoteText, kNoteBack},
        {3503, K::label, csSunken, " horizontal value for \"barrel\" transfer in auto mode [1.00 to 1.20]", 98, 51, 286,
         11, kNoteText, kNoteBack},
        {3504, K::label, csSunken, " vertical value for \"barrel\" transfer in auto mode [1.00 to 1.20]", 98, 62, 286, 11,
         kNoteText, kNoteBack},
        {3505, K::label, csSunken, " size of seam 0.30, 0.40 ,0.45, for true imposing of colors", 97, 90, 287, 13,
         kNoteText, kNoteBack},
        {3506, K::label, csSunken, " value of the lens distance size, for any cameras", 97, 103, 287, 13, kNoteText,
         kNoteBack},
        {3508, K::label, csSunken, " Compile mode, use manual mode only if you have good skill", 145, 116, 239, 13,
         kNoteText, kNoteBack},
        {3509, K::label, csSunken, " \"fisheye\" mode", 145, 129, 239, 13, kNoteText, kNoteBack},
        {3511, K::label, csSunken, " size of the viewer's window , for fast you can use small size", 145, 160, 239, 13,
         kNoteText, kNoteBack},
        {OptionsId::autoStitch, K::checkBox, 0, " run auto mode", 9, 197, 100, 13, kGreen, kBlack},
        {3512, K::label, csSunken, " automaticaly mode, for correct \"fisheyes\"", 110, 197, 274, 13, kNoteText, kNoteBack},
        {OptionsId::autoRotate, K::checkBox, 0, " run auto rotate", 9, 210, 100, 13, kGreen, kBlack},
        {3513, K::label, csSunken, " \xC3\xA0utomaticaly rotate mode", 110, 210, 274, 13, kNoteText, kNoteBack},
        {OptionsId::autoLock, K::checkBox, 0, " run auto pos", 9, 223, 100, 13, kGreen, kBlack},
        {3524, K::label, csSunken, " \xC3\xA0utomaticaly position mode", 110, 223, 274, 13, kNoteText, kNoteBack},
        {3014, K::label, csSunken, " JPG save quality", 9, 250, 70, 13, kGreen, kBlack},
        {OptionsId::jpegQuality, K::dropDownList, kList, listText(4).c_str(), 80, 250, 32, 90, kBlue, kYellow},
        {OptionsId::normalise, K::checkBox, 0, " Normalize", 116, 250, 50, 13, kGreen, kBlack},
        {OptionsId::blendLabel, K::label, csSunken, " Blend", 170, 250, 36, 13, kGreen, kBlack},
        {OptionsId::blend, K::dropDownList, kList, listText(5).c_str(), 207, 250, 70, 90, kBlue, kYellow},
        {OptionsId::soundOff, K::checkBox, 0, "&Sound support OFF", 288, 250, 100, 13, kGreen, kBlack},
        {3802, K::label, csSunken, " Set load DIR ", 4, 270, 170, 10, kYellow, kFolderBack},
        {OptionsId::browseLoadFolder, K::pushButton, 0, "Browse...", 4, 282, 45, 13},
        {OptionsId::loadFolder, K::editField, 0, "", 50, 282, 340, 13},
        {3803, K::label, csSunken, " Set save DIR ", 4, 297, 170, 10, kYellow, kFolderBack},
        {OptionsId::browseSaveFolder, K::pushButton, 0, "Browse...", 4, 309, 45, 13},
        {OptionsId::saveFolder, K::editField, 0, "", 50, 309, 340, 13},
        {OptionsId::ok, K::pushButton, 0, "Ok", 200, 328, 40, 15},
        {OptionsId::cancel, K::pushButton, 0, "Cansel", 250, 328, 40, 15},
        {OptionsId::save, K::pushButton, 0, "Save", 300, 328, 40, 15},
        {OptionsId::defaults, K::pushButton, 0, "Default", 350, 328, 40, 15},
    };
    return table;
}

// Needs the controls to exist already. It runs when the dialog is built and again after "Default",
// overwriting anything typed in between.
void fillOptionsControls(PlatformWindow* dialog)
{
    SettingsRecord& settings = desktopStitcher().settings;
    setNumber(dialog, OptionsId::part3Offset, settings.part3Offset);
    setNumber(dialog, OptionsId::part2Offset, settings.part2Offset);
    setControlText(dialog, OptionsId::rotation, threeDecimals(settings.storedRotation));
    setControlText(dialog, OptionsId::horizontalDistance, threeDecimals(settings.storedHorizontalDistance));
    setControlText(dialog, OptionsId::verticalDistance, threeDecimals(settings.storedVerticalDistance));
    setControlText(dialog, OptionsId::focus, threeDecimals(settings.savedFocus));

    selectItem(dialog, OptionsId::seam, settings.seamIndex);
    // Must follow the selection above, because it reads the selected item's text. Filling the
    // dialog therefore also sets the project's seam size.
    takeSeamSize(dialog);
    // These settings count from 1 and the lists from 0: a stored 2 selects item 1, and reading
    // adds the 1 again. The seam index above is stored from 0 and needs no shift.
    selectItem(dialog, OptionsId::compileMode, settings.compileMode - 1);
    selectItem(dialog, OptionsId::fisheyeMode, settings.orientation - 1);
    selectItem(dialog, OptionsId::viewerSize, settings.viewerSizeIndex - 1);
    selectItem(dialog, OptionsId::jpegQuality, settings.jpegQualityIndex - 1);

    checkControl(dialog, OptionsId::autoStitch, settings.autoStitchOn != 0);
    checkControl(dialog, OptionsId::autoRotate, settings.autoRotateOn != 0);
    checkControl(dialog, OptionsId::soundOff, settings.soundOff != 0);
    checkControl(dialog, OptionsId::autoLock, settings.autoLock != 0);
    checkControl(dialog, OptionsId::normalise, settings.autoNormaliseOn != 0);
    // Cross-fade is item 0 and multi-band item 1, an order readOptionsControls relies on as well.
    // Any mode other than multi-band shows as item 0.
    selectItem(dialog, OptionsId::blend, desktopStitcher().project.blendMode == kBlendMultiBand ? 1 : 0);

    setControlText(dialog, OptionsId::loadFolder, textOf(settings.loadFolder));
    setControlText(dialog, OptionsId::saveFolder, textOf(settings.saveFolder));
}

// The counterpart of fillOptionsControls: a setting added to one needs its line in the other, with
// the same shift between index and value.
void readOptionsControls(PlatformWindow* dialog)
{
    SettingsRecord& settings = desktopStitcher().settings;
    settings.part3Offset = partOffsetOf(controlText(dialog, OptionsId::part3Offset));
    settings.part2Offset = partOffsetOf(controlText(dialog, OptionsId::part2Offset));
    // Rotation is limited with the bounds -2 and 2, the two distances with 0.8 and 1.2. The focus
    // further down is taken without bounds.
    settings.storedRotation = static_cast<float>(limitedNumberOf(controlText(dialog, OptionsId::rotation), -2.0, 2.0));
    settings.storedHorizontalDistance = static_cast<float>(limitedNumberOf(controlText(dialog, OptionsId::horizontalDistance), 0.8, 1.2));
    settings.storedVerticalDistance = static_cast<float>(limitedNumberOf(controlText(dialog, OptionsId::verticalDistance), 0.8, 1.2));
    settings.savedFocus = static_cast<float>(numberOf(controlText(dialog, OptionsId::focus)));

    settings.seamIndex = selectedItem(dialog, OptionsId::seam);
    takeSeamSize(dialog);
    // The Tools dialog has a seam list of its own; it is moved to the same item so that both show
    // one choice.
    selectToolsItem(ToolsId::seamList, settings.seamIndex);

    settings.compileMode = selectedItem(dialog, OptionsId::compileMode) + 1;
    settings.orientation = selectedItem(dialog, OptionsId::fisheyeMode) + 1;
    settings.viewerSizeIndex = selectedItem(dialog, OptionsId::viewerSize) + 1;
    settings.jpegQualityIndex = selectedItem(dialog, OptionsId::jpegQuality) + 1;

    settings.autoStitchOn = controlChecked(dialog, OptionsId::autoStitch) ? 1 : 0;
    settings.autoRotateOn = controlChecked(dialog, OptionsId::autoRotate) ? 1 : 0;
    settings.soundOff = controlChecked(dialog, OptionsId::soundOff) ? 1 : 0;
    settings.autoLock = controlChecked(dialog, OptionsId::autoLock) ? 1 : 0;
    settings.autoNormaliseOn = controlChecked(dialog, OptionsId::normalise) ? 1 : 0;
    // Comes after takeSeamSize, so an assembly started by a changed blend already uses the new
    // seam size.
    takeBlendMode(selectedItem(dialog, OptionsId::blend) == 1 ? kBlendMultiBand : kBlendCrossFade);

    storeText(settings.loadFolder, folderField(dialog, OptionsId::loadFolder));
    storeText(settings.saveFolder, folderField(dialog, OptionsId::saveFolder));
}

// Builds and shows the window without waiting; the waiting is done by openOptionsDialog.
PlatformWindow* buildOptionsDialog(PlatformWindow* owner)
{
    WindowLayout layout;
    layout.caption = "Options";
    layout.dialog = true;
    layout.x = 90;
    layout.y = 1;
    layout.w = 400;
    layout.h = 350;
    layout.style = wsCaption | wsSystemMenu;
    layout.textColour = kRed;
    layout.backColour = kDialogBack;
    layout.icon = "VIDEO";
    auto* dialog = new PlatformWindow(owner, layout);
    dialog->setObjectName("optionsDialog");
    buildControls(dialog, optionsControlTable());
    // The controls are filled before onCommand is set, so notifications caused by the filling do
    // not reach optionsCommand.
    fillOptionsControls(dialog);
    dialog->onCommand = [dialog](int id, int code) { optionsCommand(dialog, id, code); };
    // The close box discards the controls like Cancel. It bypasses optionsCommand, so it has to
    // play the click cue itself.
    dialog->onClose = [dialog] {
        playDesktopCue("sound11", "mouse");
        closeDialog(dialog);
    };
    // Set before show(), as Qt applies a change of modality only when a window is shown next. It
    // blocks input to the program's other windows while this one is open.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialogOpen.options = true;
    dialog->show();
    return dialog;
}

void openOptionsDialog(PlatformWindow* owner)
{
    playDesktopCue("sound12", "config");
    openDialog = buildOptionsDialog(owner);
    // Returns once the dialog is hidden by Ok, Cancel or the close box. The pointer is tested
    // first because the window may already have been deleted when the loop looks again.
    runModalLoop([] { return openDialog && openDialog->isVisible(); });
}
