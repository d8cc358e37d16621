/*
 * Shows the modal settings window and moves values between its controls and the shared settings
 * record. openOptionsDialog plays a cue, has buildOptionsDialog create the window from a static
 * control table and fill it, then waits until the window is hidden. Edits stay in the controls
 * until Ok or Save has readOptionsControls copy them into settings; the mode menus and the fisheye
 * folder are refreshed after that. Default and the current-position button change settings at once
 * and then show the result. The seam size also goes into project, both when the controls are
 * filled and when they are read.
 */
#include "shell/ui/options_dialog.h"

#include <QPointer>

#include "common/settings_record.h"
#include "common/sound_cues.h"
#include "engine/panorama_project.h"
#include "engine/part_offsets.h"
#include "engine/ui_hooks.h"
#include "platform/shell_services.h"
#include "shell/options_values.h"
#include "shell/shell_state.h"
#include "shell/ui/main_window.h"
#include "views/view_hooks.h"

namespace {

using K = ControlKind;

// Colours are used in pairs of text and background: green on black for captions and check boxes,
// blue on yellow for number fields and lists, white on navy for group boxes, kNoteText on
// kNoteBack for explanations. The window itself takes kRed and kDialogBack.
constexpr Colour kRed = rgb(255, 0, 0);
constexpr Colour kDialogBack = rgb(180, 180, 160);
constexpr Colour kGreen = rgb(0, 255, 0);
constexpr Colour kBlack = rgb(0, 0, 0);
constexpr Colour kWhite = rgb(255, 255, 255);
constexpr Colour kNavy = rgb(0, 0, 127);
constexpr Colour kBlue = rgb(0, 0, 255);
constexpr Colour kYellow = rgb(255, 255, 0);
constexpr Colour kNoteText = rgb(200, 210, 100);
constexpr Colour kNoteBack = rgb(10, 20, 245);
constexpr Colour kFolderBack = rgb(50, 80, 220);

// Style of the number fields; the two folder fields pass 0 instead.
constexpr unsigned kField = csBordered | csCentred;
constexpr unsigned kList = csVScroll;

// Control ids.
constexpr int kPart3Offset = 3300, kPart2Offset = 3301, kRotation = 3302;
// An id ties the table entry that creates a control to the lines that fill and read it, so a new
// id must also differ from the plain numbers in the table.
constexpr int kHorizontal = 3303, kVertical = 3304, kSeam = 3305, kFocus = 3306;
constexpr int kCompile = 3308, kFisheyeMode = 3309, kViewerSize = 3311, kQuality = 3314;
constexpr int kAutoStitch = 3012, kAutoRotate = 3013, kAutoLock = 3424, kNormalise = 3425, kSoundOff = 3840;
constexpr int kLoadFolder = 3700, kSaveFolder = 3701;
constexpr int kOk = 610, kCancel = 611, kDefault = 612, kSave = 613;
constexpr int kCurrentPosition = 3590, kBrowseLoad = 3800, kBrowseSave = 3801;
// Not a control of this dialog: readOptionsControls passes it to a view hook so that another list
// follows the seam choice.
constexpr int kToolsSeamList = 604;

// Joins the items into the one string a list's table entry takes: {"a", "b"} becomes "a|b", and an
// empty list gives an empty string.
std::string items(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& item : list)
        text += (text.empty() ? "" : "|") + item;
    return text;
}

// The index is the position in the array below, 0 for seam sizes to 4 for JPEG qualities, and is
// not checked.
const std::string& listText(int which)
{
    // Static because the control table keeps c_str() pointers into these strings; they have to
    // live as long as the table does.
    static const std::string texts[] = {items(seamSizeItems()), items(compileModeItems()), items(fisheyeModeItems()),
                                        items(viewerSizeItems()), items(jpegQualityItems())};
    return texts[which];
}

// A QPointer turns null when the dialog is destroyed, so the wait in openOptionsDialog cannot
// touch a deleted window.
QPointer<PlatformWindow> openDialog;

// For whole numbers, -12 giving "-12"; the fractional settings go through threeDecimals instead.
void setNumber(PlatformWindow* dialog, int id, int32_t value) { setControlText(dialog, id, std::to_string(value)); }

// The seam size of the selected item, when one is selected.
void takeSeamSize(PlatformWindow* dialog)
{
    // The size is parsed from the text of the chosen item, not looked up by index, so item texts
    // must stay readable as numbers. Without a selection project keeps its earlier size.
    if (selectedItem(dialog, kSeam) >= 0)
        project.seamSize = static_cast<float>(numberOf(controlText(dialog, kSeam)));
}

std::string folderField(PlatformWindow* dialog, int id)
{
    const std::string text = trimBlanks(controlText(dialog, id));
    // An empty field stays empty, so that clearing it stores no folder instead of a lone slash.
    return text.empty() ? text : withTrailingSlash(text);
}

// Changes only the text of the field; settings take the folder when the controls are next read.
void browse(PlatformWindow* dialog, int field)
{
    // A cancelled choice keeps the folder the field holds.
    const std::string folder = chooseFolder(dialog, currentFolder());
    if (!folder.empty())
        setControlText(dialog, field, folder);
}

void closeDialog(PlatformWindow* dialog)
{
    // Hiding ends the wait in openOptionsDialog, which tests isVisible().
    dialog->hide();
    // Deletion is deferred because this runs inside a handler the dialog itself owns; deleting at
    // once would destroy the lambda that is still executing.
    dialog->deleteLater();
    optionsOpen = 0;
}

void optionsCommand(PlatformWindow* dialog, int id, int code)
{
    if (code != kClicked)
        return; // typing and list choices are read when the dialog is applied
    // Comes before the switch, so a click whose id has no case of its own is heard too.
    playSoundCue("sound11", "mouse");
    switch (id) {
    case kOk:
        // Reading comes first: the menus and the fisheye folder are worked out from the settings,
        // which hold the old values until this call.
        readOptionsControls(dialog);
        syncModeMenus();
        closeDialog(dialog);
        updateFisheyeFolder();
        break;
    case kCancel: closeDialog(dialog); break;
    case kDefault:
        // Acts on the live settings, not just on the fields, which is why the menus are
        // synchronised here without waiting for Ok.
        resetSettingsToDefaults();
        fillOptionsControls(dialog);
        syncModeMenus();
        break;
    case kSave:
        // Same steps as Ok, but the dialog stays open and the record goes to disk. The write has
        // to follow the read, or the file would get the values from before the edits.
        readOptionsControls(dialog);
        syncModeMenus();
        writeSettingsFile(SettingsWriteMode::overwrite);
        updateFisheyeFolder();
        break;
    case kCurrentPosition:
        // Takes the present part offsets into settings, then refreshes just these two fields; a
        // full refill would throw away edits made elsewhere in the dialog.
        storePartOffsetsInSettings();
        setNumber(dialog, kPart3Offset, settings.part3Offset);
        setNumber(dialog, kPart2Offset, settings.part2Offset);
        break;
    case kBrowseLoad: browse(dialog, kLoadFolder); break;
    case kBrowseSave: browse(dialog, kSaveFolder); break;
    default: break;
    }
}

} // namespace

// Each entry gives id, kind, style, text, x, y, width, height and, except for push buttons and the
// folder fields, text and background colour. The lowest controls end at y 343 and the widest at x
// 397, inside the 400 by 350 layout of buildOptionsDialog; a new row needs that height raised too.
const std::vector<ControlEntry>& optionsControlTable()
{
    // Built once, on first use, and shared by later dialogs; the list texts are therefore fixed
    // from then on.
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
        {kPart3Offset, K::editField, kField, "", 67, 18, 30, 11, kBlue, kYellow},
        {kPart2Offset, K::editField, kField, "", 67, 29, 30, 11, kBlue, kYellow},
        {kRotation, K::editField, kField, "", 67, 40, 30, 11, kBlue, kYellow},
        {kHorizontal, K::editField, kField, "", 67, 51, 30, 11, kBlue, kYellow},
        {kVertical, K::editField, kField, "", 67, 62, 30, 11, kBlue, kYellow},
        {kSeam, K::dropDownList, kList, listText(0).c_str(), 67, 90, 30, 90, kBlue, kYellow},
        {kFocus, K::editField, kField, "", 67, 104, 30, 11, kBlue, kYellow},
        {kCompile, K::dropDownList, kList, listText(1).c_str(), 67, 116, 78, 90, kBlue, kYellow},
        {kFisheyeMode, K::dropDownList, kList, listText(2).c_str(), 67, 129, 78, 90, kBlue, kYellow},
        {kViewerSize, K::dropDownList, kList, listText(3).c_str(), 67, 160, 78, 90, kBlue, kYellow},
        {3500, K::label, csSunken, " X positions for left side Zentra 3 [-100 to 100]", 98, 18, 212, 11, kNoteText, kNoteBack},
        {3501, K::label, csSunken, " X positions for left side Zentra 2 [-100 to 100]", 98, 29, 212, 11, kNoteText, kNoteBack},
        {kCurrentPosition, K::pushButton, 0, "Current position", 315, 18, 67, 20},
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
        {kAutoStitch, K::checkBox, 0, " run auto mode", 9, 197, 100, 13, kGreen, kBlack},
        {3512, K::label, csSunken, " automaticaly mode, for correct \"fisheyes\"", 110, 197, 274, 13, kNoteText, kNoteBack},
        {kAutoRotate, K::checkBox, 0, " run auto rotate", 9, 210, 100, 13, kGreen, kBlack},
        {3513, K::label, csSunken, " \xC3\xA0utomaticaly rotate mode", 110, 210, 274, 13, kNoteText, kNoteBack},
        {kAutoLock, K::checkBox, 0, " run auto pos", 9, 223, 100, 13, kGreen, kBlack},
        {3524, K::label, csSunken, " \xC3\xA0utomaticaly position mode", 110, 223, 274, 13, kNoteText, kNoteBack},
        {3014, K::label, csSunken, " JPG save quality", 9, 250, 70, 13, kGreen, kBlack},
        {kQuality, K::dropDownList, kList, listText(4).c_str(), 80, 250, 32, 90, kBlue, kYellow},
        {kNormalise, K::checkBox, 0, " Normalize", 116, 250, 50, 13, kGreen, kBlack},
        {kSoundOff, K::checkBox, 0, "&Sound support OFF", 288, 250, 100, 13, kGreen, kBlack},
        {3802, K::label, csSunken, " Set load DIR ", 4, 270, 170, 10, kYellow, kFolderBack},
        {kBrowseLoad, K::pushButton, 0, "Browse...", 4, 282, 45, 13},
        {kLoadFolder, K::editField, 0, "", 50, 282, 340, 13},
        {3803, K::label, csSunken, " Set save DIR ", 4, 297, 170, 10, kYellow, kFolderBack},
        {kBrowseSave, K::pushButton, 0, "Browse...", 4, 309, 45, 13},
        {kSaveFolder, K::editField, 0, "", 50, 309, 340, 13},
        {kOk, K::pushButton, 0, "Ok", 200, 328, 40, 15},
        {kCancel, K::pushButton, 0, "Cansel", 250, 328, 40, 15},
        {kSave, K::pushButton, 0, "Save", 300, 328, 40, 15},
        {kDefault, K::pushButton, 0, "Default", 350, 328, 40, 15},
    };
    return table;
}

// Runs when the dialog is built and again after Default. It overwrites unsaved edits in every
// field, and through takeSeamSize it also changes project, so it is more than a display step.
void fillOptionsControls(PlatformWindow* dialog)
{
    setNumber(dialog, kPart3Offset, settings.part3Offset);
    setNumber(dialog, kPart2Offset, settings.part2Offset);
    // Shown with three decimals, so reading an untouched field back may round a stored value that
    // has more.
    setControlText(dialog, kRotation, threeDecimals(settings.storedRotation));
    setControlText(dialog, kHorizontal, threeDecimals(settings.storedHorizontalDistance));
    setControlText(dialog, kVertical, threeDecimals(settings.storedVerticalDistance));
    setControlText(dialog, kFocus, threeDecimals(settings.savedFocus));

    // The seam index counts from 0 like the list itself, so it needs no shift, unlike the four
    // lists below.
    selectItem(dialog, kSeam, settings.seamIndex);
    // Must follow the selection, since it reads the text of the item just selected.
    takeSeamSize(dialog);
    // These settings count from 1 and list items from 0: compile mode 1 selects item 0.
    // readOptionsControls adds the 1 again, and the two have to change together.
    selectItem(dialog, kCompile, settings.compileMode - 1);
    selectItem(dialog, kFisheyeMode, settings.orientation - 1);
    selectItem(dialog, kViewerSize, settings.viewerSizeIndex - 1);
    selectItem(dialog, kQuality, settings.jpegQualityIndex - 1);

    checkControl(dialog, kAutoStitch, settings.autoStitchOn != 0);
    checkControl(dialog, kAutoRotate, settings.autoRotateOn != 0);
    checkControl(dialog, kSoundOff, settings.soundOff != 0);
    checkControl(dialog, kAutoLock, settings.autoLock != 0);
    checkControl(dialog, kNormalise, settings.autoNormaliseOn != 0);

    setControlText(dialog, kLoadFolder, textOf(settings.loadFolder));
    setControlText(dialog, kSaveFolder, textOf(settings.saveFolder));
}

// The counterpart of fillOptionsControls: a setting shown there is taken back here. It neither
// writes a file nor refreshes menus; optionsCommand does that afterwards.
void readOptionsControls(PlatformWindow* dialog)
{
    settings.part3Offset = partOffsetOf(controlText(dialog, kPart3Offset));
    settings.part2Offset = partOffsetOf(controlText(dialog, kPart2Offset));
    // The bounds -2 and 2 are the ones the explanation beside the field tells the user.
    settings.storedRotation = static_cast<float>(limitedNumberOf(controlText(dialog, kRotation), -2.0, 2.0));
    settings.storedHorizontalDistance = static_cast<float>(limitedNumberOf(controlText(dialog, kHorizontal), 0.8, 1.2));
    settings.storedVerticalDistance = static_cast<float>(limitedNumberOf(controlText(dialog, kVertical), 0.8, 1.2));
    // Unlike the three values above, the focus is given no range here.
    settings.savedFocus = static_cast<float>(numberOf(controlText(dialog, kFocus)));

    settings.seamIndex = selectedItem(dialog, kSeam);
    // Keeps project in step with the index just stored; the index alone would leave the old seam
    // size in use.
    takeSeamSize(dialog);
    // Hands the new index on, so that the seam list outside this dialog shows the same choice.
    callHook(viewHooks.selectToolsItem, kToolsSeamList, settings.seamIndex);

    // Back from list position to a setting that counts from 1: the second item, position 1, is
    // stored as 2.
    settings.compileMode = selectedItem(dialog, kCompile) + 1;
    settings.orientation = selectedItem(dialog, kFisheyeMode) + 1;
    settings.viewerSizeIndex = selectedItem(dialog, kViewerSize) + 1;
    settings.jpegQualityIndex = selectedItem(dialog, kQuality) + 1;

    // Check boxes are kept as the integers 1 and 0, matching the != 0 tests used when filling.
    settings.autoStitchOn = controlChecked(dialog, kAutoStitch) ? 1 : 0;
    settings.autoRotateOn = controlChecked(dialog, kAutoRotate) ? 1 : 0;
    settings.soundOff = controlChecked(dialog, kSoundOff) ? 1 : 0;
    settings.autoLock = controlChecked(dialog, kAutoLock) ? 1 : 0;
    settings.autoNormaliseOn = controlChecked(dialog, kNormalise) ? 1 : 0;

    // Folders are stored trimmed and with a trailing slash, so the text shown next time can differ
    // from what was typed.
    storeText(settings.loadFolder, folderField(dialog, kLoadFolder));
    storeText(settings.saveFolder, folderField(dialog, kSaveFolder));
}

// Returns with the dialog shown and does not wait. The dialog deletes itself through closeDialog,
// so the caller must not delete it or rely on the pointer after it closes.
PlatformWindow* buildOptionsDialog(PlatformWindow* owner)
{
    WindowLayout layout;
    layout.caption = "Options";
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
    // Controls have to exist before they can be filled, and the ids used in filling come from this
    // table.
    buildControls(dialog, optionsControlTable());
    fillOptionsControls(dialog);
    // Connected after the first fill, so setting the initial values cannot arrive as a user
    // command.
    dialog->onCommand = [dialog](int id, int code) { optionsCommand(dialog, id, code); };
    // The close box acts as Cancel does: same sound, and the fields are not read.
    dialog->onClose = [dialog] {
        playSoundCue("sound11", "mouse");
        closeDialog(dialog);
    };
    // Set before show(), because Qt applies a changed modality only when the window is next shown.
    dialog->setWindowModality(Qt::ApplicationModal);
    // Stays 1 until closeDialog clears it, so each way of closing has to go through that function.
    optionsOpen = 1;
    dialog->show();
    return dialog;
}

// Blocks the caller until the dialog is closed, while events are still handled.
void openOptionsDialog(PlatformWindow* owner)
{
    playSoundCue("sound12", "config");
    openDialog = buildOptionsDialog(owner);
    // The pointer is tested before isVisible(), which covers a dialog destroyed together with its
    // owner as well as one merely hidden.
    runModalLoop([] { return openDialog && openDialog->isVisible(); });
}
