/*
 * Brings the program up in order and keeps it running until the main window is closed. runStitcher
 * installs the hooks, loads cursors and settings, shows the splash, then prepares the display data
 * and opens the main window; a picture given at the start leads openSetOfPicture to queue its set
 * for opening. Both ways out remove the hooks again.
 */
#include "app/shell/startup.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "app/common/desktop_stitcher.h"
#include "acquisition/set_naming.h"
#include "common/settings_record.h"
#include "engine/panorama_project.h"
#include "platform/shell_services.h"
#include "shell/blend_choice.h"
#include "shell/shell_state.h"
#include "app/views/cursor_set.h"
#include "app/shell/gui_hooks.h"
#include "app/shell/main_window.h"
#include "app/shell/splash_screen.h"
#include "app/views/viewer_window.h"
#include "views/viewer_state.h"
#include "app/shell/gui_state.h"
#include "engine/stitcher.h"

namespace {

// The display is measured only: this platform offers no display-mode switch.
void measureDisplay()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    savedDisplay.width = screen->geometry().width();
    savedDisplay.height = screen->geometry().height();
    savedDisplay.bitsPerPixel = screen->depth();
    displayWasSwitched = false;
}

// The set dialog on the picture's folder, its set selected, once the main
// window's loop runs.
void openSetOfPicture(const std::string& picture)
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(picture, error);
    if (error)
        return;
    // For "/pics/A1.JPG" this gives the folder "/pics/", and the name below becomes "a1.jpg".
    const std::string folder = withTrailingSlash(path.parent_path().string());
    desktopStitcher().fisheyeFolder = folder;
    std::string name = path.filename().string();
    // tolower is undefined for most negative values, so the character is taken as unsigned char.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::string item = setStartFor(name, setListItems(folderFileNames(folder), true));
    // The zero timer fires when the event loop gets to run, which is after this function has
    // returned; the item is therefore captured by value.
    QTimer::singleShot(0, [item] { openFisheyeSet(item); });
}

} // namespace

int runStitcher(const std::string& givenPicture)
{
    installGuiHooks();
    loadCursors();
    Stitcher& stitcher = desktopStitcher();
    // The defaults must be filled before loadSettingsFile, which is handed them.
    initDefaultSettings(stitcher.defaultSettings);
    QThread::msleep(100);
    stitcher.logoFolder = currentFolder();
    loadSettingsFile(stitcher.settings, stitcher.defaultSettings, stitcher.settingsFolder, stitcher.fisheyeFolder);
    setViewerStartSize();

    if (runSplashScreen() == SplashOutcome::closed) {
        removeGuiHooks();
        return 0;
    }
    measureDisplay();
    allocateViewerImage(viewerImage);
    desktopStitcher().project.blendMode = readBlendChoice(stitcher.settingsFolder);

    createMainWindow();
    if (!givenPicture.empty())
        openSetOfPicture(givenPicture);
    runModalLoop([] { return mainWindowOpen; });
    destroyMainWindow();
    removeGuiHooks();
    return 0;
}
