// What a desktop program is expected to do beyond its own layouts: Escape
// closes a dialog, the mouse wheel zooms both views, the positioning clock
// runs by itself, and the main window shows the first step until a set is
// loaded.

#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "acquisition/fisheye_positioning.h"
#include "app/acquisition/set_dialog.h"
#include "app/common/desktop_stitcher.h"
#include "app/common/menu_ids.h"
#include "app/shell/main_window_labels.h"
#include "app/shell/gui_state.h"
#include "app/shell/main_window.h"
#include "app/views/positioning_dialog.h"
#include "app/views/positioning_ids.h"
#include "app/views/viewer_window.h"
#include "app/views/window_set.h"
#include "app/views/zentra_window.h"
#include "app/views/tools_ids.h"
#include "engine/panorama_project.h"
#include "platform/controls.h"
#include "tests/app/gui_test_support.h"
#include "views/viewer_state.h"
#include "views/zentra_view.h"

namespace {

// Sends a wheel turn to the middle of the widget, with no button or key held. One notch is 120
// units of angle, so -2 gives -240, and a positive count turns the wheel away from the user.
// sendEvent delivers at once, so the caller can read the new zoom on its next line.
void turnWheel(QWidget* widget, int notches)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, notches * QWheelEvent::DefaultDeltasPerStep),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

} // namespace

class DesktopHabitsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { resetGuiState(); }
    void cleanup() { destroyMainWindow(); }

    void escapeClosesADialogAsItsCloseBoxDoes()
    {
        // The key press is queued before the dialog opens, because the call below returns after
        // the dialog has closed. The zero timer fires once the dialog's own event loop runs.
        QTimer::singleShot(0, [] {
            if (PlatformWindow* dialog = fisheyeSetDialog())
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QCOMPARE(openFisheyeSetDialog(SetDialogOwner{}), 1);

        // No set is loaded here, so the test supplies a 640 x 480 picture itself and releases it
        // when the dialog is done.
        desktopStitcher().positioning.shownPicture.allocate(640, 480);
        QTimer::singleShot(0, [] {
            if (PlatformWindow* dialog = positioningDialog())
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QCOMPARE(runPositioningDialog(nullptr), kPositioningCancelled);
        desktopStitcher().positioning.shownPicture.release();
    }

    // Reads the clock field twice with no key or mouse event between, so a difference can come
    // from the dialog's own timekeeping alone.
    void thePositioningClockRunsWithoutInput()
    {
        desktopStitcher().positioning.shownPicture.allocate(640, 480);
        QString first, later;
        QTimer::singleShot(0, [&first] { first = QString::fromStdString(controlText(positioningDialog(), PositioningId::clock)); });
        // 2100 ms spans two full seconds, so a clock shown in whole seconds has to change at least
        // once. This timer also closes the dialog, which lets the call below return.
        QTimer::singleShot(2100, [&later] {
            later = QString::fromStdString(controlText(positioningDialog(), PositioningId::clock));
            positioningDialog()->close();
        });
        runPositioningDialog(nullptr);
        desktopStitcher().positioning.shownPicture.release();
        QCOMPARE(first.size(), 8); // hh:mm:ss
        QVERIFY2(later != first, qPrintable(first + " then " + later));
    }

    void theWheelZoomsBothViews()
    {
        createMainWindow();
        createViews();
        preparePanorama(desktopStitcher(), 400, 300);
        fitZentraZoom();
        const float fitted = zentraView.zoomFactor;
        turnWheel(zentraSurface(), 1); // towards the screen: closer
        QVERIFY2(zentraView.zoomFactor < fitted, qPrintable(QString::number(zentraView.zoomFactor)));
        // Two notches back after one forward end a notch beyond the starting point. A single notch
        // would come back to about the fitted zoom and prove nothing.
        turnWheel(zentraSurface(), -2);
        QVERIFY(zentraView.zoomFactor > fitted);

        // In the viewer closer means a smaller field of view, and the zoom text in its tools
        // dialog has to follow the wheel too.
        const float fov = viewerState.fovDegrees;
        turnWheel(viewerSurface(), 1);
        QVERIFY(viewerState.fovDegrees < fov);
        QCOMPARE(QString::fromStdString(controlText(windowSet.toolsDialogs[kViewerIndex], ToolsId::zoomValue)),
                 QString::fromStdString(viewerZoomText(viewerState.fovDegrees)));
    }

    void theFirstStepShowsUntilASetIsLoaded()
    {
        createMainWindow();
        QWidget* hint = mainWindow->control(MainId::firstStepHint);
        QVERIFY(hint && hint->isVisible());
        QVERIFY(QString::fromStdString(controlText(mainWindow, MainId::firstStepHint)).contains("Open Fisheyes"));
        // No set is loaded in this test; enabling the panorama menus is the step that hides the
        // hint.
        enablePanoramaMenus();
        QVERIFY(!hint->isVisible());
    }
};

REGISTER_GUI_TEST(DesktopHabitsTest);
#include "test_desktop_habits.moc"
