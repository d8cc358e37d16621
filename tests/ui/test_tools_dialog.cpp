/*
 * Checks the Tools dialogs that go with the three top windows: their controls and first values,
 * their cursors, which one shows, and how engine hooks reach them. The dialogs and windows are
 * looked up in windowSet by an index from 1 to 3. createMainWindow() must come first and gives the
 * dialog at 1; createViews() then brings the set to three. Starting values are read from settings
 * and project during creation, so tests set those beforehand.
 */
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "common/settings_record.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "platform/controls.h"
#include "shell/ui/cursor_set.h"
#include "shell/ui/main_window.h"
#include "tests/ui/gui_test_support.h"
#include "views/ui/tools_dialog.h"
#include "views/ui/window_set.h"

namespace {

// Reads the set afresh at each call, so it follows windows as they are created; visibleTools()
// tests the result for null before using it.
PlatformWindow* tools(int p)
{
    return windowSet.toolsDialogs[p];
}

// Which Tools dialogs show, as "1", "2", "3" or a mix.
QString visibleTools()
{
    // Two dialogs showing at once would give a text such as "13", so comparing with "1" also
    // proves that the others are hidden.
    QString shown;
    for (int p = 1; p <= 3; ++p)
        if (tools(p) && tools(p)->isVisible())
            shown += QString::number(p);
    return shown;
}

// Hands the event straight to the window and returns once it is handled, so the checks do not
// depend on which window the platform really makes active.
void sendActivation(int p, bool active)
{
    QEvent event(active ? QEvent::WindowActivate : QEvent::WindowDeactivate);
    QApplication::sendEvent(windowSet.topWindows[p], &event);
}

// Cursors made from pictures share one shape value, so the hot spot and the pixels are needed to
// tell them apart.
bool sameCursor(const QCursor& a, const QCursor& b)
{
    return a.shape() == b.shape() && a.hotSpot() == b.hotSpot() && a.pixmap().toImage() == b.pixmap().toImage();
}

} // namespace

class ToolsDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Seam index, colour levels and window set are global and would otherwise carry over from the
    // test before.
    void init() { resetGuiState(); }
    void cleanup()
    {
        closePendingNote();
        destroyMainWindow();
    }

    // Sets a few stored values, creates the dialog, then checks that each listed id exists with
    // the right widget class and that the first texts and positions are right.
    void holdsEveryControlOfItsTable()
    {
        // Index 2 must select ".45" in list 604 and set project.seamSize to 0.45.
        settings.seamIndex = 2;
        project.verticalDistance = 1.02f;
        // These levels must not survive: creation puts the sliders at 127 and the levels with
        // them, as checked below.
        project.colourLevels = {10, 20, 30};
        createMainWindow();
        PlatformWindow* dialog = tools(1);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("Tools"));

        const struct {
            std::vector<int> ids;
            const char* kind;
        } kinds[] = {
            {{415, 3013, 411, 416, 3014, 412, 413, 414, 417, 3016, 3015, 432, 602, 424, 425, 427, 578, 579, 581,
              580, 582, 464, 5181, 5182, 5183, 598, 3231, 3232, 3233, 3030, 3022, 3023, 3024, 3025, 3027},
             "QPushButton"},
            {{2256, 3031, 8800, 551, 552, 553, 8801, 8802, 8803, 8804, 4001, 4002, 4003, 4006, 596, 605, 4007, 603,
              8805, 8806, 4004, 4005, 5081, 5082, 5083, 5089, 428, 4008},
             "QLabel"},
            {{8700, 8701, 4009}, "QGroupBox"},
            {{604, 4010, 4011}, "QComboBox"},
            {{599, 600, 601, 490, 491, 492}, "QSlider"},
        };
        for (const auto& kind : kinds)
            for (int id : kind.ids) {
                QWidget* control = dialog->control(id);
                QVERIFY2(control, qPrintable(QString::number(id)));
                // inherits() also accepts subclasses, so a control may be a specialised button or
                // label.
                QVERIFY2(control->inherits(kind.kind), qPrintable(QString::number(id)));
            }

        auto text = [&](int id) { return QString::fromStdString(controlText(dialog, id)); };
        QCOMPARE(text(kStatusLabel), QString("Tools:"));
        QCOMPARE(text(551), QString("Mul 1x1 "));
        QCOMPARE(text(4003), QString("0.00"));
        // The stored 1.02 is shown with three decimals.
        QCOMPARE(text(4004), QString("1.020"));
        QCOMPARE(text(4005), QString("1.000"));
        QCOMPARE(text(4007), QString("Stitch"));
        QCOMPARE(text(603), QString("morph OFF"));
        QCOMPARE(text(604), QString(".45"));
        QCOMPARE(project.seamSize, 0.45f);
        QCOMPARE(text(4010), QString("15"));
        QCOMPARE(text(4011), QString("0"));
        QCOMPARE(qobject_cast<QComboBox*>(dialog->control(4010))->count(), 25);
        QCOMPARE(qobject_cast<QComboBox*>(dialog->control(4011))->count(), 5);
        // All six sliders run from 0 to 255, start at 127 and move by 1 per page step.
        for (int id : {599, 600, 601, 490, 491, 492}) {
            auto* slider = qobject_cast<QSlider*>(dialog->control(id));
            QCOMPARE(slider->value(), 127);
            QCOMPARE(slider->minimum(), 0);
            QCOMPARE(slider->maximum(), 255);
            QCOMPARE(slider->pageStep(), 1);
        }
        // The extra parentheses keep the commas in the braces from splitting the macro's argument.
        QVERIFY((project.colourLevels == std::array<int32_t, 3>{127, 127, 127}));
        QCOMPARE(qobject_cast<QPushButton*>(dialog->control(415))->isFlat(), true);
        QCOMPARE(dialog->control(553)->palette().color(QPalette::WindowText), QColor(0, 255, 0));
        QCOMPARE(dialog->control(553)->palette().color(QPalette::Window), QColor(128, 128, 128));
        QVERIFY(!qobject_cast<QPushButton*>(dialog->control(415))->icon().isNull());
    }

    // Index 7 selects nothing, so the list reports -1 and seamSize stays at 0.40 instead of taking
    // a value from the list.
    void aStoredSeamIndexOutsideTheListKeepsTheSeamSize()
    {
        settings.seamIndex = 7;
        createMainWindow();
        QCOMPARE(selectedItem(tools(1), 604), -1);
        QCOMPARE(project.seamSize, 0.40f);
    }

    // Samples a button, a list and a slider for one hand cursor and two other controls for the
    // second, then some labels that must keep the arrow.
    void handCursorsOnlyOverTheListedControls()
    {
        createMainWindow();
        PlatformWindow* dialog = tools(1);
        QVERIFY(sameCursor(dialog->control(415)->cursor(), cursorSet.point));
        QVERIFY(sameCursor(dialog->control(604)->cursor(), cursorSet.point));
        QVERIFY(sameCursor(dialog->control(490)->cursor(), cursorSet.point));
        QVERIFY(sameCursor(dialog->control(4007)->cursor(), cursorSet.point2));
        QVERIFY(sameCursor(dialog->control(3027)->cursor(), cursorSet.point2));
        // Without this check, two identical cursors would let a control with the wrong one of the
        // pair pass.
        QVERIFY(!sameCursor(cursorSet.point, cursorSet.point2));
        for (int id : {8800, 3031, 4001, 5081, 2256})
            QCOMPARE(dialog->control(id)->cursor().shape(), Qt::ArrowCursor);
    }

    // Follows the switch from one dialog to another as windows are activated: the new one appears,
    // the old one hides, and activeWindowIndex keeps the last choice.
    void onlyTheToolsOfTheLastActivatedWindowShow()
    {
        createMainWindow();
        QCOMPARE(windowSet.activeWindowIndex, 1);
        QCOMPARE(visibleTools(), QString("1"));
        QCOMPARE(tools(1)->frameGeometry().topLeft(), QPoint(0, 40));
        QCOMPARE(tools(1)->size(), QSize(150, 670));

        createViews();
        QCOMPARE(viewsCreated, 1);
        QCOMPARE(windowSet.createdWindowCount, 3);
        QVERIFY(tools(2) && tools(3));
        QCOMPARE(QString::fromStdString(controlText(tools(2), kStatusLabel)), QString("Tools: Main rect window"));
        QCOMPARE(QString::fromStdString(controlText(tools(3), kStatusLabel)), QString("Tools: [360] pano"));
        QCOMPARE(windowSet.topWindows[2]->windowTitle(), QString("Main rect window"));
        QCOMPARE(windowSet.topWindows[3]->windowTitle(), QString("[360] panoramic viewer"));
        // The third window stays hidden after creation, although its Tools dialog already exists
        // and its timer is running.
        QVERIFY(!windowSet.topWindows[3]->isVisible());
        QVERIFY(windowSet.topWindows[3]->hasWindowTimer(1465));
        // Events left over from creation are handled now, so they cannot switch dialogs between
        // the checks below.
        QApplication::processEvents();

        sendActivation(1, true);
        QCOMPARE(visibleTools(), QString("1"));
        sendActivation(3, true);
        QCOMPARE(visibleTools(), QString("3"));
        // Dialog 3 appears at the same corner as dialog 1 did, so the dialogs take turns in one
        // place.
        QCOMPARE(tools(3)->frameGeometry().topLeft(), QPoint(0, 40));
        sendActivation(2, true);
        QCOMPARE(visibleTools(), QString("2"));
        QCOMPARE(windowSet.activeWindowIndex, 2);

        // Deactivation never switches, and activating the window whose Tools
        // dialog shows sends nothing: a hidden dialog stays hidden.
        sendActivation(2, false);
        sendActivation(1, false);
        QCOMPARE(visibleTools(), QString("2"));
        tools(2)->hide();
        sendActivation(2, true);
        QCOMPARE(visibleTools(), QString());
    }

    // Each Tools hook is called once and must change the same control in all three dialogs,
    // whichever of them shows. The progress hooks act on control 441 of the main window instead.
    void engineHooksReachEveryToolsDialog()
    {
        // All three dialogs must exist before the hooks are called, since the loop below reads
        // each of them.
        createMainWindow();
        createViews();
        uiHooks.setToolsText(4004, "0.750");
        uiHooks.moveToolsSlider(600, 40);
        uiHooks.setToolsLabelColours(551, Rgb{0, 255, 0}, Rgb{128, 128, 128});
        for (int p = 1; p <= 3; ++p) {
            QCOMPARE(QString::fromStdString(controlText(tools(p), 4004)), QString("0.750"));
            QCOMPARE(sliderPosition(tools(p), 600), 40);
            QCOMPARE(tools(p)->control(551)->palette().color(QPalette::WindowText), QColor(0, 255, 0));
        }
        uiHooks.setProgressCaption(" Stitching", Rgb{255, 255, 0}, Rgb{255, 0, 0});
        // The size is not given in pixels: 56 by 8 becomes 84 by 13 on screen, 1.5 times the width
        // and 1.625 times the height.
        uiHooks.resizeProgressBar(56, 8);
        QWidget* bar = mainWindow->control(441);
        QCOMPARE(QString::fromStdString(controlText(mainWindow, 441)), QString(" Stitching"));
        QCOMPARE(bar->size(), QSize(84, 13));
        QCOMPARE(bar->palette().color(QPalette::Window), QColor(255, 0, 0));
    }
};

// Must stay at file scope: the registration has to happen before main() walks the list, and main()
// then creates and deletes the object itself.
REGISTER_GUI_TEST(ToolsDialogTest);
#include "test_tools_dialog.moc"
