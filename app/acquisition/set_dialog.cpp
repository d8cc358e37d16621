/*
 * Runs the modal dialog in which the user picks a fisheye set, then loads its pictures into the
 * desktop stitcher. openFisheyeSetDialog builds the window, fills the list and waits in a modal
 * loop; the window's callbacks end that loop by changing setDialogState. Selecting a name leads to
 * updateSetPreview, which decodes the picture and records in setIncomplete whether the other
 * members exist, and pressOpen relies on that record. After the loop, loadSelectedSet reads the
 * controls before it disposes of the window, and puts the kept panorama back if a load fails.
 */
#include "app/acquisition/set_dialog.h"

#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <iterator>
#include <utility>
#include <vector>

#include "acquisition/current_picture.h"
#include "acquisition/frame_cutting.h"
#include "acquisition/set_naming.h"
#include "app/common/desktop_stitcher.h"
#include "common/settings_record.h"
#include "app/common/desktop_sound.h"
#include "engine/kept_panorama.h"
#include "engine/load_fisheye.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "platform/bitmap_drawing.h"
#include "platform/controls.h"
#include "platform/cursors.h"
#include "platform/shell_services.h"

// 0 while the dialog waits, 1 when it is to close without loading, -1 when the set is to be
// loaded. The modal loop runs as long as this is 0.
int setDialogState = 0;
// 1 when the other members follow from the selected name, 0 when the user assigns three pictures
// with the Pic buttons.
int autoSetMode = 1;
int setShots = kDefaultSetShots;
// In automatic mode updateSetPreview sets this for the selected name; in manual mode pressOpen
// works it out from the labels.
int setIncomplete = 0;
// The previewed row plus one, so 0 means that no row is remembered. It outlives the dialog, and
// the next opening starts at that row.
int lastListIndex = 0;

namespace {

using namespace setdlg;
using K = ControlKind;

constexpr Colour kBlue = rgb(0, 0, 255);
constexpr Colour kRed = rgb(255, 0, 0);
constexpr Colour kMemberBack = rgb(225, 225, 195);
constexpr Colour kPaneBack = rgb(30, 40, 80);
// In this mode fillFisheyeList shows the fisheye folder under the set member rule; another mode
// shows the logo folder without that rule.
constexpr int kListMode = 0;
// The choices of the shots list, in its order.
constexpr int kShotChoices[] = {3, 4, 6, 8};

// A QPointer turns null when the window is destroyed, so fisheyeSetDialog and raiseSetDialog need
// no notice of the closing.
QPointer<PlatformWindow> dialog;

const std::vector<ControlEntry>& setDialogTable()
{
    static const std::vector<ControlEntry> table = {
        {kBrowse, K::pushButton, 0, "Browse...", 5, 6, 45, 12},
        {kFolderLabel, K::label, csSunken, "", 50, 5, 245, 12, kBlue, rgb(255, 255, 195)},
        {-1, K::etchedFrame, 0, "", 0, 22, 345, 2},
        {kListCaption, K::label, 0, "List of a fisheye files", 10, 27, 80, 11},
        {kPreviewCaption, K::label, 0, "Preview", 115, 27, 70, 11},
        {kList, K::listBox, csSunken | csVScroll, "", 5, 40, 100, 250, kNoColour, rgb(200, 200, 150)},
        {kPreviewPane, K::pane, 0, "", 112, 39, 180, 160},
        {kOrientation, K::dropDownList, 0, " Portait| Landscape", 112, 204, 55, 40},
        {kSizeLabel, K::label, csCentred, "", 168, 204, 124, 13, rgb(0, 255, 0), rgb(0, 0, 0)},
        // Beyond the original dialog: a column right of the preview.
        {kShotsCaption, K::label, 0, "Shots", 298, 27, 44, 11},
        {kShots, K::dropDownList, 0, " 3 shots| 4 shots| 6 shots| 8 shots", 298, 40, 44, 60},
        {kAutomatic, K::checkBox, 0, "Automatic", 112, 220, 55, 10},
        {kOpen, K::pushButton, 0, "Open Fisheye Set", 168, 220, 124, 14},
        {kMemberFrame, K::groupBox, 0, "Fisheye set ", 108, 237, 188, 46},
        {kMember1, K::label, 0, "", 112, 247, 155, 10, kBlue, kMemberBack},
        {kMember1 + 1, K::label, 0, "", 112, 258, 155, 10, kBlue, kMemberBack},
        {kMember1 + 2, K::label, 0, "", 112, 269, 155, 10, kBlue, kMemberBack},
        {kPick1, K::pushButton, csFlat, "Pic.1", 268, 247, 24, 10},
        {kPick1 + 1, K::pushButton, csFlat, "Pic.2", 268, 258, 24, 10},
        {kPick1 + 2, K::pushButton, csFlat, "Pic.3", 268, 269, 24, 10},
    };
    return table;
}

QListWidget* listOf(PlatformWindow* window)
{
    return qobject_cast<QListWidget*>(window ? window->control(kList) : nullptr);
}

std::string selectedName(PlatformWindow* window)
{
    return trimBlanks(controlText(window, kList));
}

bool fileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::string fileNamePart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void selectRow(PlatformWindow* window, int row)
{
    // A row past the end selects nothing. This happens when a remembered row is applied to a
    // folder that now has fewer pictures, or to an empty list.
    if (QListWidget* list = listOf(window))
        list->setCurrentRow(row < list->count() ? row : -1);
}

// The preview shows the picture in the desktop stitcher's slot.
void clearPreviewPicture()
{
    PixelBuffer& currentPicture = desktopStitcher().currentPicture;
    // The pixels become zero but width and height stay, so the pane paints a blank picture of the
    // old size until another one is loaded.
    std::fill(currentPicture.pixels.begin(), currentPicture.pixels.end(), 0u);
}

void paintSetPreview(QPainter& painter, const QWidget& pane)
{
    const int cw = pane.width(), ch = pane.height();
    painter.fillRect(pane.rect(), QColor::fromRgb(kPaneBack));
    painter.setPen(Qt::black);
    painter.drawRect(pane.rect().adjusted(0, 0, -1, -1));
    const PixelBuffer& currentPicture = desktopStitcher().currentPicture;
    const int32_t w = currentPicture.width, h = currentPicture.height;
    if (w <= 0 || h <= 0)
        return;
    // The longer side fills the pane and the other is centred. In a 320 x 320 pane a 3000 x 2000
    // picture has r = 1.5, which gives a height of 213 and a top edge at 53.
    const float r = static_cast<float>(w) / static_cast<float>(h);
    QRect target;
    if (h < w)
        target = QRect(0, roundHalfEven((ch - cw / r) / 2), cw, roundHalfEven(cw / r));
    else
        target = QRect(roundHalfEven((cw - r * ch) / 2), 0, roundHalfEven(r * ch), ch);
    drawBottomUpPixels(painter, currentPicture.data(), w, h, target, true);
}

void setMemberColour(PlatformWindow* window, int id, Colour text)
{
    setControlColours(window, id, text, kMemberBack);
}

// Names joined as a sentence lists them: "a, b and c".
std::string listed(const std::vector<std::string>& names)
{
    std::string text;
    // Before the last name comes " and ", before the other names after the first a comma: three
    // names give "a, b and c", two give "a and b".
    for (size_t k = 0; k < names.size(); ++k)
        text += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
    return text;
}

// What keeps the Open button from loading the set: the members of a set of
// setShots pictures that are not in the folder.
std::string incompleteSetText(PlatformWindow* window)
{
    if (autoSetMode == 0)
        return "Choose all three pictures of the set: select each in the list and press \"Pic.1\", \"Pic.2\" "
               "and \"Pic.3\".";
    static constexpr const char* kCountWords[] = {"two", "three", "four", "five", "six", "seven", "eight"};
    // The table is indexed by setShots - kFewestSetShots, so 3 shots read entry 1, "three".
    // Changing either limit without the table stops the build here.
    static_assert(std::size(kCountWords) == kMostSetShots - kFewestSetShots + 1, "a word for every set size");
    const std::string first = pathInFolder(desktopStitcher().fisheyeFolder, selectedName(window));
    const std::vector<std::string> members = setMemberPaths(first, setShots);
    std::string missing;
    // Starts at 1 because member 1 is the selected file itself.
    for (size_t k = 1; k < members.size(); ++k)
        if (!fileExists(actualFilePath(members[k])))
            missing += (missing.empty() ? "" : " and ") + fileNamePart(members[k]);
    return "The set is not complete: " + missing + " is not in the folder.\nA set is " +
           kCountWords[setShots - kFewestSetShots] + " pictures whose numbers follow each other, such as " +
           listed(setMemberPaths("dscn0041.jpg", setShots)) + ".";
}

void pressOpen(PlatformWindow* window)
{
    // The labels are the user's choices in manual mode, and one blank label is enough to block the
    // set. In automatic mode the result of the last updateSetPreview is used as it stands.
    if (autoSetMode == 0) {
        setIncomplete = 0;
        for (int k = 0; k < 3; ++k)
            if (trimBlanks(controlText(window, kMember1 + k)).empty())
                setIncomplete = 1;
    }
    if (setIncomplete == 1) {
        playDesktopCue("sound14", "tagain");
        messageBox(window, incompleteSetText(window), "Load fisheye set", MessageButtons::ok, MessageIcon::exclamation);
    } else {
        // Loading does not start here: this just ends the modal loop, and openFisheyeSetDialog
        // carries on from there.
        setDialogState = -1;
    }
}

void browse(PlatformWindow* window)
{
    const std::string folder = chooseFolder(window, desktopStitcher().fisheyeFolder);
    // A blank result leaves the folder, the list and the preview as they were.
    if (trimBlanks(folder).empty())
        return;
    desktopStitcher().fisheyeFolder = folder;
    // The remembered row belonged to the previous folder's list.
    lastListIndex = 0;
    fillFisheyeList(window, kListMode);
    // Needed for a folder without pictures: updateSetPreview then returns early, and the pane
    // would go on showing a picture from the previous folder.
    clearPreviewPicture();
    if (QWidget* pane = window->control(kPreviewPane))
        pane->repaint();
    selectRow(window, 0);
    updateSetPreview(window);
}

void setAutomatic(PlatformWindow* window)
{
    const bool checked = controlChecked(window, kAutomatic);
    for (int k = 0; k < 3; ++k)
        enableControl(window, kPick1 + k, !checked);
    autoSetMode = checked ? 1 : 0;
    // pressOpen and loadSelectedSet take the label texts as the user's choices in manual mode.
    // Names left from automatic mode would pass as choices, so the labels start empty.
    if (!checked)
        for (int k = 0; k < 3; ++k)
            setControlText(window, kMember1 + k, "");
    updateSetPreview(window);
}

void chooseShots(PlatformWindow* window)
{
    const int index = selectedItem(window, kShots);
    // With nothing selected the index falls outside the table, and the default of three applies.
    setShots = index >= 0 && index < 4 ? kShotChoices[index] : kDefaultSetShots;
    // Manual choice has three labels and buttons, so a larger set forces automatic mode. The box
    // is checked first because setAutomatic reads its state from there.
    if (setShots != kDefaultSetShots && autoSetMode == 0) {
        checkControl(window, kAutomatic, true);
        setAutomatic(window);
    }
    // Stops the user from going back to manual mode while the set has more than three shots.
    enableControl(window, kAutomatic, setShots == kDefaultSetShots);
    updateSetPreview(window);
}

void setDialogCommand(PlatformWindow* window, const SetDialogOwner& owner, int id, int code)
{
    if (id == kShots && (code == kSelectionChange || code == kSelectionAccepted)) {
        chooseShots(window);
        return;
    }
    if (id == kOrientation && code == kSelectionAccepted) {
        // The setting counts from 1 and the list from 0; createSetDialog subtracts the 1 again
        // when it selects the item.
        desktopStitcher().settings.orientation = selectedItem(window, kOrientation) + 1;
        if (owner.orientationChanged)
            owner.orientationChanged();
        return;
    }
    if (code == kSelectionChange && (id == kList || id == kOrientation)) {
        setBusyCursor(true);
        // Decoding a full picture can take a while, hence the busy cursor around it.
        updateSetPreview(window);
        setBusyCursor(false);
        return;
    }
    switch (id) {
    case kOpen: pressOpen(window); break;
    case kBrowse: browse(window); break;
    case kAutomatic: setAutomatic(window); break;
    case kPick1:
    case kPick1 + 1:
    // Button and label ids run in parallel, so kPick1 + 2 fills kMember1 + 2. Both groups of ids
    // must stay consecutive.
    case kPick1 + 2: setControlText(window, kMember1 + (id - kPick1), selectedName(window)); break;
    default: break;
    }
}

PlatformWindow* createSetDialog(const SetDialogOwner& owner)
{
    WindowLayout layout;
    layout.caption = "Load fisheye set";
    layout.dialog = true;
    layout.x = 97;
    layout.y = 19;
    layout.w = 345;
    layout.h = 288;
    layout.style = wsCaption | wsSystemMenu;
    layout.backColour = rgb(180, 180, 160);
    layout.icon = "Video";
    auto* window = new PlatformWindow(owner.window, layout);
    window->setObjectName("fisheyeSetDialog");
    buildControls(window, setDialogTable());
    if (QListWidget* list = listOf(window)) {
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        list->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    }
    selectItem(window, kOrientation, desktopStitcher().settings.orientation - 1);
    // setShots survives from the previous opening, so the list has to show it again.
    for (int i = 0; i < 4; ++i)
        if (kShotChoices[i] == setShots)
            selectItem(window, kShots, i);
    // Matches openFisheyeSetDialog, which sets autoSetMode to 1 before it creates the window; the
    // Pic buttons are disabled below for the same reason.
    checkControl(window, kAutomatic, true);
    enableControl(window, kAutomatic, setShots == kDefaultSetShots);
    for (int k = 0; k < 3; ++k)
        enableControl(window, kPick1 + k, false);
    // owner is captured by value, so the callback holds its own copy and does not depend on the
    // caller's reference.
    window->onCommand = [window, owner](int id, int code) { setDialogCommand(window, owner, id, code); };
    window->onPaint = [window](int paneId, QPainter& painter) {
        if (paneId == kPreviewPane)
            paintSetPreview(painter, *window->control(kPreviewPane));
    };
    // Closing just sets the state; openFisheyeSetDialog deletes the window once the loop has
    // ended.
    window->onClose = [] {
        playDesktopCue("sound11", "mouse");
        setDialogState = 1;
    };
    return window;
}

// Steps 8 to 11: the paths, then the three pictures into their parts.
int loadSelectedSet(PlatformWindow* window, const SetDialogOwner& owner)
{
    if (owner.loadStarting)
        owner.loadStarting();
    Stitcher& stitcher = desktopStitcher();
    // Must be taken before the load changes the stitcher, since a failed load is undone from it.
    KeptPanorama kept = keepPanorama(stitcher);
    // Sets of other than three pictures go to the owner's loadGeneralSet as a list of paths, while
    // three-shot sets are loaded into parts 1 to 3 below. Both ways return -1 when loaded and 1
    // when abandoned.
    if (setShots != kDefaultSetShots) {
        const std::string first = pathInFolder(desktopStitcher().fisheyeFolder, selectedName(window));
        if (owner.setCaption)
            owner.setCaption(" Zentra " + first);
        std::vector<std::string> members = setMemberPaths(first, setShots);
        for (std::string& member : members)
            member = actualFilePath(member);
        // The window leaves the screen before the long load, and pending messages are processed so
        // that this shows. Its controls must have been read by now: it may be destroyed from here
        // on.
        window->hide();
        window->deleteLater();
        processPendingMessages();
        stitcher.project.busyFlag = 1;
        playDesktopCue("sound8", "cont");
        // An owner without this callback is treated like a failed load, so the panorama is
        // restored as well.
        if (!owner.loadGeneralSet || !owner.loadGeneralSet(members)) {
            restorePanorama(stitcher, std::move(kept));
            stitcher.project.busyFlag = 0;
            if (owner.loadAbandoned)
                owner.loadAbandoned();
            callHook(stitcher.uiHooks.repaintWindows);
            return 1;
        }
        playDesktopCue("sound6", "ok");
        stitcher.project.busyFlag = 0; // shown already: no set-loaded sequence follows
        stitcher.project.stageCode = 0;
        stitcher.project.previousStage = 0;
        return -1;
    }
    std::array<std::string, 3> paths;
    if (autoSetMode == 1) {
        const std::string first = pathInFolder(desktopStitcher().fisheyeFolder, selectedName(window));
        if (owner.setCaption)
            owner.setCaption(" Zentra " + first);
        paths = {first, setMemberPath(first, 1), setMemberPath(first, 2)};
    } else {
        for (int k = 0; k < 3; ++k)
            paths[k] = pathInFolder(desktopStitcher().fisheyeFolder, trimBlanks(controlText(window, kMember1 + k)));
    }
    std::array<std::string, 3>& fisheyePaths = desktopStitcher().fisheyePaths;
    // The list shows lower-cased names, so each path is mapped back to the file's real spelling
    // before it is opened.
    for (int k = 0; k < 3; ++k)
        fisheyePaths[k] = actualFilePath(paths[k]);

    window->hide();
    window->deleteLater();
    processPendingMessages();
    desktopStitcher().project.busyFlag = 1;
    // Empties the stitcher before the new parts arrive; by this point the old panorama can be
    // brought back just from kept.
    clearAllBuffers(desktopStitcher());
    playDesktopCue("sound8", "cont");
    for (int k = 0; k < 3; ++k) {
        // Parts count from 1. The first failure abandons the whole set, including parts that were
        // already loaded.
        if (!loadFisheyeIntoPart(desktopStitcher(), fisheyePaths[k], k + 1)) {
            restorePanorama(desktopStitcher(), std::move(kept));
            if (owner.loadAbandoned)
                owner.loadAbandoned();
            callHook(desktopStitcher().uiHooks.repaintWindows);
            return 1;
        }
    }
    playDesktopCue("sound6", "ok");
    desktopStitcher().project.stageCode = 0;
    desktopStitcher().project.previousStage = 0;
    return -1;
}

} // namespace

void fillFisheyeList(PlatformWindow* window, int mode)
{
    QListWidget* list = listOf(window);
    if (!list)
        return;
    // Keeps the list from emitting selection signals while it is emptied and refilled.
    const QSignalBlocker quiet(list);
    list->clear();
    std::string folder = mode == kListMode ? desktopStitcher().fisheyeFolder : desktopStitcher().logoFolder;
    if (mode == kListMode)
        setControlText(window, kFolderLabel, withTrailingSlash(folder));
    for (const std::string& item : setListItems(folderFileNames(folder), mode == kListMode))
        list->addItem(QString::fromStdString(item));
}

void updateSetPreview(PlatformWindow* window)
{
    const std::string name = selectedName(window);
    // Without a selection nothing is updated: labels, setIncomplete and lastListIndex keep their
    // earlier values.
    if (name.empty())
        return;
    const std::string p1 = pathInFolder(desktopStitcher().fisheyeFolder, name);
    if (!fileExists(actualFilePath(p1)))
        return;
    // A file that does not decode shows an empty pane and says so, rather
    // than the previous picture's size.
    PixelBuffer& currentPicture = desktopStitcher().currentPicture;
    // The picture is decoded straight into the stitcher's slot, which paintSetPreview draws from,
    // so the repaint has to follow this and the turn.
    const bool readable = loadPictureFile(currentPicture, actualFilePath(p1));
    if (!readable)
        currentPicture.release();
    else if (desktopStitcher().settings.orientation == kPortrait)
        currentPicture = turnQuarterLeft(currentPicture);
    if (QWidget* pane = window->control(kPreviewPane))
        pane->repaint();
    setControlText(window, kSizeLabel,
                   readable ? "Size of Fisheye: " + std::to_string(currentPicture.width) + "x" +
                                  std::to_string(currentPicture.height)
                            : "Cannot read " + name);
    QListWidget* list = listOf(window);
    lastListIndex = list ? list->currentRow() : -1;

    // Three labels: members 1 and 2, and the last member (3 for a
    // three-shot set); a missing member turns the label it counts under red.
    const std::vector<std::string> members = setMemberPaths(p1, setShots);
    // Cleared in both modes, but searched for missing members in automatic mode alone; manual mode
    // leaves the verdict to pressOpen.
    setIncomplete = 0;
    // Takes back the red of the previous selection before the members are tested again.
    setMemberColour(window, kMember1 + 1, kBlue);
    setMemberColour(window, kMember1 + 2, kBlue);
    if (autoSetMode == 1) {
        for (size_t k = 1; k < members.size(); ++k)
            if (!fileExists(actualFilePath(members[k]))) {
                setIncomplete = 1;
                // Label 2 stands for member 2, and label 3 for every later one: in a six-shot set
                // a missing member 4 (k = 3) turns label 3 red.
                setMemberColour(window, kMember1 + (k == 1 ? 1 : 2), kRed);
            }
        const std::string last = fileNamePart(members.back());
        setControlText(window, kMember1, " " + fileNamePart(p1));
        setControlText(window, kMember1 + 1, " " + fileNamePart(members[1]));
        setControlText(window, kMember1 + 2, members.size() > 3 ? " ... " + last : " " + last);
    }
    // Turns the row into the one-based form: row 0 is remembered as 1, and no current row (-1) as
    // 0.
    lastListIndex = lastListIndex + 1;
}

int openFisheyeSetDialog(const SetDialogOwner& owner)
{
    autoSetMode = 1;
    PlatformWindow* window = createSetDialog(owner);
    dialog = window;
    fillFisheyeList(window, kListMode);
    QListWidget* list = listOf(window);
    // The comparison respects case while the list items are lower-cased, so a name with capitals
    // finds nothing and the remembered or first row is used instead.
    const QList<QListWidgetItem*> given =
        list && !owner.selectItem.empty()
            ? list->findItems(QString::fromStdString(owner.selectItem), Qt::MatchFixedString | Qt::MatchCaseSensitive)
            : QList<QListWidgetItem*>();
    if (!given.isEmpty()) {
        selectRow(window, list->row(given.front()));
    } else if (lastListIndex >= 1) {
        clearPreviewPicture();
        // Undoes the one-based form; selectRow copes with a list that has become shorter.
        selectRow(window, lastListIndex - 1);
    } else {
        selectRow(window, 0);
    }
    updateSetPreview(window);
    window->show();

    for (;;) {
        // Reset on each round, because a value left from the last button press would end the loop
        // at once.
        setDialogState = 0;
        runModalLoop([] { return setDialogState == 0; });
        if (setDialogState == 1) {
            // Nothing is read from the window after a cancel, so it is deleted directly and dialog
            // becomes null.
            delete window;
            return 1;
        }
        // Open with no name selected does not load: the dialog simply waits again. This also
        // applies in manual mode with all three labels filled.
        if (!selectedName(window).empty())
            break;
    }
    return loadSelectedSet(window, owner);
}

PlatformWindow* fisheyeSetDialog()
{
    return dialog;
}

void raiseSetDialog()
{
    if (dialog) {
        dialog->raise();
        dialog->activateWindow();
    }
}

void closeWaitingSetDialog()
{
    // Has the same effect as the close box when the dialog is waiting. With no dialog open it does
    // nothing lasting, since the state is set to 0 before the next wait.
    setDialogState = 1;
}
