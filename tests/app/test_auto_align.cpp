#include <QApplication>
#include <QTest>
#include <filesystem>

#include "acquisition/fisheye_positioning.h"
#include "acquisition/set_naming.h"
#include "app/common/desktop_stitcher.h"
#include "app/common/menu_ids.h"
#include "common/settings_record.h"
#include "engine/compile_driver.h"
#include "engine/load_fisheye.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "platform/menus.h"
#include "app/shell/gui_state.h"
#include "app/shell/main_window.h"
#include "app/views/tools_ids.h"
#include "app/views/window_set.h"
#include "app/views/zentra_window.h"
#include "platform/controls.h"
#include "views/zentra_view.h"
#include "tests/app/gui_test_support.h"
#include "tools/synth/synth_trial.h"

// "Auto align" at the end of the Tools menu on a three-shot set stitched with
// Auto Lock: the general alignment (a lens and a pose per shot) brings the
// panorama closer to the truth, and undo brings back the three-part set as it
// was, in one step.
class AutoAlignTest : public QObject {
    Q_OBJECT

private:
    std::filesystem::path folder;
    SynthTrialSet set;

private slots:
    void initTestCase()
    {
        // One folder per run, so that test runs at the same time keep apart.
        folder = std::filesystem::temp_directory_path() /
                 ("velmora-gui-auto-align-" + std::to_string(QCoreApplication::applicationPid()));
        std::filesystem::create_directories(folder);
        SynthTrialSetup setup;
        setup.camera.width = 512;
        setup.camera.height = 384;
        setup.camera.centreX = 250;
        setup.camera.centreY = 190;
        setup.camera.diameter = 0.94 * 384;
        setup.exposure = {0.15, -0.15, 0};
        QCOMPARE(QString::fromStdString(renderSynthTrial(setup, folder.string(), set)), QString());
    }
    void cleanupTestCase() { std::filesystem::remove_all(folder); }
    void init() { resetGuiState(); }
    void cleanup()
    {
        destroyMainWindow();
    }

    void alignsTheSetAndUndoesInOneStep()
    {
        createMainWindow();
        QVERIFY(!menuItemEnabled(mainWindow, MenuId::autoAlign));
        // The set as the set dialog loads it, the positioning ending at once
        // on the circle Auto Lock finds.
        desktopStitcher().settings.autoLock = 1;
        desktopStitcher().uiHooks.runPositioningDialog = nullptr;
        desktopStitcher().fisheyePaths = set.pictures;
        desktopStitcher().positioning.positioningDone = 0;
        for (int k = 1; k <= 3; ++k)
            QVERIFY(loadFisheyeIntoPart(desktopStitcher(), set.pictures[k - 1], k));
        createViews();
        runSetLoadedSequence(desktopStitcher());
        QVERIFY(menuItemEnabled(mainWindow, MenuId::autoAlign));
        const PanoramaScore autoLock = scorePanorama(desktopStitcher().project, set.truth);
        const PixelStore before = desktopStitcher().project.panorama.pixels;
        const int32_t part3XBefore = desktopStitcher().project.part3X;

        bool busySeen = false;
        const auto processPending = desktopStitcher().uiHooks.processPendingMessages;
        desktopStitcher().uiHooks.processPendingMessages = [&] {
            busySeen = busySeen || desktopStitcher().project.busyFlag == 1;
            processPending();
        };
        mainCommand(MenuId::autoAlign, 0);
        const PanoramaScore aligned = scorePanorama(desktopStitcher().project, set.truth);
        QVERIFY(busySeen);
        QCOMPARE(desktopStitcher().project.busyFlag, 0);
        QVERIFY(desktopStitcher().project.generalSet);
        QVERIFY2(aligned.wholePsnr > autoLock.wholePsnr + 4,
                 qPrintable(QString("%1 -> %2 dB").arg(autoLock.wholePsnr).arg(aligned.wholePsnr)));
        desktopStitcher().uiHooks.processPendingMessages = processPending;
        // The new panorama is shown fitted, and the zoom field says so.
        const float fitted = zentraView.zoomFactor;
        fitZentraZoom();
        QCOMPARE(zentraView.zoomFactor, fitted);
        QCOMPARE(QString::fromStdString(controlText(windowSet.toolsDialogs[kZentraIndex], ToolsId::zoomValue)),
                 QString::fromStdString(zentraZoomText(fitted)));

        mainCommand(MenuId::undo, 0);
        QVERIFY(!desktopStitcher().project.generalSet);
        QCOMPARE(desktopStitcher().project.part3X, part3XBefore);
        QVERIFY(desktopStitcher().project.panorama.pixels == before);
        // A second undo is the plain one: nothing to take back.
        mainCommand(MenuId::undo, 0);
        QVERIFY(desktopStitcher().project.panorama.pixels == before);
    }
};

REGISTER_GUI_TEST(AutoAlignTest);
#include "test_auto_align.moc"
