#include "app/shell/startup.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include "common/settings_record.h"
#include "platform/shell_services.h"
#include "shell/shell_state.h"
#include "app/views/cursor_set.h"
#include "app/shell/gui_hooks.h"
#include "app/shell/main_window.h"
#include "app/shell/splash_screen.h"
#include "app/views/viewer_window.h"
#include "views/viewer_state.h"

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

} // namespace

int runStitcher()
{
    installGuiHooks();
    loadCursors();
    initDefaultSettings();
    QThread::msleep(100);
    logoFolder = currentFolder();
    loadSettingsFile();
    setViewerStartSize();

    if (runSplashScreen() == SplashOutcome::closed) {
        removeGuiHooks();
        return 0;
    }
    measureDisplay();
    allocateViewerImage(viewerImage);

    createMainWindow();
    runModalLoop([] { return mainWindowOpen; });
    destroyMainWindow();
    removeGuiHooks();
    return 0;
}
