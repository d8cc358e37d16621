/*
 * Creates the main window with its menu and buttons, carries out their commands, and makes and
 * removes the other windows. Menu items, shortcuts and buttons share their ids and meet in
 * mainCommand, which drops them while the engine is busy. openFisheyeSet runs the set dialog and,
 * after the first loaded set, has createViews make the Zentra view and the viewer. At the end
 * exitProgram only stops and hides the windows; destroyMainWindow deletes the main one and lets go
 * of the window set.
 */
#include "app/shell/main_window.h"

#include <algorithm>

#include "acquisition/fisheye_positioning.h"
#include "app/acquisition/set_dialog.h"
#include "app/common/desktop_stitcher.h"
#include "app/common/menu_ids.h"
#include "app/shell/main_window_labels.h"
#include "common/settings_record.h"
#include "app/common/desktop_sound.h"
#include "app/views/tools_ids.h"
#include "app/shell/general_set.h"
#include "engine/assembly.h"
#include "engine/compile_driver.h"
#include "engine/kept_panorama.h"
#include "engine/nadir_logo.h"
#include "engine/panorama_project.h"
#include "engine/sharpen.h"
#include "engine/ui_hooks.h"
#include "platform/controls.h"
#include "platform/resources.h"
#include "platform/shell_services.h"
#include "platform/window_frame.h"
#include "shell/program_info.h"
#include "shell/shell_state.h"
#include "app/shell/about_box.h"
#include "app/shell/help_menu.h"
#include "app/shell/nadir_logo_dialog.h"
#include "app/shell/options_dialog.h"
#include "app/shell/save_command.h"
#include "app/shell/user_settings_dialogs.h"
#include "app/views/tooltip_texts.h"
#include "app/views/tooltips.h"
#include "app/views/viewer_window.h"
#include "app/views/window_set.h"
#include "app/views/zentra_window.h"
#include "views/viewer_state.h"
#include "views/zentra_view.h"
#include "app/shell/gui_state.h"
#include "engine/stitcher.h"

PlatformWindow* mainWindow = nullptr;
// Turns false in exitProgram, while the window itself still exists; the pointer above becomes null
// only in destroyMainWindow.
bool mainWindowOpen = false;

namespace {

constexpr Colour kGreen = rgb(0, 255, 0);
constexpr Colour kBlack = rgb(0, 0, 0);
// Below this height the Zentra view rather covers the main window's lower edge.
constexpr int kLeastZentraHeight = 150;
constexpr const char* kFirstStepHint =
    "To begin: File > Open Fisheyes (Ctrl+O) and choose the first picture of a set of three.";

using M = MenuEntry;

// The mark in the menu holds the state. Callers such as the sound and tooltip items toggle it
// first and then read it back into their own variable.
void toggleMenuItem(int id)
{
    checkMenuItem(mainWindow, id, !menuItemChecked(mainWindow, id));
}

void repaintTopWindows()
{
    for (PlatformWindow* window : windowSet.topWindows)
        if (window)
            window->repaint();
}

// What the windows show of the panorama a new set is to replace, put back
// when the set is abandoned (the engine puts back the panorama itself).
struct KeptViews {
    QString caption;
    std::string fisheyeSize;
    // Empty when the viewer's Tools dialog did not exist; restoreViews writes it back only to a
    // dialog that does.
    std::string viewerZoom;
    ZentraViewState zentra;
    ViewerState viewer;
};

KeptViews keepViews()
{
    PlatformWindow* viewerTools = windowSet.toolsDialogs[kViewerIndex];
    return {mainWindow->windowTitle(), controlText(mainWindow, MainId::fisheyeSize),
            viewerTools ? controlText(viewerTools, ToolsId::zoomValue) : std::string(), zentraView, viewerState};
}

void restoreViews(const KeptViews& kept)
{
    mainWindow->setWindowTitle(kept.caption);
    setControlText(mainWindow, MainId::fisheyeSize, kept.fisheyeSize);
    zentraView = kept.zentra;
    viewerState = kept.viewer;
    if (PlatformWindow* viewerTools = windowSet.toolsDialogs[kViewerIndex])
        setControlText(viewerTools, ToolsId::zoomValue, kept.viewerZoom);
    // The view states are assigned above before this runs, since the scroll range and the refresh
    // below work from them.
    updateZentraScroll(true);
    callHook(desktopStitcher().uiHooks.partValuesChanged);
    refreshViews(desktopStitcher());
}


void showInfoBox()
{
    // The message box handles messages while it waits, so the Info command can come a second time;
    // the flag keeps that from opening another box.
    if (dialogOpen.infoBox)
        return;
    dialogOpen.infoBox = true;
    messageBox(mainWindow, infoBoxText(), "Info", MessageButtons::ok, MessageIcon::information);
    dialogOpen.infoBox = false;
}

// The request stays unfilled while the engine is busy, so no tooltip text is given then.
void mainNotify(TooltipRequest& request)
{
    if (desktopStitcher().project.busyFlag)
        return;
    mainTooltipText(request, mainWindow);
}

// A close request is ignored while the engine works or while the exit question is already on
// screen; otherwise the answer to the question decides.
void mainClose()
{
    if (desktopStitcher().project.busyFlag || dialogOpen.exitConfirm)
        return;
    confirmExit();
}

} // namespace

// Runs the set dialog and carries on from its result. 1 ends without a new set; -1 means that the
// pictures are loaded, and the views are created if needed and filled. While the dialog is open, a
// second call only brings it to the front.
void openFisheyeSet(const std::string& selectItem)
{
    if (dialogOpen.setDialog) {
        raiseSetDialog();
        return;
    }
    desktopStitcher().positioning.positioningDone = 0;
    // Set before the pending messages run, so that a second Open command arriving there takes the
    // way above instead of starting another dialog.
    dialogOpen.setDialog = true;
    processPendingMessages();
    mainWindow->repaint();
    playDesktopCue("sound4", "name");
    SetDialogOwner owner;
    owner.window = mainWindow;
    owner.selectItem = selectItem;
    owner.orientationChanged = syncModeMenus;
    owner.setCaption = [](const std::string& caption) { mainWindow->setWindowTitle(QString::fromStdString(caption)); };
    // The callbacks below hold references to these two locals, so none of them may be called once
    // this function has returned.
    KeptViews kept;
    bool refused = false;
    owner.loadStarting = [&kept, &refused] {
        kept = keepViews();
        // The wrapper notes the refusal and passes it on to the hook it replaced. If a second load
        // starts from the same dialog, the wrappers nest and the first hook still reports once.
        const auto report = desktopStitcher().uiHooks.setRefused;
        desktopStitcher().uiHooks.setRefused = [&refused, report](const SetRefusal& refusal) {
            refused = true;
            callHook(report, refusal);
        };
    };
    owner.loadAbandoned = [&kept, &refused] {
        restoreViews(kept);
        // A picture that was refused has been told already; before the first
        // panorama there is nothing that stays.
        if (!refused && desktopStitcher().uiHooks.viewsCreated)
            messageBox(mainWindow, "The set was not opened: the panorama stays as it was.", "Load fisheye set",
                       MessageButtons::ok, MessageIcon::information);
    };
    owner.loadGeneralSet = [&refused](const std::vector<std::string>& paths) {
        std::string reason;
        if (openGeneralSet(desktopGeneralSet(), paths, reason)) {
            enablePanoramaMenus();
            return true;
        }
        // The reason is told right here, so loadAbandoned must not add its own message.
        refused = true;
        messageBox(mainWindow, "The set was not opened: " + reason, "Load fisheye set", MessageButtons::ok,
                   MessageIcon::information);
        return false;
    };
    const auto reportRefusal = desktopStitcher().uiHooks.setRefused;
    const int result = openFisheyeSetDialog(owner);
    // The wrapper refers to the local refused. Left installed, it would write to a variable that
    // no longer exists at the next refusal.
    desktopStitcher().uiHooks.setRefused = reportRefusal;
    if (result == 1) {
        // A load that was broken off may leave the flag set, and mainCommand would then ignore
        // every command.
        desktopStitcher().project.busyFlag = false;
        dialogOpen.setDialog = false;
    } else if (result == -1) {
        dialogOpen.setDialog = false;
        // The logo belongs to the panorama being replaced, so it goes before the new set is
        // stitched. The next call drops a general set only if the new panorama is not one itself.
        dropNadirLogo(desktopStitcher());
        forgetGeneralSetUnlessShown(desktopGeneralSet());
        // Needed before either branch below, as both fit the panorama into the Zentra view.
        if (!desktopStitcher().uiHooks.viewsCreated)
            createViews();
        // A general set is on screen already and only fits its view; a
        // three-shot set is stitched now, which fits the view itself.
        if (!desktopStitcher().project.generalSet)
            runSetLoadedSequence(desktopStitcher());
        else
            fitZentraZoom();
        // The sequence's own refreshes ran while the engine was busy, which the viewer waits out.
        refreshViews(desktopStitcher());
        playDesktopCue("sound11", "mouse");
        if (PlatformWindow* zentra = windowSet.topWindows[kZentraIndex])
            zentra->activateWindow();
    }
}

// The menu as a flat list: a popup line opens a level and its end line closes it, so the two must
// stay in pairs, also where popups are nested. An item that is grey here until a panorama exists
// must be named in enablePanoramaMenus, or it stays grey. syncModeMenus corrects the marks of the
// mode, compile and sound items; the marks for tooltip help and seam lines are not set by it and
// must match the start values of their variables.
const std::vector<MenuLine>& mainMenuTable()
{
    static const std::vector<MenuLine> table = {
        {M::popup, "&File"},
        {M::item, "&Open Fisheyes", MenuId::openFisheyes, "Ctrl+O"},
        {M::separator},
        {M::item, "&Info", MenuId::info, "Ctrl+N"},
        {M::item, "&Undo", MenuId::undo, "Ctrl+Z", miGrey},
        {M::item, "&Add the Logo", MenuId::addLogo, "Ctrl+A", miGrey},
        {M::separator},
        {M::item, "&Save", MenuId::save, "Ctrl+S", miGrey},
        {M::separator},
        {M::item, "&Exit", MenuId::exit, "Alt+F4"},
        {M::end},
        {M::popup, "&Modes"},
        {M::popup, "&Fisheye mode"},
        {M::item, "&Portait", MenuId::portrait, nullptr, miChecked},
        {M::separator},
        {M::item, "&Landscape", MenuId::landscape},
        {M::end},
        {M::popup, "&Viewer window size", 0, nullptr, miGrey},
        {M::item, "&Size 300x224", MenuId::viewerSize300},
        {M::item, "&Size 320x240", MenuId::viewerSize320},
        {M::item, "&Size 360x270", MenuId::viewerSize360},
        {M::item, "&Size 400x300", MenuId::viewerSize400, nullptr, miChecked},
        {M::item, "&Size 480x360", MenuId::viewerSize480},
        {M::item, "&Size 640x480", MenuId::viewerSize640},
        {M::end},
        {M::separator},
        {M::popup, "&Compile options"},
        {M::item, "&Compile automatic", MenuId::compileAutomatic},
        {M::separator},
        {M::item, "&Compile manual", MenuId::compileManual, nullptr, miChecked},
        {M::end},
        {M::end},
        {M::popup, "&Tools"},
        {M::item, "Nadirix", MenuId::nadirix, "F7"},
        {M::separator},
        {M::item, "Sharpen", MenuId::sharpen, "F8", miGrey},
        {M::item, "Gaussian", MenuId::gaussian, "F9", miGrey},
        {M::item, "Auto align", MenuId::autoAlign, nullptr, miGrey},
        {M::end},
        {M::popup, "&Options"},
        {M::item, "&Options", MenuId::options, "Ctrl+T"},
        {M::separator},
        {M::item, "&Enable tooltip help", MenuId::tooltipHelp, nullptr, miChecked},
        {M::item, "&Enable line of the seam center", MenuId::seamLines, nullptr, miChecked},
        {M::separator},
        {M::item, "&Load a user's INI file", MenuId::loadUserSettings, nullptr, miGrey},
        {M::item, "&Save a user's INI file", MenuId::saveUserSettings, nullptr, miGrey},
        {M::separator},
        {M::item, "&Sound support OFF", MenuId::soundOff, "Ctrl+C"},
        {M::end},
        {M::popup, "&Help"},
        {M::item, "Contents", MenuId::contents, "F1"},
        {M::separator},
        {M::item, "&Equipment documentation", MenuId::equipmentDocs, "Ctrl+F2"},
        {M::item, "&Quick Start", MenuId::quickStart, "Ctrl+F3"},
        {M::item, "&Korvane on the Net", MenuId::makerWebsite, "Ctrl+H"},
        {M::separator},
        {M::item, "&About Stitcher", MenuId::about},
        {M::end},
    };
    return table;
}

// The bitmap buttons carry the ids of the menu commands, so mainCommand handles both alike. The
// disabled buttons are the ones enablePanoramaMenus switches on. The progress bar starts with
// width 0, one unit inside the sunken panel listed before it.
const std::vector<ControlEntry>& mainControlTable()
{
    using K = ControlKind;
    static const std::vector<ControlEntry> table = {
        {MainId::captionLabel, K::label, csSunken | csCentred, "Image transformation", 245, 0, 80, 10, kGreen, kBlack},
        {kUnnamedControl, K::label, csSunken, "", 325, 0, 114, 10},
        {MainId::progressBar, K::label, 0, " transform", 326, 1, 0, 8, rgb(255, 255, 0), rgb(0, 0, 255)},
        {MenuId::openFisheyes, K::bitmapButton, 0, "opent", 101, 1, 16, 16},
        {MenuId::save, K::bitmapButton, csDisabled, "savet", 118, 1, 16, 16},
        {MenuId::undo, K::bitmapButton, csDisabled, "undot", 137, 1, 16, 16},
        {MenuId::addLogo, K::bitmapButton, csDisabled, "backt", 154, 1, 16, 16},
        {MenuId::sharpen, K::bitmapButton, csDisabled, "sharpt", 171, 1, 16, 16},
        {MenuId::options, K::bitmapButton, 0, "propt", 190, 1, 16, 16},
        {MenuId::nadirix, K::bitmapButton, 0, "logot", 207, 1, 16, 16},
        {MenuId::contents, K::bitmapButton, 0, "helpt", 225, 1, 16, 16},
        {MainId::fisheyeSize, K::label, csSunken | csCentred, " Size of fisheye:", 440, 0, 101, 10, rgb(255, 220, 20), kBlack},
        {MainId::startDate, K::label, csSunken | csCentred, "", 631, 0, 42, 10, kGreen, kBlack},
        {MainId::firstStepHint, K::label, 0, kFirstStepHint, 245, 12, 428, 10, rgb(0, 0, 128), kNoColour},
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
    mainWindow = new PlatformWindow(nullptr, layout);
    // The count is raised before subclassTopWindow adds the window. createViews keeps the same
    // order with 2 and 3.
    windowSet.createdWindowCount = 1;
    subclassTopWindow(mainWindow);

    attachMenu(mainWindow, mainMenuTable());
    // The marks follow the settings read at start-up, not the menu's first state.
    syncModeMenus();
    buildControls(mainWindow, mainControlTable());
    setControlText(mainWindow, MainId::startDate, startDateText());
    installMenuAccelerators(mainWindow, mainMenuTable());

    // Connected before the window is shown, so the user's first command or close request already
    // finds its handler.
    mainWindow->onCommand = mainCommand;
    mainWindow->onNotify = mainNotify;
    mainWindow->onClose = mainClose;
    createMainTooltips(mainWindow);
    mainWindowOpen = true;
    mainWindow->show();
    // The window manager frames the window around the position it was given:
    // once the frame is known, the frame itself goes to the top left corner
    // of the screen's free area.
    mainWindow->onFramePlaced = [] {
        const int active = windowSet.activeWindowIndex;
        if (active != 0 && windowSet.toolsDialogs[active])
            toolsSwitch(windowSet.toolsDialogs[active], nullptr);
    };
    mainWindow->placeFrameAt(availableArea(mainWindow).topLeft());
    return mainWindow;
}

// The window set is released first, while the windows it points to still have their owner.
// Clearing viewsCreated lets a later main window get new views; createViews would otherwise return
// at once.
void destroyMainWindow()
{
    releaseWindowSet();
    delete mainWindow;
    mainWindow = nullptr;
    mainWindowOpen = false;
    desktopStitcher().uiHooks.viewsCreated = false;
}

// The settings decide and the marks follow. Both items of a pair are set from the same value, so
// choosing one clears the other. It needs the main window and its menu to exist.
void syncModeMenus()
{
    SettingsRecord& settings = desktopStitcher().settings;
    checkMenuItem(mainWindow, MenuId::portrait, settings.orientation == kPortrait);
    checkMenuItem(mainWindow, MenuId::landscape, settings.orientation == kLandscape);
    checkMenuItem(mainWindow, MenuId::compileAutomatic, settings.compileMode == kCompileAutomatic);
    checkMenuItem(mainWindow, MenuId::compileManual, settings.compileMode == kCompileManual);
    checkMenuItem(mainWindow, MenuId::soundOff, settings.soundOff == 1);
}

// Called when a panorama is there to work on; calling it again changes nothing. Menu items and
// buttons with the same id are switched separately, hence the two lists, and Gaussian, Auto align
// and the user settings have no button.
void enablePanoramaMenus()
{
    if (QWidget* hint = mainWindow->control(MainId::firstStepHint))
        hint->hide();
    for (int id : {MenuId::undo, MenuId::addLogo, MenuId::save, MenuId::sharpen, MenuId::gaussian,
                   MenuId::autoAlign, MenuId::loadUserSettings, MenuId::saveUserSettings})
        enableMenuItem(mainWindow, id, true);
    // The popup has no id of its own in the table, so it is found through one of its items.
    enableMenuPopupOf(mainWindow, MenuId::viewerSize300, true);
    for (int id : {MenuId::save, MenuId::undo, MenuId::addLogo, MenuId::sharpen})
        enableControl(mainWindow, id, true);
}

namespace {

// The viewer goes beside the Zentra view where the screen has room for it,
// else into the bottom right corner of the screen, over the view's corner.
void placeBesideZentraView(PlatformWindow* viewer, const PlatformWindow* zentra)
{
    const QRect area = availableArea(viewer);
    const QMargins frame = frameMarginsOf(viewer);
    const QSize whole = viewer->size().grownBy(frame);
    // QRect::right() is the last column inside the area, hence the 1s. With the area ending at
    // column 1279 and a framed width of 300, a Zentra frame ending at 900 gives x 901 and a last
    // column of 1200, which fits. A frame ending at 1000 would need column 1300, so x becomes 980
    // and the viewer ends at 1279.
    QPoint place(zentra->frameRight() + 1, zentra->pos().y());
    if (place.x() + whole.width() - 1 > area.right())
        place = QPoint(area.right() - whole.width() + 1, area.bottom() - whole.height() + 1);
    // The place is worked out with the frame included, while the size handed on is the viewer's
    // own without it.
    viewer->placeWindow(placeInside(QRect(place, whole), area), viewer->size());
}

} // namespace

// Makes the Zentra view and the viewer once for each main window; without a main window, or with
// the views already there, it does nothing. Both are created first, then the Zentra view is placed
// and shown, because the viewer's place depends on where that view ends up.
void createViews()
{
    if (desktopStitcher().uiHooks.viewsCreated || !mainWindow)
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

    // The Zentra view's frame starts below the main window's, so that raising
    // the main window never covers the view's caption; on a low screen the
    // view is made lower to fit below it.
    // It also starts right of the Tools dialog, which a scroll bar widens on
    // a low screen.
    const PlatformWindow* tools = windowSet.toolsDialogs[kMainIndex];
    const int toolsRight = tools ? tools->frameRight() + 1 : 0;
    // Takes the larger of the two left edges: with the view at 196 and a Tools frame ending at 229
    // it moves to 230. Without a Tools dialog toolsRight is 0 and the layout's x stays.
    zentra->move(std::max(zentra->pos().x(), toolsRight), mainWindow->frameBottom() + 1);
    const QMargins frame = frameMarginsOf(zentra);
    // The rows left for the view's content. With the area ending at row 767, the main frame at 89
    // and the view's own frame taking 34, it is 767 - 89 - 34 = 644, so a view 700 high is cut to
    // 644. If fewer than kLeastZentraHeight rows remain, the height stays as it is.
    const int roomBelow = availableArea(zentra).bottom() - mainWindow->frameBottom() - frame.top() - frame.bottom();
    if (zentra->height() > roomBelow && roomBelow >= kLeastZentraHeight)
        zentra->resize(zentra->width(), roomBelow);

    // Each window's first message after joining the set creates its Tools
    // dialog: showing the Zentra view, and giving the hidden viewer its icon.
    startZentraView(zentra);
    zentra->show();
    startViewer(viewer);
    placeBesideZentraView(viewer, zentra);
    viewer->setWindowIcon(resourceIcon("VIDEO"));
    // Runs until exitProgram stops it.
    viewer->setWindowTimer(kViewerTimer, 80);
    // Set last, so hooks that run while the windows are being built still see the views as
    // missing.
    desktopStitcher().uiHooks.viewsCreated = true;
}

void confirmExit()
{
    // Keeps mainClose and the Exit item from asking again while the question is open. After a yes
    // it stays set, so no second question comes up during the exit; only another answer clears it.
    dialogOpen.exitConfirm = true;
    // A waiting set dialog is closed before the question and stays closed even if the answer is
    // no.
    closeWaitingSetDialog();
    if (messageBox(mainWindow, "Are you sure?", "Exit IDE", MessageButtons::yesNo, MessageIcon::exclamation) ==
        kAnswerYes)
        exitProgram();
    else
        dialogOpen.exitConfirm = false;
}

void exitProgram()
{
    // confirmExit has done this already, but a direct call of exitProgram has not.
    closeWaitingSetDialog();
    // Played synchronously, so that the sound is over before the windows vanish.
    playDesktopCue("sound10", "exit", SoundMode::synchronous);
    // The timer has to stop before the viewer's image is released at the end, or a late tick could
    // still draw from it.
    if (PlatformWindow* viewer = windowSet.topWindows[kViewerIndex])
        viewer->killWindowTimer(kViewerTimer);
    for (PlatformWindow* window : windowSet.toolsDialogs)
        if (window)
            window->hide();
    for (PlatformWindow* window : windowSet.topWindows)
        if (window)
            window->hide();
    mainWindowOpen = false;
    releaseViewerImage(viewerImage);
}

// Carries out a command from the menu, a shortcut or a button. While the engine is busy it is
// dropped without a sound, not kept for later, because long steps let messages through in the
// middle of their work.
void mainCommand(int id, int)
{
    SettingsRecord& settings = desktopStitcher().settings;
    if (desktopStitcher().project.busyFlag)
        return;
    playDesktopCue("sound11", "mouse");
    switch (id) {
    case MenuId::openFisheyes: openFisheyeSet(); break;
    case MenuId::exit:
        if (!dialogOpen.exitConfirm)
            confirmExit();
        break;
    case MenuId::contents: openHelpDocument(mainWindow, "velmora.pdf"); break;
    case MenuId::equipmentDocs: openHelpDocument(mainWindow, "equipment.pdf"); break;
    case MenuId::quickStart: openHelpDocument(mainWindow, "quickstart.pdf"); break;
    case MenuId::info: showInfoBox(); break;
    case MenuId::save:
        mainWindow->repaint();
        // stageSwitch works from the stage code, so the code is set first; the stage is left
        // before the save begins.
        desktopStitcher().project.stageCode = kStageNone;
        stageSwitch(desktopStitcher());
        saveCommand(mainWindow, textOf(settings.saveFolder));
        break;
    case MenuId::undo:
        repaintTopWindows();
        // False means that no general set is on screen, and only then does the three-part undo
        // run.
        if (!undoGeneralSet(desktopGeneralSet()))
            undoPreview(desktopStitcher());
        break;
    case MenuId::addLogo:
        if (!dialogOpen.logoDialog)
            openNadirLogoDialog(mainWindow);
        break;
    case MenuId::about: showAboutBox(mainWindow); break;
    case MenuId::compileAutomatic:
    case MenuId::compileManual:
        // The setting is written first and the marks are derived from it, the reverse of the
        // toggled items, where the mark comes first.
        settings.compileMode = id == MenuId::compileAutomatic ? kCompileAutomatic : kCompileManual;
        syncModeMenus();
        break;
    case MenuId::tooltipHelp:
        toggleMenuItem(MenuId::tooltipHelp);
        tooltipsEnabled = menuItemChecked(mainWindow, MenuId::tooltipHelp);
        break;
    case MenuId::makerWebsite:
        playDesktopCue("sound15", "join");
        openDocument(makerWebAddress, [] {
            messageBox(mainWindow, std::string("No web browser could be started for ") + makerWebAddress + ".",
                       "Korvane on the Net", MessageButtons::ok, MessageIcon::exclamation);
        });
        break;
    case MenuId::soundOff:
        toggleMenuItem(MenuId::soundOff);
        settings.soundOff = menuItemChecked(mainWindow, MenuId::soundOff) ? 1 : 0;
        break;
    case MenuId::viewerSize300: case MenuId::viewerSize320: case MenuId::viewerSize360: case MenuId::viewerSize400: case MenuId::viewerSize480: case MenuId::viewerSize640:
        // The ids of the six sizes must follow one another without gaps: the index is the distance
        // from the base, and the loop below steps through them one by one. The mark moves only
        // when setViewerSize returns true.
        settings.viewerSizeIndex = id - MenuId::viewerSizeIndexBase;
        if (setViewerSize(settings.viewerSizeIndex))
            for (int size = MenuId::viewerSize300; size <= MenuId::viewerSize640; ++size)
                checkMenuItem(mainWindow, size, size == id);
        break;
    case MenuId::portrait:
    case MenuId::landscape:
        settings.orientation = id == MenuId::portrait ? kPortrait : kLandscape;
        syncModeMenus();
        break;
    case MenuId::options:
        if (!dialogOpen.options)
            openOptionsDialog(mainWindow);
        break;
    case MenuId::nadirix:
        // The logo converter beside this program, never one from the current directory.
        startProgram(programFolder() + "nadirix");
        break;
    case MenuId::sharpen:
        // Changes the panorama itself but does not show it, so the views are refreshed afterwards.
        sharpenPanorama(desktopStitcher());
        refreshViews(desktopStitcher());
        break;
    case MenuId::loadUserSettings: loadUserSettings(mainWindow, textOf(settings.saveFolder)); break;
    case MenuId::saveUserSettings: saveUserSettings(mainWindow, textOf(settings.saveFolder)); break;
    case MenuId::gaussian:
        // The flag and the menu mark are flipped separately and must therefore start out equal:
        // off and unmarked. The flag changes before the panorama is assembled again.
        desktopStitcher().project.gaussianOn = !desktopStitcher().project.gaussianOn;
        toggleMenuItem(MenuId::gaussian);
        assemblePanorama(desktopStitcher());
        break;
    case MenuId::autoAlign: {
        // The lens and a pose per shot found by the general alignment; undone
        // in one step.
        std::string reason;
        // On success autoAlignGeneralSet has refreshed the views and the values itself, so only a
        // failure needs something here.
        if (!autoAlignGeneralSet(desktopGeneralSet(), reason))
            messageBox(mainWindow, "Auto align found no geometry for the set: " + reason, "Auto align",
                       MessageButtons::ok, MessageIcon::information);
        break;
    }
    case MenuId::seamLines:
        toggleMenuItem(MenuId::seamLines);
        seamLinesOn = menuItemChecked(mainWindow, MenuId::seamLines);
        // Before the first set there is no Zentra view to redraw; seamLinesOn keeps the choice
        // until then.
        if (PlatformWindow* zentra = windowSet.topWindows[kZentraIndex])
            zentra->update();
        break;
    default: break;
    }
}
