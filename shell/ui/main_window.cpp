/*
 * Builds the main window with its menu, toolbar and shortcuts, and carries out their commands. The
 * tables share command ids, so the different ways to give a command end in the same case of
 * mainCommand. Loading a fisheye set creates the Zentra view and the viewer on first use. Settings
 * and project flags hold the state, and syncModeMenus copies the mode settings to the menu marks.
 * Leaving takes two stages: exitProgram hides the windows, destroyMainWindow releases them.
 */
#include "shell/ui/main_window.h"

#include "acquisition/fisheye_positioning.h"
#include "common/settings_record.h"
#include "common/sound_cues.h"
#include "engine/assembly.h"
#include "engine/compile_driver.h"
#include "engine/nadir_logo.h"
#include "engine/panorama_project.h"
#include "engine/sharpen.h"
#include "engine/ui_hooks.h"
#include "output/ui/save_command.h"
#include "platform/resources.h"
#include "platform/shell_services.h"
#include "shell/program_info.h"
#include "shell/shell_state.h"
#include "shell/ui/about_box.h"
#include "shell/ui/options_dialog.h"
#include "shell/ui/pending_commands.h"
#include "shell/ui/user_settings_dialogs.h"
#include "views/tooltip_texts.h"
#include "views/ui/tooltips.h"
#include "views/ui/window_set.h"

PlatformWindow* mainWindow = nullptr;
bool mainWindowOpen = false;

namespace {

constexpr int kViewerTimer = 1465;
constexpr Colour kGreen = rgb(0, 255, 0);
constexpr Colour kBlack = rgb(0, 0, 0);

using M = MenuEntry;

void toggleMenuItem(int id)
{
    checkMenuItem(mainWindow, id, !menuItemChecked(mainWindow, id));
}

void repaintTopWindows()
{
    // Slots of the window set can be null, so each is tested before use.
    for (PlatformWindow* window : windowSet.topWindows)
        if (window)
            window->repaint();
}

// Runs the fisheye set dialog and acts on its result. Result 1 clears the busy flag and changes no
// view; result -1 makes sure the views exist, runs the loaded sequence and brings the Zentra view
// to the front.
void openFisheyeSet()
{
    if (setDialogOpen) {
        pending::raiseSetDialog();
        return;
    }
    positioning.positioningDone = 0;
    // The guard is set before pending messages are processed, so a second open command arriving
    // there raises the dialog instead of opening another.
    setDialogOpen = 1;
    processPendingMessages();
    mainWindow->repaint();
    playSoundCue("sound4", "name");
    const int result = pending::openFisheyeSetDialog();
    if (result == 1) {
        project.busyFlag = 0;
        setDialogOpen = 0;
    } else if (result == -1) {
        setDialogOpen = 0;
        if (!viewsCreated)
            createViews();
        runSetLoadedSequence();
        playSoundCue("sound11", "mouse");
        if (PlatformWindow* zentra = windowSet.topWindows[2])
            zentra->activateWindow();
    }
}

void showInfoBox()
{
    if (infoBoxOpen)
        return;
    // Set for as long as the box is up, so a repeated Info command returns at once.
    infoBoxOpen = 1;
    messageBox(mainWindow, infoBoxText(), "Info", MessageButtons::ok, MessageIcon::information);
    infoBoxOpen = 0;
}

void mainNotify(TooltipRequest& request)
{
    // Returning leaves the request's text as it came, so this handler adds no tooltip while the
    // program is busy.
    if (project.busyFlag == 1)
        return;
    mainTooltipText(request, mainWindow);
}

// The close box only asks. The request is ignored while work is running or the exit question is
// already open.
void mainClose()
{
    if (project.busyFlag == 1 || exitConfirmOpen)
        return;
    confirmExit();
}

} // namespace

const std::vector<MenuLine>& mainMenuTable()
{
    // Each popup line opens a level that the matching end line closes, so the two must stay
    // balanced. The numbers are the ids mainCommand switches on. Entries greyed here wait for
    // enablePanoramaMenus.
    static const std::vector<MenuLine> table = {
        {M::popup, "&File"},
        {M::item, "&Open Fisheyes", 402, "Ctrl+O"},
        {M::separator},
        {M::item, "&Info", 409, "Ctrl+N"},
        {M::item, "&Undo", 429, "Ctrl+Z", miGrey},
        {M::item, "&Add the Logo", 430, "Ctrl+A", miGrey},
        {M::separator},
        {M::item, "&Save", 410, "Ctrl+S", miGrey},
        {M::separator},
        {M::item, "&Exit", 404, "Alt+F4"},
        {M::end},
        {M::popup, "&Modes"},
        {M::popup, "&Fisheye mode"},
        {M::item, "&Portait", 522, nullptr, miChecked},
        {M::separator},
        {M::item, "&Landscape", 523},
        {M::end},
        {M::popup, "&Viewer window size", 0, nullptr, miGrey},
        {M::item, "&Size 300x224", 509},
        {M::item, "&Size 320x240", 510},
        {M::item, "&Size 360x270", 511},
        {M::item, "&Size 400x300", 512, nullptr, miChecked},
        {M::item, "&Size 480x360", 513},
        {M::item, "&Size 640x480", 514},
        {M::end},
        {M::separator},
        {M::popup, "&Compile options"},
        {M::item, "&Compile automatic", 444},
        {M::separator},
        {M::item, "&Compile manual", 445, nullptr, miChecked},
        {M::end},
        {M::end},
        {M::popup, "&Tools"},
        {M::item, "Nadirix", 614, "F7"},
        {M::separator},
        {M::item, "Sharpen", 615, "F8", miGrey},
        {M::item, "Gaussian", 618, "F9", miGrey},
        {M::end},
        {M::popup, "&Options"},
        {M::item, "&Options", 594, "Ctrl+T"},
        {M::separator},
        {M::item, "&Enable tooltip help", 478, nullptr, miChecked},
        {M::item, "&Enable line of the seam center", 3020, nullptr, miChecked},
        {M::separator},
        {M::item, "&Load a user's INI file", 616, nullptr, miGrey},
        {M::item, "&Save a user's INI file", 617, nullptr, miGrey},
        {M::separator},
        {M::item, "&Sound support OFF", 487, "Ctrl+C"},
        {M::end},
        {M::popup, "&Help"},
        {M::item, "Contents", 405, "F1"},
        {M::separator},
        {M::item, "&Equipment documentation", 406, "Ctrl+F2"},
        {M::item, "&Quick Start", 407, "Ctrl+F3"},
        {M::item, "&Korvane on the Net", 479, "Ctrl+H"},
        {M::separator},
        {M::item, "&About Stitcher", 442},
        {M::end},
    };
    return table;
}

const std::vector<Accelerator>& mainAccelerators()
{
    // The menu table shows these key names as text, while this table makes them work; a changed
    // shortcut has to be changed in both.
    static const std::vector<Accelerator> table = {
        {"Ctrl+O", 402}, {"Ctrl+N", 409}, {"Ctrl+S", 410}, {"Alt+F4", 404},  {"Ctrl+H", 479},
        {"Ctrl+C", 487}, {"Ctrl+T", 594}, {"F1", 405},     {"Ctrl+Z", 429},  {"Ctrl+A", 430},
        {"Ctrl+F2", 406}, {"Ctrl+F3", 407}, {"F7", 614},   {"F8", 615},      {"F9", 618},
    };
    return table;
}

const std::vector<ControlEntry>& mainControlTable()
{
    using K = ControlKind;
    // Buttons carry the id of their menu item, so a click runs the same command: 402 opens
    // fisheyes from either place. Label 504 starts empty and receives the date in
    // createMainWindow.
    static const std::vector<ControlEntry> table = {
        {501, K::label, csSunken | csCentred, "Image transformation", 245, 0, 80, 10, kGreen, kBlack},
        {-1, K::label, csSunken, "", 325, 0, 114, 10},
        {441, K::label, 0, " transform", 326, 1, 0, 8, rgb(255, 255, 0), rgb(0, 0, 255)},
        {402, K::bitmapButton, 0, "opent", 101, 1, 16, 16},
        {410, K::bitmapButton, csDisabled, "savet", 118, 1, 16, 16},
        {429, K::bitmapButton, csDisabled, "undot", 137, 1, 16, 16},
        {430, K::bitmapButton, csDisabled, "backt", 154, 1, 16, 16},
        {615, K::bitmapButton, csDisabled, "sharpt", 171, 1, 16, 16},
        {594, K::bitmapButton, 0, "propt", 190, 1, 16, 16},
        {614, K::bitmapButton, 0, "logot", 207, 1, 16, 16},
        {405, K::bitmapButton, 0, "helpt", 225, 1, 16, 16},
        {505, K::label, csSunken | csCentred, " Size of fisheye:", 440, 0, 101, 10, rgb(255, 220, 20), kBlack},
        {504, K::label, csSunken | csCentred, "", 631, 0, 42, 10, kGreen, kBlack},
    };
    return table;
}

PlatformWindow* createMainWindow()
{
    WindowLayout layout;
    layout.caption = programTitle;
    layout.w = 678;
    layout.h = 30;
    layout.style = wsCaption | wsSystemMenu | wsMinimiseBox;
    layout.icon = "VIDEO";
    // The global is set before anything else is built, because syncModeMenus reaches the window
    // through it.
    mainWindow = new PlatformWindow(nullptr, layout);
    windowSet.createdWindowCount = 1;
    subclassTopWindow(mainWindow);

    // The menu has to be attached before syncModeMenus can set marks on its items.
    attachMenu(mainWindow, mainMenuTable());
    // The marks follow the settings read at start-up, not the menu's first state.
    syncModeMenus();
    buildControls(mainWindow, mainControlTable());
    setControlText(mainWindow, 504, startDateText());
    installAccelerators(mainWindow, mainAccelerators());

    // The handlers are in place before the window is shown, so the first click or close request
    // already finds them.
    mainWindow->onCommand = mainCommand;
    mainWindow->onNotify = mainNotify;
    mainWindow->onClose = mainClose;
    createMainTooltips(mainWindow);
    mainWindowOpen = true;
    mainWindow->show();
    return mainWindow;
}

void destroyMainWindow()
{
    // The window set is released while the main window still exists. Clearing the pointer and
    // viewsCreated afterwards lets a new main window create its views again.
    releaseWindowSet();
    delete mainWindow;
    mainWindow = nullptr;
    mainWindowOpen = false;
    viewsCreated = 0;
}

void syncModeMenus()
{
    // Each pair acts like radio buttons: orientation 1 marks 522 and unmarks 523, 2 does the
    // reverse, and any other value leaves both unmarked.
    checkMenuItem(mainWindow, 522, settings.orientation == 1);
    checkMenuItem(mainWindow, 523, settings.orientation == 2);
    checkMenuItem(mainWindow, 444, settings.compileMode == 1);
    checkMenuItem(mainWindow, 445, settings.compileMode == 2);
    checkMenuItem(mainWindow, 487, settings.soundOff == 1);
}

void enablePanoramaMenus()
{
    for (int id : {429, 430, 410, 615, 618, 616, 617})
        enableMenuItem(mainWindow, id, true);
    // The viewer size popup has no id of its own, so it is reached through 509, its first item.
    enableMenuPopupOf(mainWindow, 509, true);
    // These are the buttons that start disabled in mainControlTable; the other ids enabled above
    // exist in the menu only.
    for (int id : {410, 429, 430, 615})
        enableControl(mainWindow, id, true);
}

void createViews()
{
    // Does nothing on a second call, or without a main window to own the views.
    if (viewsCreated || !mainWindow)
        return;
    WindowLayout zentraLayout;
    zentraLayout.caption = "Main rect window";
    zentraLayout.x = 98;
    zentraLayout.y = 19;
    zentraLayout.w = 576;
    zentraLayout.h = 370;
    zentraLayout.style = wsCaption | wsSystemMenu | wsSizingBorder | wsMinimiseBox | wsMaximiseBox;
    zentraLayout.textColour = rgb(255, 255, 255);
    zentraLayout.backColour = rgb(180, 180, 160);
    zentraLayout.icon = "VIDEO";
    // The count is raised before the window is built and joins the set. It matches the slot used
    // elsewhere: topWindows[2] is the Zentra view, topWindows[3] the viewer.
    windowSet.createdWindowCount = 2;
    auto* zentra = new PlatformWindow(mainWindow, zentraLayout);
    subclassTopWindow(zentra);

    WindowLayout viewerLayout;
    viewerLayout.caption = "[360] panoramic viewer";
    viewerLayout.x = 98;
    viewerLayout.y = 130;
    viewerLayout.w = 267;
    viewerLayout.h = 185;
    viewerLayout.style = wsCaption | wsSystemMenu;
    windowSet.createdWindowCount = 3;
    auto* viewer = new PlatformWindow(mainWindow, viewerLayout);
    subclassTopWindow(viewer);

    // Each window's first message after joining the set creates its Tools
    // dialog: showing the Zentra view, and giving the hidden viewer its icon.
    pending::startZentraView(zentra);
    zentra->show();
    pending::startViewer(viewer);
    viewer->setWindowIcon(resourceIcon("VIDEO"));
    // exitProgram stops this timer by the same id.
    viewer->setWindowTimer(kViewerTimer, 80);
    viewsCreated = 1;
}

void confirmExit()
{
    // Blocks a second question while this one is open. It is cleared only when the answer is not
    // yes, so after a yes further close requests are ignored.
    exitConfirmOpen = 1;
    pending::closeWaitingSetDialog();
    if (messageBox(mainWindow, "Are you sure?", "Exit IDE", MessageButtons::yesNo, MessageIcon::exclamation) ==
        kAnswerYes)
        exitProgram();
    else
        exitConfirmOpen = 0;
}

void exitProgram()
{
    pending::closeWaitingSetDialog();
    // Played synchronously, so that the sound ends before the windows disappear.
    playSoundCue("sound10", "exit", SoundMode::synchronous);
    if (PlatformWindow* viewer = windowSet.topWindows[3])
        viewer->killWindowTimer(kViewerTimer);
    for (PlatformWindow* window : windowSet.toolsDialogs)
        if (window)
            window->hide();
    for (PlatformWindow* window : windowSet.topWindows)
        if (window)
            window->hide();
    // The windows are hidden but not deleted here; destroyMainWindow does that and needs them
    // until then.
    mainWindowOpen = false;
    // Swapping with an empty vector gives the image memory back, whereas clear() would keep the
    // capacity.
    std::vector<uint8_t>().swap(viewerImageMemory);
}

void mainCommand(int id, int)
{
    // Commands given while the program is busy are dropped, not kept for later.
    if (project.busyFlag == 1)
        return;
    // The click comes before the command, so switching the sound off is still heard and switching
    // it on is not.
    playSoundCue("sound11", "mouse");
    switch (id) {
    case 402: openFisheyeSet(); break;
    case 404:
        if (!exitConfirmOpen)
            confirmExit();
        break;
    case 405: shellOpenFile(programFolder() + "velmora.pdf"); break;
    case 406: shellOpenFile(programFolder() + "equipment.pdf"); break;
    case 407: shellOpenFile(programFolder() + "quickstart.pdf"); break;
    case 409: showInfoBox(); break;
    case 410:
        mainWindow->repaint();
        project.stageCode = 0;
        stageSwitch();
        saveCommand(mainWindow, textOf(settings.saveFolder));
        break;
    case 429:
        repaintTopWindows();
        undoPreview();
        break;
    case 430:
        if (!logoDialogOpen)
            pending::openLogoDialog();
        break;
    case 442: showAboutBox(mainWindow); break;
    case 444:
    case 445:
        // The setting is changed first and the marks are then derived from it, so choosing 444
        // stores 1 and unmarks 445.
        settings.compileMode = id == 444 ? 1 : 2;
        syncModeMenus();
        break;
    case 478:
        // Here the menu mark is the state: it is flipped first, then read back into the variable.
        // Commands 487 and 3020 work the same way.
        toggleMenuItem(478);
        tooltipsEnabled = menuItemChecked(mainWindow, 478);
        break;
    case 479:
        playSoundCue("sound15", "join");
        shellOpenAddress(makerWebAddress);
        break;
    case 487:
        toggleMenuItem(487);
        settings.soundOff = menuItemChecked(mainWindow, 487) ? 1 : 0;
        break;
    case 509: case 510: case 511: case 512: case 513: case 514:
        // Maps 509 to 1 and 514 to 6, so the size items need consecutive ids in list order.
        settings.viewerSizeIndex = id - 508;
        pending::setViewerSize(settings.viewerSizeIndex);
        break;
    case 522:
    case 523:
        settings.orientation = id == 522 ? 1 : 2;
        syncModeMenus();
        break;
    case 594:
        if (!optionsOpen)
            openOptionsDialog(mainWindow);
        break;
    case 614:
        // The logo converter beside this program, never one from the current directory.
        startProgram(programFolder() + "nadirix");
        break;
    case 615:
        sharpenPanorama();
        refreshViews();
        break;
    case 616: loadUserSettings(mainWindow, textOf(settings.saveFolder)); break;
    case 617: saveUserSettings(mainWindow, textOf(settings.saveFolder)); break;
    case 618:
        // The mark is flipped rather than set from gaussianOn, so both have to start out alike.
        // The panorama is assembled last, once the flag has its new value.
        project.gaussianOn = project.gaussianOn ? 0 : 1;
        toggleMenuItem(618);
        assemblePanorama();
        break;
    case 3020:
        toggleMenuItem(3020);
        seamLinesOn = menuItemChecked(mainWindow, 3020);
        // The view may not have been created yet; if it exists, it is redrawn so that the seam
        // lines appear or vanish.
        if (PlatformWindow* zentra = windowSet.topWindows[2])
            zentra->update();
        break;
    default: break;
    }
}
