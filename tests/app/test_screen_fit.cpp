// Every window of a session on screens of two sizes: the frames lie inside
// the screen's available area, the Zentra view below the main window, the
// viewer beside the view where there is room, and the Tools dialog at its
// own size where it fits and scrolling where it does not.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "app/acquisition/set_dialog.h"
#include "app/common/desktop_stitcher.h"
#include "app/common/menu_ids.h"
#include "app/shell/gui_state.h"
#include "app/shell/main_window.h"
#include "app/shell/options_dialog.h"
#include "app/views/positioning_dialog.h"
#include "app/views/positioning_ids.h"
#include "app/views/window_set.h"
#include "common/settings_record.h"
#include "engine/ui_hooks.h"
#include "imaging/jpeg_encoder.h"
#include "platform/dialog_units.h"
#include "platform/window_frame.h"
#include "tests/app/gui_test_support.h"

namespace {

// The frame of a window as the window manager will draw it.
QRect frameOf(const QWidget* window)
{
    return QRect(window->pos(), window->size().grownBy(frameMarginsOf(window)));
}

} // namespace

class ScreenFitTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder;
    QRect area;
    std::vector<QString> outside; // windows found off the area

    void check(const QWidget* window, const char* name)
    {
        if (!area.contains(frameOf(window)))
            outside.push_back(QString("%1 at %2,%3 %4x%5")
                                  .arg(name)
                                  .arg(frameOf(window).x())
                                  .arg(frameOf(window).y())
                                  .arg(frameOf(window).width())
                                  .arg(frameOf(window).height()));
    }

private slots:
    void initTestCase()
    {
        std::vector<uint32_t> pixels(size_t(640) * 480, 0x406080);
        for (int k = 1; k <= 3; ++k) {
            const QString path = folder.filePath(QString("room000%1.jpg").arg(k));
            QVERIFY(JPEGMAIN(path.toUtf8().constData(), pixels.data(), 640, 480, 32, 80) == 0);
        }
    }
    void init()
    {
        forgetPendingAnswers();
        resetGuiState();
        outside.clear();
    }
    void cleanup()
    {
        forgetPendingAnswers();
        destroyMainWindow();
        availableAreaStandIn = nullptr;
    }

    void everyWindowLiesInsideTheScreen_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::newRow("1600 x 1000") << QRect(0, 0, 1600, 1000);
        QTest::newRow("1280 x 720") << QRect(0, 0, 1280, 720);
        QTest::newRow("800 x 500, a panel on top") << QRect(0, 30, 800, 470);
    }
    void everyWindowLiesInsideTheScreen()
    {
        QFETCH(QRect, screen);
        area = screen;
        availableAreaStandIn = [screen](const QWidget*) { return screen; };
        const bool roomy = screen.height() >= 1000;

        createMainWindow();
        check(mainWindow, "main window");
        PlatformWindow* mainTools = windowSet.toolsDialogs[kMainIndex];
        QVERIFY(mainTools->isVisible());
        check(mainTools, "Tools");
        if (roomy)
            QCOMPARE(mainTools->size(), QSize(150, 670));
        // Scrolled or not, the Tools keep the room their controls were laid out in.
        QVERIFY(mainTools->client()->height() >= dialogY(390));

        // The set dialog and the positioning dialog while they wait.
        desktopStitcher().fisheyeFolder = withTrailingSlash(folder.path().toStdString());
        lastListIndex = 0;
        actOnNextWindow("fisheyeSetDialog", [this](QWidget* dialog) {
            check(dialog, "set dialog");
            actOnNextWindow("positioningDialog", [this](QWidget* positioning) {
                check(positioning, "positioning dialog");
                static_cast<PlatformWindow*>(positioning)->command(PositioningId::runStitching, kClicked);
            });
            static_cast<PlatformWindow*>(dialog)->command(setdlg::kOpen, kClicked);
        });
        mainCommand(MenuId::openFisheyes, 0);
        QVERIFY(desktopStitcher().uiHooks.viewsCreated);

        PlatformWindow* zentra = windowSet.topWindows[kZentraIndex];
        PlatformWindow* viewer = windowSet.topWindows[kViewerIndex];
        check(zentra, "Zentra view");
        QVERIFY(frameOf(zentra).top() > frameOf(mainWindow).bottom());
        viewer->show();
        check(viewer, "viewer");
        if (roomy)
            QVERIFY(!frameOf(viewer).intersects(frameOf(zentra)));
        mainCommand(MenuId::viewerSize640, 0);
        check(viewer, "viewer at 640 x 480");
        for (int p = 1; p <= 3; ++p)
            if (windowSet.toolsDialogs[p]->isVisible())
                check(windowSet.toolsDialogs[p], "Tools of a view");

        PlatformWindow* options = buildOptionsDialog(mainWindow);
        options->show();
        check(options, "options dialog");
        delete options;

        QVERIFY2(outside.empty(), qPrintable(QStringList(outside.begin(), outside.end()).join("; ")));
    }
};

REGISTER_GUI_TEST(ScreenFitTest);
#include "test_screen_fit.moc"
