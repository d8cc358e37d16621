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
#include "common/tools_ids.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "platform/controls.h"
#include "platform/dialog_units.h"
#include "app/views/cursor_set.h"
#include "app/shell/gui_state.h"
#include "app/shell/main_window.h"
#include "tests/app/gui_test_support.h"
#include "app/views/tools_dialog.h"
#include "app/views/window_set.h"

namespace {

PlatformWindow* tools(int p)
{
    return windowSet.toolsDialogs[p];
}

// Which Tools dialogs show, as "1", "2", "3" or a mix.
QString visibleTools()
{
    QString shown;
    for (int p = 1; p <= 3; ++p)
        if (tools(p) && tools(p)->isVisible())
            shown += QString::number(p);
    return shown;
}

void sendActivation(int p, bool active)
{
    QEvent event(active ? QEvent::WindowActivate : QEvent::WindowDeactivate);
    QApplication::sendEvent(windowSet.topWindows[p], &event);
}

// The widget class the control builder makes for a kind of row.
const char* widgetClassOf(ControlKind kind)
{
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

bool sameCursor(const QCursor& a, const QCursor& b)
{
    return a.shape() == b.shape() && a.hotSpot() == b.hotSpot() && a.pixmap().toImage() == b.pixmap().toImage();
}

} // namespace

class ToolsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init() { resetGuiState(); }
    void cleanup()
    {
        destroyMainWindow();
    }

    void buildsEveryRowOfItsTable()
    {
        settings.seamIndex = 2;
        desktopStitcher().project.verticalDistance = 1.02f;
        desktopStitcher().project.colourLevels = {10, 20, 30};
        createMainWindow();
        PlatformWindow* dialog = tools(1);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("Tools"));

        // The client area holds one widget per row, in table order, unnamed rows included.
        const std::vector<ControlEntry>& table = toolsControlTable();
        const QList<QWidget*> built = dialog->client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(built.size(), qsizetype(table.size()));
        // Fields the dialog fills after building them.
        const std::set<int> filledLater = {ToolsId::status, ToolsId::verticalValue, ToolsId::horizontalValue};
        for (size_t row = 0; row < table.size(); ++row) {
            const ControlEntry& entry = table[row];
            QWidget* control = built[qsizetype(row)];
            const QByteArray where = QByteArray::number(entry.id) + " in row " + QByteArray::number(qulonglong(row));
            if (entry.id != kUnnamedControl)
                QVERIFY2(dialog->control(entry.id) == control, where);
            QCOMPARE(QByteArray(control->metaObject()->className()), QByteArray(widgetClassOf(entry.kind)));
            const QRect place = dialogRect(entry.x, entry.y, entry.w, entry.h);
            QVERIFY2(control->pos() == place.topLeft(), where);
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
        QCOMPARE(text(ToolsId::seamList), QString(".45"));
        QCOMPARE(desktopStitcher().project.seamSize, 0.45f);
        QCOMPARE(text(ToolsId::clearLogicValue), QString("15"));
        QCOMPARE(text(ToolsId::clearLogicFill), QString("0"));
        QCOMPARE(qobject_cast<QComboBox*>(dialog->control(ToolsId::clearLogicValue))->count(), 25);
        QCOMPARE(qobject_cast<QComboBox*>(dialog->control(ToolsId::clearLogicFill))->count(), 5);
        for (int id : {ToolsId::brightness1, ToolsId::brightness2, ToolsId::brightness3, ToolsId::redLevel,
                       ToolsId::greenLevel, ToolsId::blueLevel}) {
            auto* slider = qobject_cast<QSlider*>(dialog->control(id));
            QCOMPARE(slider->value(), 127);
            QCOMPARE(slider->minimum(), 0);
            QCOMPARE(slider->maximum(), 255);
            QCOMPARE(slider->pageStep(), 1);
        }
        QVERIFY((desktopStitcher().project.colourLevels == std::array<int32_t, 3>{127, 127, 127}));
    }

    void aStoredSeamIndexOutsideTheListKeepsTheSeamSize()
    {
        settings.seamIndex = 7;
        createMainWindow();
        QCOMPARE(selectedItem(tools(1), ToolsId::seamList), -1);
        QCOMPARE(desktopStitcher().project.seamSize, 0.40f);
    }

    void handCursorsOnlyOverTheListedControls()
    {
        createMainWindow();
        PlatformWindow* dialog = tools(1);
        QVERIFY(sameCursor(dialog->control(ToolsId::moveLeft)->cursor(), cursorSet.point));
        QVERIFY(sameCursor(dialog->control(ToolsId::seamList)->cursor(), cursorSet.point));
        QVERIFY(sameCursor(dialog->control(ToolsId::redLevel)->cursor(), cursorSet.point));
        QVERIFY(sameCursor(dialog->control(ToolsId::stitch)->cursor(), cursorSet.point2));
        QVERIFY(sameCursor(dialog->control(ToolsId::clearImposition)->cursor(), cursorSet.point2));
        QVERIFY(!sameCursor(cursorSet.point, cursorSet.point2));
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
        QCOMPARE(tools(1)->size(), QSize(150, 670));

        createViews();
        QVERIFY(desktopStitcher().uiHooks.viewsCreated);
        QCOMPARE(windowSet.createdWindowCount, 3);
        QVERIFY(tools(2) && tools(3));
        QCOMPARE(QString::fromStdString(controlText(tools(2), ToolsId::status)), QString("Tools: Main rect window"));
        QCOMPARE(QString::fromStdString(controlText(tools(3), ToolsId::status)), QString("Tools: [360] pano"));
        QCOMPARE(windowSet.topWindows[kZentraIndex]->windowTitle(), QString("Main rect window"));
        QCOMPARE(windowSet.topWindows[kViewerIndex]->windowTitle(), QString("[360] panoramic viewer"));
        QVERIFY(!windowSet.topWindows[kViewerIndex]->isVisible());
        QVERIFY(windowSet.topWindows[kViewerIndex]->hasWindowTimer(kViewerTimer));
        QApplication::processEvents();

        sendActivation(1, true);
        QCOMPARE(visibleTools(), QString("1"));
        sendActivation(3, true);
        QCOMPARE(visibleTools(), QString("3"));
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
        QCOMPARE(tools(2)->frameGeometry(), placed);
        // The close box hides a Tools dialog; its window brings it back.
        tools(2)->close();
        QCOMPARE(visibleTools(), QString());
        sendActivation(2, true);
        QCOMPARE(visibleTools(), QString("2"));
        QCOMPARE(tools(2)->frameGeometry(), placed);
    }

    void engineHooksReachEveryToolsDialog()
    {
        createMainWindow();
        createViews();
        desktopStitcher().uiHooks.setToolsText(ToolsId::verticalValue, "0.750");
        desktopStitcher().uiHooks.moveToolsSlider(ToolsId::brightness2, 40);
        desktopStitcher().uiHooks.setToolsLabelColours(ToolsId::step1, Rgb{0, 255, 0}, Rgb{128, 128, 128});
        for (int p = 1; p <= 3; ++p) {
            QCOMPARE(QString::fromStdString(controlText(tools(p), ToolsId::verticalValue)), QString("0.750"));
            QCOMPARE(sliderPosition(tools(p), ToolsId::brightness2), 40);
            QCOMPARE(tools(p)->control(ToolsId::step1)->palette().color(QPalette::WindowText), QColor(0, 255, 0));
        }
        desktopStitcher().uiHooks.setProgressCaption(" Stitching", Rgb{255, 255, 0}, Rgb{255, 0, 0});
        desktopStitcher().uiHooks.resizeProgressBar(56, 8);
        QWidget* bar = mainWindow->control(MainId::progressBar);
        QCOMPARE(QString::fromStdString(controlText(mainWindow, MainId::progressBar)), QString(" Stitching"));
        QCOMPARE(bar->size(), QSize(84, 13));
        QCOMPARE(bar->palette().color(QPalette::Window), QColor(255, 0, 0));
    }
};

REGISTER_GUI_TEST(ToolsDialogTest);
#include "test_tools_dialog.moc"
