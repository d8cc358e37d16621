/*
 * Checks how the Tools dialogs are built, which of them shows, and how values from the engine
 * reach them and the main window's progress bar. The first tests compare the finished widgets with
 * the table they were made from; the later ones send activation events to the windows or call the
 * engine's hooks directly, without any stitching. Dialog 1 comes with the main window, while
 * dialogs 2 and 3 need createViews() first. Settings that a dialog reads while it is built have to
 * be in place before createMainWindow(), which is why each test creates its own windows.
 */
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <set>

#include "app/common/desktop_stitcher.h"
#include "app/common/menu_ids.h"
#include "app/shell/main_window_labels.h"
#include "common/settings_record.h"
#include "app/views/tools_ids.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "platform/controls.h"
#include "platform/dialog_units.h"
#include "app/views/cursor_set.h"
#include "app/shell/gui_state.h"
#include "app/shell/main_window.h"
#include "tests/app/gui_test_support.h"
#include "app/views/tools_dialog.h"
#include "app/views/tools_events.h"
#include "app/views/window_set.h"

namespace {

PlatformWindow* tools(int p)
{
    return windowSet.toolsDialogs[p];
}

// Which Tools dialogs show, as "1", "2", "3" or a mix.
QString visibleTools()
{
    // Asks for null first, since dialogs 2 and 3 are missing until the views are created. An empty
    // string means that no Tools dialog shows.
    QString shown;
    for (int p = 1; p <= 3; ++p)
        if (tools(p) && tools(p)->isVisible())
            shown += QString::number(p);
    return shown;
}

// Delivers the event straight to the window and returns after it is handled, so the outcome does
// not depend on the window manager's idea of focus.
void sendActivation(int p, bool active)
{
    QEvent event(active ? QEvent::WindowActivate : QEvent::WindowDeactivate);
    QApplication::sendEvent(windowSet.topWindows[p], &event);
}

// The widget class the control builder makes for a kind of row.
const char* widgetClassOf(ControlKind kind)
{
    // The names are what Qt's meta-object reports, so a subclass with a Q_OBJECT of its own would
    // not match. The default text equals no class name and makes the comparison fail with a
    // readable reason.
    switch (kind) {
    case ControlKind::label:
    case ControlKind::staticBitmap:
        return "QLabel";
    case ControlKind::bitmapButton:
        return "QPushButton";
    case ControlKind::groupBox:
        return "QGroupBox";
    case ControlKind::etchedFrame:
        return "QFrame";
    case ControlKind::dropDownList:
        return "QComboBox";
    case ControlKind::trackbar:
        return "QSlider";
    default:
        return "a kind the Tools dialog does not use";
    }
}

// The shape alone is not enough: cursors made from pixmaps all report Qt::BitmapCursor. The hot
// spot and the image tell them apart.
bool sameCursor(const QCursor& a, const QCursor& b)
{
    return a.shape() == b.shape() && a.hotSpot() == b.hotSpot() && a.pixmap().toImage() == b.pixmap().toImage();
}

} // namespace

class ToolsDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Leaves the windows to the tests, which may first change settings that the dialogs read while
    // being built.
    void init() { resetGuiState(); }
    void cleanup()
    {
        destroyMainWindow();
    }

    void buildsEveryRowOfItsTable()
    {
        // Values other than the defaults, set before the dialog exists. The seam index and the
        // distance must turn up in it; the colour levels must be overwritten by it.
        desktopStitcher().settings.seamIndex = 2;
        desktopStitcher().project.verticalDistance = 1.02f;
        desktopStitcher().project.colourLevels = {10, 20, 30};
        createMainWindow();
        PlatformWindow* dialog = tools(1);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("Tools"));

        // The client area holds one widget per row, in table order, unnamed rows included.
        const std::vector<ControlEntry>& table = toolsControlTable();
        // Only direct children count, because a combo box has widgets of its own inside. Qt lists
        // children in order of creation as long as none is raised or lowered, so position n
        // belongs to row n of the table.
        const QList<QWidget*> built = dialog->client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // Checked before the loop, which takes a widget for each row without testing the index
        // again.
        QCOMPARE(built.size(), qsizetype(table.size()));
        // Fields the dialog fills after building them.
        const std::set<int> filledLater = {ToolsId::status, ToolsId::verticalValue, ToolsId::horizontalValue};
        for (size_t row = 0; row < table.size(); ++row) {
            const ControlEntry& entry = table[row];
            QWidget* control = built[qsizetype(row)];
            const QByteArray where = QByteArray::number(entry.id) + " in row " + QByteArray::number(qulonglong(row));
            // Unnamed rows share one id, so a lookup could not tell them apart; those are checked
            // by position only.
            if (entry.id != kUnnamedControl)
                QVERIFY2(dialog->control(entry.id) == control, where);
            QCOMPARE(QByteArray(control->metaObject()->className()), QByteArray(widgetClassOf(entry.kind)));
            // The table is in dialog units and the widgets are in pixels, so the row's rectangle
            // is converted before it is compared.
            const QRect place = dialogRect(entry.x, entry.y, entry.w, entry.h);
            QVERIFY2(control->pos() == place.topLeft(), where);
            // Drop-down lists and bitmaps are held to their position but not to the size in the
            // table.
            if (entry.kind != ControlKind::dropDownList && entry.kind != ControlKind::staticBitmap)
                QVERIFY2(control->size() == place.size(), where);
            QVERIFY2(control->isEnabled() == !(entry.style & csDisabled), where);
            if (entry.kind == ControlKind::bitmapButton) {
                auto* button = qobject_cast<QPushButton*>(control);
                QVERIFY2(!button->icon().isNull(), where);
                QVERIFY2(button->isFlat() == bool(entry.style & csFlat), where);
            } else if (entry.kind == ControlKind::staticBitmap) {
                QVERIFY2(!qobject_cast<QLabel*>(control)->pixmap().isNull(), where);
            } else if ((entry.kind == ControlKind::label || entry.kind == ControlKind::groupBox) &&
                       !filledLater.count(entry.id)) {
                QVERIFY2(controlText(dialog, entry.id) == entry.text, where);
            }
            // A row without a colour of its own keeps whatever the palette gives, so there is
            // nothing to compare. Group boxes are left out of both colour checks.
            if (entry.kind != ControlKind::groupBox && entry.textColour != kNoColour)
                QVERIFY2(control->palette().color(QPalette::WindowText) == QColor::fromRgb(entry.textColour), where);
            if (entry.kind != ControlKind::groupBox && entry.backColour != kNoColour)
                QVERIFY2(control->palette().color(QPalette::Window) == QColor::fromRgb(entry.backColour), where);
        }

        auto text = [&](int id) { return QString::fromStdString(controlText(dialog, id)); };
        QCOMPARE(text(ToolsId::status), QString("Tools:"));
        QCOMPARE(text(ToolsId::verticalValue), QString("1.020"));
        QCOMPARE(text(ToolsId::horizontalValue), QString("1.000"));
        QCOMPARE(text(ToolsId::stitch), QString("Stitch"));
        // Index 2 stands for .45. Building the dialog also hands the size to the project, not just
        // to the list.
        QCOMPARE(text(ToolsId::seamList), QString(".45"));
        QCOMPARE(desktopStitcher().project.seamSize, 0.45f);
        // The starting choices: 15 in a list of 25 and 0 in a list of 5.
        QCOMPARE(text(ToolsId::clearLogicValue), QString("15"));
        QCOMPARE(text(ToolsId::clearLogicFill), QString("0"));
        QCOMPARE(qobject_cast<QComboBox*>(dialog->control(ToolsId::clearLogicValue))->count(), 25);
        QCOMPARE(qobject_cast<QComboBox*>(dialog->control(ToolsId::clearLogicFill))->count(), 5);
        // All six sliders cover one byte, 0 to 255, and start at 127, the neutral level.
        for (int id : {ToolsId::brightness1, ToolsId::brightness2, ToolsId::brightness3, ToolsId::redLevel,
                       ToolsId::greenLevel, ToolsId::blueLevel}) {
            auto* slider = qobject_cast<QSlider*>(dialog->control(id));
            QCOMPARE(slider->value(), 127);
            QCOMPARE(slider->minimum(), 0);
            QCOMPARE(slider->maximum(), 255);
            QCOMPARE(slider->pageStep(), 1);
        }
        // The levels 10, 20 and 30 from the beginning are gone: a new dialog puts the project's
        // levels to neutral, in step with its sliders.
        QVERIFY((desktopStitcher().project.colourLevels == std::array<int32_t, 3>{127, 127, 127}));
    }

    void aStoredSeamIndexOutsideTheListKeepsTheSeamSize()
    {
        // The index comes from stored settings and can lie beyond the list. Nothing is selected
        // then, and the project keeps its size of 0.40.
        desktopStitcher().settings.seamIndex = 7;
        createMainWindow();
        QCOMPARE(selectedItem(tools(1), ToolsId::seamList), -1);
        QCOMPARE(desktopStitcher().project.seamSize, 0.40f);
    }

    void handCursorsOnlyOverTheListedControls()
    {
        createMainWindow();
        PlatformWindow* dialog = tools(1);
        // A button, a list and a slider share one hand; the two controls after them have the
        // second one.
        QVERIFY(sameCursor(dialog->control(ToolsId::moveLeft)->cursor(), cursorSet.point));
        QVERIFY(sameCursor(dialog->control(ToolsId::seamList)->cursor(), cursorSet.point));
        QVERIFY(sameCursor(dialog->control(ToolsId::redLevel)->cursor(), cursorSet.point));
        QVERIFY(sameCursor(dialog->control(ToolsId::stitch)->cursor(), cursorSet.point2));
        QVERIFY(sameCursor(dialog->control(ToolsId::clearImposition)->cursor(), cursorSet.point2));
        // Were the two cursors alike, the checks above could not tell which of them a control had
        // been given.
        QVERIFY(!sameCursor(cursorSet.point, cursorSet.point2));
        // Captions, value fields and the backing take no clicks, so they keep the plain arrow.
        for (int id : {ToolsId::multiplierCaption, ToolsId::status, ToolsId::xPosValue, ToolsId::brightnessCaption1,
                       ToolsId::tuningBacking})
            QCOMPARE(dialog->control(id)->cursor().shape(), Qt::ArrowCursor);
    }

    void onlyTheToolsOfTheLastActivatedWindowShow()
    {
        createMainWindow();
        QCOMPARE(windowSet.activeWindowIndex, 1);
        QCOMPARE(visibleTools(), QString("1"));
        // Below the main window, never higher than 40 pixels from the top.
        QCOMPARE(tools(1)->frameGeometry().topLeft(), QPoint(0, std::max(40, mainWindow->frameGeometry().bottom() + 1)));
        // The full size, which needs a screen with room for it.
        QCOMPARE(tools(1)->size(), QSize(150, 670));

        createViews();
        QVERIFY(desktopStitcher().uiHooks.viewsCreated);
        QCOMPARE(windowSet.createdWindowCount, 3);
        QVERIFY(tools(2) && tools(3));
        QCOMPARE(QString::fromStdString(controlText(tools(2), ToolsId::status)), QString("Tools: Main rect window"));
        QCOMPARE(QString::fromStdString(controlText(tools(3), ToolsId::status)), QString("Tools: [360] pano"));
        QCOMPARE(windowSet.topWindows[kZentraIndex]->windowTitle(), QString("Main rect window"));
        QCOMPARE(windowSet.topWindows[kViewerIndex]->windowTitle(), QString("[360] panoramic viewer"));
        // The viewer exists but stays hidden after its creation, with its timer already running.
        QVERIFY(!windowSet.topWindows[kViewerIndex]->isVisible());
        QVERIFY(windowSet.topWindows[kViewerIndex]->hasWindowTimer(kViewerTimer));
        // Creating the windows can leave activation events in the queue. They are worked off here
        // so that they do not switch the dialogs between the steps below.
        QApplication::processEvents();

        sendActivation(1, true);
        QCOMPARE(visibleTools(), QString("1"));
        sendActivation(3, true);
        QCOMPARE(visibleTools(), QString("3"));
        // The dialogs share one place: the new one appears where the former one was.
        QCOMPARE(tools(3)->frameGeometry().topLeft(), tools(1)->frameGeometry().topLeft());
        sendActivation(2, true);
        QCOMPARE(visibleTools(), QString("2"));
        QCOMPARE(windowSet.activeWindowIndex, 2);

        // Deactivation never switches, and activating the window whose Tools
        // dialog shows changes nothing.
        sendActivation(2, false);
        sendActivation(1, false);
        QCOMPARE(visibleTools(), QString("2"));
        const QRect placed = tools(2)->frameGeometry();
        sendActivation(2, true);
        QCOMPARE(visibleTools(), QString("2"));
        // The dialog is not placed anew when it is already showing, so one that the user has moved
        // would stay put.
        QCOMPARE(tools(2)->frameGeometry(), placed);
        // The close box hides a Tools dialog; its window brings it back.
        tools(2)->close();
        // Closing hides the dialog without deleting it, so the pointer stays good and the next
        // activation can show it again in its old place.
        QCOMPARE(visibleTools(), QString());
        sendActivation(2, true);
        QCOMPARE(visibleTools(), QString("2"));
        QCOMPARE(tools(2)->frameGeometry(), placed);
    }

    // The engine's values reach every Tools dialog, formatted.
    void engineValuesReachEveryToolsDialog()
    {
        createMainWindow();
        createViews();
        UiHooks& hooks = desktopStitcher().uiHooks;
        // The horizontal distance comes first, the vertical second. Different numbers make an
        // exchange of the two show up, and 0.75 proves the three decimals.
        hooks.distancesChanged(1.025f, 0.75f);
        hooks.rotationChanged(-2.5f);
        hooks.stitchPendingChanged(true);
        hooks.multiModeChanged(true);
        // Three different levels, one for each part, so that a slider tied to the wrong part is
        // noticed. The colour levels below are in the order red, green, blue.
        hooks.brightnessLevelsChanged({127, 40, 200});
        hooks.colourLevelsChanged({10, 127, 250});
        const struct {
            int id;
            const char* text;
        } fields[] = {{ToolsId::horizontalValue, "1.025"}, {ToolsId::verticalValue, "0.750"},
                      {ToolsId::rotationValue, "-2.50"},   {ToolsId::stitch, "Ready"},
                      {ToolsId::singleMulti, "multi"}};
        const struct {
            int id, position;
        } sliders[] = {{ToolsId::brightness1, 127}, {ToolsId::brightness2, 40}, {ToolsId::brightness3, 200},
                       {ToolsId::redLevel, 10},     {ToolsId::greenLevel, 127}, {ToolsId::blueLevel, 250}};
        // One call of a hook must serve all three dialogs, hidden ones included.
        for (int p = 1; p <= 3; ++p) {
            for (const auto& field : fields)
                QCOMPARE(QString::fromStdString(controlText(tools(p), field.id)), QString(field.text));
            for (const auto& slider : sliders)
                QCOMPARE(sliderPosition(tools(p), slider.id), slider.position);
        }

        // Nothing pending, single mode, and the start zoom and step of a new panorama.
        hooks.stitchPendingChanged(false);
        hooks.multiModeChanged(false);
        // Zoom and step are first moved away from their starting values; otherwise the reset could
        // do nothing and still pass.
        setToolsText(ToolsId::zoomValue, "2.40");
        showChosenStep(1);
        hooks.viewControlsReset();
        for (int p = 1; p <= 3; ++p) {
            QCOMPARE(QString::fromStdString(controlText(tools(p), ToolsId::stitch)), QString("Stitch"));
            QCOMPARE(QString::fromStdString(controlText(tools(p), ToolsId::singleMulti)), QString("single"));
            QCOMPARE(QString::fromStdString(controlText(tools(p), ToolsId::zoomValue)), QString("1.00"));
            // Step 5 is the chosen one again, green on grey, and step 1 is back to blue on its
            // usual ground.
            QCOMPARE(tools(p)->control(ToolsId::step5)->palette().color(QPalette::WindowText), QColor(0, 255, 0));
            QCOMPARE(tools(p)->control(ToolsId::step5)->palette().color(QPalette::Window), QColor(128, 128, 128));
            QCOMPARE(tools(p)->control(ToolsId::step1)->palette().color(QPalette::WindowText), QColor(0, 0, 255));
            QCOMPARE(tools(p)->control(ToolsId::step1)->palette().color(QPalette::Window), QColor(170, 170, 120));
        }
    }

    // Each long step's caption in its colours; the bar's width is the share done.
    void stageCaptionsAndProgress()
    {
        // The progress bar sits in the main window, so no views are needed here.
        createMainWindow();
        UiHooks& hooks = desktopStitcher().uiHooks;
        const struct {
            EngineStage stage;
            const char* caption;
            QColor text, back;
        } stages[] = {
            {EngineStage::loading, " Loading", QColor(255, 255, 0), QColor(0, 0, 255)},
            {EngineStage::stitching, " Stitching", QColor(255, 255, 0), QColor(255, 0, 0)},
            {EngineStage::transforming, " transform", QColor(255, 0, 0), QColor(255, 255, 255)},
            {EngineStage::aligning, " Aligning", QColor(255, 255, 255), QColor(0, 0, 255)},
        };
        // Fetched once: the same widget changes its caption, colours and width through all the
        // steps.
        QWidget* bar = mainWindow->control(MainId::progressBar);
        for (const auto& stage : stages) {
            // One call sets the caption and both colours, so nothing of the former stage may be
            // left over.
            hooks.stageChanged(stage.stage);
            QCOMPARE(QString::fromStdString(controlText(mainWindow, MainId::progressBar)), QString(stage.caption));
            QCOMPARE(bar->palette().color(QPalette::WindowText), stage.text);
            QCOMPARE(bar->palette().color(QPalette::Window), stage.back);
        }
        // 112 x 8 dialog units when all is done.
        const struct {
            // 112 x 8 units come to 168 x 13 pixels. A share of 63 / 129 gives 168 * 63 / 129 =
            // 82.05, so 82 pixels; with nothing done the width is 0 and the height stays.
            int64_t done, total;
            QSize size;
        } progress[] = {{1, 2, QSize(84, 13)}, {129, 129, QSize(168, 13)}, {63, 129, QSize(82, 13)},
                        {0, 1, QSize(0, 13)}};
        // The shares go down as well as up, so the bar must follow each report and not just grow.
        for (const auto& step : progress) {
            hooks.progressChanged(step.done, step.total);
            QCOMPARE(bar->size(), step.size);
        }
    }
};

REGISTER_GUI_TEST(ToolsDialogTest);
#include "test_tools_dialog.moc"
