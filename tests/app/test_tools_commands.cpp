/*
 * Presses the buttons, lists and sliders of the three Tools dialogs and checks what reaches the
 * stitcher's project, the viewer state and the captions of the dialogs. Before each test, init()
 * builds the windows, fills a small panorama with known patterns, assembles it, and then wraps the
 * view hooks so that a record notes each call before passing it on. A test therefore runs from the
 * click through the command to the real view code, with the record as a witness on the way.
 * Dialogs are numbered as their windows are: 1 for the main window, 2 for the Zentra view, 3 for
 * the viewer. The step size is a global shared by the tests, so it is set before and after each
 * one.
 */
#include <QApplication>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <vector>

#include "app/common/desktop_stitcher.h"
#include "common/settings_record.h"
#include "app/views/tools_ids.h"
#include "engine/assembly.h"
#include "engine/brightness.h"
#include "engine/compile_driver.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "platform/controls.h"
#include "app/shell/gui_state.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_labels.h"
#include "tests/app/gui_test_support.h"
#include "app/views/tools_commands.h"
#include "views/view_hooks.h"
#include "app/views/window_set.h"
#include "views/viewer_state.h"
#include "views/zentra_view.h"

namespace {

// Small enough for the pattern in fillParts() to stay inside a byte: the largest values are 40 +
// 50 * 2 = 140, 2 * 60 = 120 and 3 * 60 = 180. It also divides by 6 without remainder, which keeps
// the offsets in the settings test whole.
constexpr int kN = 60; // part size of the test panorama

// The index runs from 1 to 3. The result is used without a null check, so the views must exist
// before dialog 2 or 3 is asked for.
PlatformWindow* tools(int p) { return windowSet.toolsDialogs[p]; }

QString text(int p, int id) { return QString::fromStdString(controlText(tools(p), id)); }

// The label colours are read from the palette, which is where the tests expect the chosen step to
// show.
QColor textColour(int p, int id) { return tools(p)->control(id)->palette().color(QPalette::WindowText); }

// What the commands asked of the views, in order.
struct ViewCalls {
    // Holds "zoom" and "work area" entries only. Refreshes are counted apart, so a test can demand
    // an empty list even where views were refreshed.
    std::vector<std::string> calls;
    float zoom = 1.0f;
    // Starts at -1, which is neither of the expected values 0 and 1, so a hook that was not called
    // cannot pass for one that was.
    int erase = -1;
    int refreshes = 0;
    bool has(const std::string& call) const
    {
        // Looks for the name anywhere in the list; the position and the number of calls do not
        // matter here.
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
};

// Parts with a pattern of their own each, committed and shown.
void fillParts()
{
    // Pixels are addressed from 1, column first, so both loops include kN. Part 2 at row 10,
    // column 20 gets packPixel(90, 20, 60). As the values change along rows and columns and from
    // part to part, a shift or a mix-up of parts shows in the panorama.
    for (int part = 0; part < 3; ++part)
        for (int r = 1; r <= kN; ++r)
            for (int c = 1; c <= kN; ++c)
                desktopStitcher().project.partSource[part].at(c, r) = packPixel(40 + 50 * part, 2 * r, 3 * c);
    // Source and shown image start out equal. The rotation test needs this: a later difference
    // between them means a correction that is shown but not yet committed.
    for (int part = 0; part < 3; ++part)
        desktopStitcher().project.partImage[part].pixels = desktopStitcher().project.partSource[part].pixels;
}

} // namespace

// Qt runs init() and cleanup() around each test and around each data row, so a test finds fresh
// windows and a fresh panorama whatever the previous one did.
class ToolsCommandsTest : public QObject {
    Q_OBJECT

private:
    // Written by the hooks, which reach it through the captured this pointer, and read by the
    // tests after each click.
    ViewCalls seen;

    // What the commands ask of the Zentra view and the viewer, on the way to them.
    void recordViews()
    {
        // Clears the record before wrapping. Call this once for a set of hooks, after the views
        // have installed theirs: a second call would wrap the wrapper and note everything twice.
        seen = ViewCalls{};
        // The capture copies the present hook before the assignment replaces it, so the wrapper
        // calls the view's own function and not itself. The zoom factor has to be read before
        // update() runs, because the view may change it there.
        viewHooks.updateZentraScroll = [this, update = viewHooks.updateZentraScroll](int erase) {
            seen.zoom = zentraView.zoomFactor; // as the command set it, before the view's limits
            seen.erase = erase;
            seen.calls.push_back("zoom");
            update(erase);
        };
        // Noted first and then passed on, so the Zentra title and the other effects of a new work
        // area still come about.
        viewHooks.showWorkArea = [this, show = viewHooks.showWorkArea] {
            seen.calls.push_back("work area");
            show();
        };
        // Wrapped in the same way, but only counted: how often the views are refreshed is no
        // matter for the tests, only whether they are.
        desktopStitcher().uiHooks.refreshViews = [this, refresh = desktopStitcher().uiHooks.refreshViews] {
            ++seen.refreshes;
            refresh();
        };
    }

    // Works for buttons and for labels. A label is no QAbstractButton, the cast gives null, and
    // the command is sent to the dialog directly as a click notification.
    void click(int p, int id)
    {
        // button->click() goes through Qt's own signal, so the wiring from the widget to the
        // command is tested too. Qt ignores the call on a disabled button.
        auto* button = qobject_cast<QAbstractButton*>(tools(p)->control(id));
        if (button)
            button->click();
        else
            tools(p)->command(id, kClicked); // clickable labels
    }

    // Plays a user's choice from a drop-down list. Qt does not emit activated() when the index is
    // set from code, so it is emitted by hand after the index has changed. The id must belong to a
    // combo box, as the cast is not checked.
    void choose(int p, int id, int index)
    {
        auto* list = qobject_cast<QComboBox*>(tools(p)->control(id));
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

private slots:
    // The order counts: windows and views come first, then the panorama's storage, then the
    // pixels, then the assembly that reads them. The hooks are wrapped last so that calls made
    // during the setup are not in the record.
    void init()
    {
        forgetPendingAnswers();
        resetGuiState();
        createMainWindow();
        createViews();
        preparePanorama(desktopStitcher(), kN, kN);
        fillParts();
        assemblePanorama(desktopStitcher());
        // The expected values below are worked out for a step of 5: moves of 5, zooms and
        // rotations of 0.5, distances of 0.025.
        stepSize = 5;
        // With no stage open or remembered, the first correction of a test has no pending one to
        // fix beforehand.
        desktopStitcher().project.stageCode = desktopStitcher().project.previousStage = kStageNone;
        recordViews();
    }
    void cleanup()
    {
        destroyMainWindow();
        // A test may have chosen another step; the global outlives the windows, so it goes back to
        // 5 here.
        stepSize = 5;
    }

    // Each row names the dialog, the work area, multi mode and the button, then the expected
    // change of the four offsets and the viewer command. Right and up count as positive, left and
    // down as negative.
    void offsetsMoveOnlyFromTheZentraDialog_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("multi");
        QTest::addColumn<int>("id");
        QTest::addColumn<QList<int>>("change"); // part2X, part2Y, part3X, part3Y
        QTest::addColumn<int>("viewer");        // the viewer's repeated command afterwards
        const int right = ToolsId::moveRight, left = ToolsId::moveLeft, up = ToolsId::moveUp, down = ToolsId::moveDown;
        const int none = kAutoNone;
        QTest::newRow("part 2 right") << 2 << int(kWorkAreaPart2) << 0 << right << QList<int>{5, 0, 0, 0} << none;
        // Multi mode couples the sideways moves: with part 2 chosen, part 3 goes along by the same
        // 5.
        QTest::newRow("part 2 right, multi") << 2 << int(kWorkAreaPart2) << 1 << right << QList<int>{5, 0, 5, 0} << none;
        QTest::newRow("part 3 left, multi") << 2 << int(kWorkAreaPart3) << 1 << left << QList<int>{-5, 0, -5, 0} << none;
        QTest::newRow("part 3 up") << 2 << int(kWorkAreaPart3) << 0 << up << QList<int>{0, 0, 0, 5} << none;
        // Vertical moves stay with the chosen part even in multi mode, so part 3 keeps its Y
        // offset here.
        QTest::newRow("part 2 down, multi") << 2 << int(kWorkAreaPart2) << 1 << down << QList<int>{0, -5, 0, 0} << none;
        // Part 1 is the fixed one the others are placed against. Multi mode is on to show that the
        // other parts do not move in its stead.
        QTest::newRow("part 1: nothing") << 2 << int(kWorkAreaPart1) << 1 << right << QList<int>{0, 0, 0, 0} << none;
        QTest::newRow("main dialog: nothing") << 1 << int(kWorkAreaPart2) << 0 << right << QList<int>{0, 0, 0, 0} << none;
        // From the viewer's dialog the same arrow buttons set a repeated key command and leave all
        // four offsets alone, whatever the work area is.
        QTest::newRow("viewer: turns right") << 3 << int(kWorkAreaPart2) << 0 << right << QList<int>{0, 0, 0, 0}
                                             << int(kKeyRight);
        QTest::newRow("viewer: looks up") << 3 << int(kWorkAreaPart3) << 0 << up << QList<int>{0, 0, 0, 0}
                                          << int(kKeyUp);
        QTest::newRow("viewer: looks down") << 3 << int(kWorkAreaPart3) << 0 << down << QList<int>{0, 0, 0, 0}
                                            << int(kKeyDown);
        QTest::newRow("viewer: turns left") << 3 << int(kWorkAreaPart3) << 0 << left << QList<int>{0, 0, 0, 0}
                                            << int(kKeyLeft);
    }
    void offsetsMoveOnlyFromTheZentraDialog()
    {
        QFETCH(int, dialog);
        QFETCH(int, area);
        QFETCH(int, multi);
        QFETCH(int, id);
        QFETCH(QList<int>, change);
        QFETCH(int, viewer);
        desktopStitcher().project.workArea = area;
        desktopStitcher().project.multiMode = multi != 0;
        // Only differences are compared later, so the offsets a new panorama starts with do not
        // matter.
        const QList<int> before = {desktopStitcher().project.part2X, desktopStitcher().project.part2Y, desktopStitcher().project.part3X, desktopStitcher().project.part3Y};
        // Has to be taken before the click, as the assembly afterwards writes into the project's
        // panorama.
        const PixelStore panorama = desktopStitcher().project.panorama.pixels;
        click(dialog, id);
        const QList<int> after = {desktopStitcher().project.part2X, desktopStitcher().project.part2Y, desktopStitcher().project.part3X, desktopStitcher().project.part3Y};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(after[i] - before[i], change[i]);
        // Also checked in the rows that move a part: there the viewer must stay without a command.
        QCOMPARE(viewerState.autoCommand, viewer);
        // A move is shown at once: the panorama is assembled again and the views refreshed.
        const bool moved = change != QList<int>{0, 0, 0, 0};
        // Tested in both directions: a move must change the pixels, and a click without a move
        // must leave every one as it was. The same goes for the refresh count below.
        QCOMPARE(desktopStitcher().project.panorama.pixels != panorama, moved);
        QCOMPARE(seen.refreshes > 0, moved);
    }

    void zoomButtonsActOnTheirOwnWindow()
    {
        // The main window has no zoom of its own, so its two buttons must not reach the Zentra
        // view.
        click(1, ToolsId::zoomOut);
        click(1, ToolsId::zoomIn);
        QVERIFY(seen.calls.empty());

        zentraView.zoomFactor = 1.0f;
        // Zooming out raises the factor: 1.0 + 0.1 * 5 = 1.5. The record is compared, not the
        // view's factor, which its limits may have changed since.
        click(2, ToolsId::zoomOut); // 0.1 x the step of 5
        QCOMPARE(seen.zoom, 1.5f);
        QCOMPARE(seen.erase, 1);
        // The step is changed by a click and not by assignment, so the zoom below also shows that
        // the chosen step is used: 1.0 - 0.1 * 1 = 0.9.
        click(2, ToolsId::step1);
        zentraView.zoomFactor = 1.0f;
        click(2, ToolsId::zoomIn);
        QCOMPARE(seen.zoom, 0.9f);
        // Zooming in asks for no erasing, where zooming out above did.
        QCOMPARE(seen.erase, 0);
        // The Zentra view zooms once per click; no repeated command may have been started in the
        // viewer.
        QCOMPARE(viewerState.autoCommand, 0);

        // The viewer's buttons start a repeated zoom; stop ends every motion.
        seen.calls.clear();
        // Here one click only leaves a command code behind, 16 for in and 17 for out. The second
        // click replaces the first code without a stop in between.
        click(3, ToolsId::zoomIn);
        QCOMPARE(viewerState.autoCommand, 16);
        click(3, ToolsId::zoomOut);
        QCOMPARE(viewerState.autoCommand, 17);
        // The flags are set by hand to stand for a motion under way, so the stop button has
        // something to end.
        viewerState.isMoving = viewerState.zoomingOut = 1;
        click(3, ToolsId::stopMotion);
        QCOMPARE(viewerState.autoCommand, 0);
        // The sum is a short way to ask that all three flags are zero.
        QCOMPARE(viewerState.isMoving + viewerState.zoomingIn + viewerState.zoomingOut, 0);
        // The stop buttons of the other dialogs leave the viewer alone.
        viewerState.autoCommand = kKeyLeft;
        viewerState.isMoving = 1;
        click(2, ToolsId::stopMotion);
        click(1, ToolsId::stopMotion);
        QCOMPARE(viewerState.autoCommand, int(kKeyLeft));
        QCOMPARE(viewerState.isMoving, 1);
        // The record was emptied before the viewer's buttons were used, so this covers the zooms
        // and all the stops: none of them touched the Zentra view's zoom or work area.
        QVERIFY(seen.calls.empty());

        // "size" fits the panorama's width to the Zentra view, from any dialog.
        int fits = 0;
        // Wrapped like the hooks in recordViews(), with the count kept in the test. The two clicks
        // come from dialogs 1 and 3, neither of which belongs to the Zentra view.
        desktopStitcher().uiHooks.fitZentraZoom = [&fits, fit = desktopStitcher().uiHooks.fitZentraZoom] {
            ++fits;
            fit();
        };
        click(1, ToolsId::wholePanorama);
        click(3, ToolsId::wholePanorama);
        QCOMPARE(fits, 2);
    }

    void stepLabelsAndSwitchesStayAlikeInAllDialogs()
    {
        // The step is chosen in the viewer's dialog and looked up in all three. The chosen label
        // is green, the other two are blue.
        click(3, ToolsId::step3);
        QCOMPARE(stepSize, 3);
        for (int p = 1; p <= 3; ++p) {
            QCOMPARE(textColour(p, ToolsId::step3), QColor(0, 255, 0));
            QCOMPARE(textColour(p, ToolsId::step1), QColor(0, 0, 255));
            QCOMPARE(textColour(p, ToolsId::step5), QColor(0, 0, 255));
        }
        desktopStitcher().project.workArea = kWorkAreaPart2;
        // The colours alone do not prove that the step is in use, so a move from another dialog
        // follows: it must go by 3.
        const int x = desktopStitcher().project.part2X;
        click(2, ToolsId::moveRight);
        QCOMPARE(desktopStitcher().project.part2X, x + 3);

        // Each row ties a label to the project flag it switches and to its two captions. The flags
        // are held as pointers into the project, so each look sees the present value.
        const struct {
            int id;
            bool* flag;
            const char *on, *off;
        } switches[] = {
            {ToolsId::singleMulti, &desktopStitcher().project.multiMode, "multi", "single"},
            {ToolsId::morph, &desktopStitcher().project.morphOn, "morph ON", "morph OFF"},
            {ToolsId::clearLogic, &desktopStitcher().project.clearLogicOn, "ON", "OFF"},
        };
        // Each flag must be off at the start, since the first click has to turn it on. The second
        // click comes from another dialog and must turn it off again, which shows that the dialogs
        // share one state.
        for (const auto& s : switches) {
            click(1, s.id);
            QVERIFY(*s.flag);
            for (int p = 1; p <= 3; ++p)
                QCOMPARE(text(p, s.id), QString(s.on));
            click(2, s.id);
            QVERIFY(!*s.flag);
            for (int p = 1; p <= 3; ++p)
                QCOMPARE(text(p, s.id), QString(s.off));
        }
    }

    void listsActOnTheAcceptedChoiceInAllDialogs()
    {
        // Each list is used in a different dialog. The seam list sets both the size for the
        // project and the index kept in the settings.
        choose(3, ToolsId::seamList, 2);
        QCOMPARE(desktopStitcher().project.seamSize, 0.45f);
        QCOMPARE(desktopStitcher().settings.seamIndex, 2);
        // This list begins at 1, so index 6 gives the value 7. The fill list below begins at 0,
        // and there index and value agree.
        choose(1, ToolsId::clearLogicValue, 6);
        QCOMPARE(desktopStitcher().project.clearLogicValue, 7);
        choose(2, ToolsId::clearLogicFill, 3);
        QCOMPARE(desktopStitcher().project.clearLogicFill, 3);
        for (int p = 1; p <= 3; ++p) {
            QCOMPARE(text(p, ToolsId::seamList), QString(".45"));
            QCOMPARE(text(p, ToolsId::clearLogicValue), QString("7"));
            QCOMPARE(text(p, ToolsId::clearLogicFill), QString("3"));
        }
        // A mere change of selection (code 1) is not a choice.
        tools(1)->command(ToolsId::seamList, kSelectionChange);
        QCOMPARE(desktopStitcher().project.seamSize, 0.45f);
    }

    void brightnessSlidersApplyOnPageAndOnRelease()
    {
        QSlider* slider = qobject_cast<QSlider*>(tools(2)->control(ToolsId::brightness2));
        // Run once at the neutral level so that the image compared later came from the same
        // brightness code, not straight from fillParts().
        applyPartBrightness(desktopStitcher(), 2); // the neutral level's image
        const PixelStore image = desktopStitcher().project.partImage[1].pixels;

        // A page click arrives from the platform as page down, then end of tracking.
        slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
        // Waits with the event loop running, as the notification may arrive after triggerAction()
        // has returned. A page moves the level by the step size: 127 + 5 = 132.
        QTRY_COMPARE(desktopStitcher().project.partBrightness[1], 127 + 5);
        QVERIFY(desktopStitcher().project.partImage[1].pixels != image);
        for (int p = 1; p <= 3; ++p)
            QCOMPARE(sliderPosition(tools(p), ToolsId::brightness2), 132);

        // Dragging stores the thumb position; only the release applies it.
        const PixelStore applied = desktopStitcher().project.partImage[1].pixels;
        // During a drag the level follows the thumb to 100 while the image stays. The release
        // sends the same position again under another code, and only that code computes the image.
        tools(2)->scroll(ToolsId::brightness2, kThumbTrack, 100);
        QCOMPARE(desktopStitcher().project.partBrightness[1], 100);
        QCOMPARE(desktopStitcher().project.partImage[1].pixels, applied);
        tools(2)->scroll(ToolsId::brightness2, kThumbPosition, 100);
        QVERIFY(desktopStitcher().project.partImage[1].pixels != applied);
        QCOMPARE(sliderPosition(tools(1), ToolsId::brightness2), 100);

        // "brit" puts the level back; "Fix" commits and resets all three.
        click(1, ToolsId::resetBrightness2);
        QCOMPARE(desktopStitcher().project.partBrightness[1], 127);
        // After levels of 132 and 100 the image is back pixel for pixel. That needs each level to
        // be worked out from the part's source; results built on one another would keep their
        // rounding and clipping.
        QCOMPARE(desktopStitcher().project.partImage[1].pixels, image);
        // Page up lowers the level, 127 - 5 = 122, just as page down raised it above.
        tools(1)->scroll(ToolsId::brightness1, kPageUp, 0);
        QCOMPARE(desktopStitcher().project.partBrightness[0], 122);
        const PixelStore darker = desktopStitcher().project.partImage[0].pixels;
        // The shown image becomes the new source and the levels return to neutral, so the darker
        // picture is now what later corrections start from.
        click(1, ToolsId::fixBrightness);
        QCOMPARE(desktopStitcher().project.partSource[0].pixels, darker);
        QCOMPARE(desktopStitcher().project.partBrightness, (std::array<int32_t, 3>{127, 127, 127}));
        QCOMPARE(sliderPosition(tools(3), ToolsId::brightness1), 127);
    }

    void colourSlidersStepThreeTimesAndAssemble()
    {
        const PixelStore panorama = desktopStitcher().project.panorama.pixels;
        // A colour page counts three steps: 127 + 3 * 5 = 142. Index 1 of the levels is green and
        // index 2 is blue.
        tools(1)->scroll(ToolsId::greenLevel, kPageDown, 0);
        QCOMPARE(desktopStitcher().project.colourLevels[1], 127 + 15);
        QVERIFY(desktopStitcher().project.panorama.pixels != panorama);
        tools(1)->scroll(ToolsId::blueLevel, kThumbTrack, 40);
        QCOMPARE(desktopStitcher().project.colourLevels[2], 40);
        click(3, ToolsId::resetGreen);
        // Sent with the position 40 after the drag; it must not disturb the levels, and the reset
        // that follows brings blue to 127.
        tools(1)->scroll(ToolsId::blueLevel, kEndTrack, 40); // end of tracking applies nothing
        click(3, ToolsId::resetBlue);
        QCOMPARE(desktopStitcher().project.colourLevels, (std::array<int32_t, 3>{127, 127, 127}));
        for (int p = 1; p <= 3; ++p)
            QCOMPARE(sliderPosition(tools(p), ToolsId::greenLevel), 127);
        // With all levels neutral the panorama equals the one taken at the start, so colour levels
        // leave no trace until they are committed.
        QCOMPARE(desktopStitcher().project.panorama.pixels, panorama);
    }

    void rotationAndDistanceStartTheirStagesAndShowTheirValues()
    {
        desktopStitcher().project.workArea = kWorkAreaPart3;
        // One step turns by 0.1 * 5 = 0.5, positive to the right. Part 3 is index 2 of the
        // rotations.
        click(1, ToolsId::rotateRight);
        QCOMPARE(desktopStitcher().project.partRotation[2], 0.5f);
        QCOMPARE(desktopStitcher().project.previousStage, int(kStageRotatePart3));
        QCOMPARE(text(2, ToolsId::rotationValue), QString("0.50"));
        // The rotation shows in the image only. The source stays as it was until the rotation is
        // fixed, which the next step brings about.
        QCOMPARE(desktopStitcher().project.partSource[2].pixels == desktopStitcher().project.partImage[2].pixels, false);

        // A distance step fixes the pending rotation first (automatic compile).
        const PixelStore unrotated = desktopStitcher().project.partSource[2].pixels;
        // A different kind of correction closes the open one first: the rotation goes into part
        // 3's source and its angle returns to 0. Only then does the distance grow, by 0.005 * 5 to
        // 1.025.
        click(2, ToolsId::horizontalAdd);
        QCOMPARE(desktopStitcher().project.partRotation[2], 0.0f);
        QVERIFY(desktopStitcher().project.partSource[2].pixels != unrotated);
        QCOMPARE(desktopStitcher().project.horizontalDistance, 1.025f);
        for (int p = 1; p <= 3; ++p) {
            QCOMPARE(text(p, ToolsId::horizontalValue), QString("1.025"));
            QCOMPARE(text(p, ToolsId::stitch), QString("Ready"));
        }
        click(3, ToolsId::verticalSubtract);
        QCOMPARE(desktopStitcher().project.verticalDistance, 0.975f);
        // Fixing ends the stage, puts the distance back to 1.0 and turns "Ready" into "Stitch"
        // again.
        click(1, ToolsId::fixDistances);
        QCOMPARE(desktopStitcher().project.stageCode, int(kStageNone));
        QCOMPARE(desktopStitcher().project.horizontalDistance, 1.0f);
        QCOMPARE(text(1, ToolsId::stitch), QString("Stitch"));
        // The fix ran as a long step: its caption stays, the bar is empty again.
        QCOMPARE(QString::fromStdString(controlText(mainWindow, MainId::progressBar)), QString(" Stitching"));
        QCOMPARE(mainWindow->control(MainId::progressBar)->width(), 0);

        // The first step after another kind of correction counts too.
        desktopStitcher().project.workArea = kWorkAreaPart2;
        click(2, ToolsId::rotateLeft);
        QCOMPARE(desktopStitcher().project.partRotation[1], -0.5f);
        // Rotating another part counts as another correction, although the kind is the same. Part
        // 2's angle is fixed and zeroed before part 1 begins its own at -0.5.
        desktopStitcher().project.workArea = kWorkAreaPart1;
        click(2, ToolsId::rotateLeft);
        QCOMPARE(desktopStitcher().project.partRotation[0], -0.5f);
        QCOMPARE(desktopStitcher().project.partRotation[1], 0.0f); // part 2's rotation was fixed
        click(2, ToolsId::fixRotation);
        QCOMPARE(desktopStitcher().project.partRotation[1], 0.0f);
        // The rotation's fix leaves the caption of its own long step, where the distances left "
        // Stitching".
        QCOMPARE(QString::fromStdString(controlText(mainWindow, MainId::progressBar)), QString(" transform"));
        QCOMPARE(desktopStitcher().project.stageCode, int(kStageNone));
    }

    void workAreaButtonsChooseThePartAndNameIt()
    {
        click(1, ToolsId::workArea2);
        QCOMPARE(desktopStitcher().project.workArea, int(kWorkAreaPart2));
        QVERIFY(seen.has("work area"));
        QCOMPARE(windowSet.topWindows[kZentraIndex]->windowTitle(), QString("Zentra area #2"));
        // Each part's own values, parts 2 and 3 told apart; part 1 has no offsets.
        desktopStitcher().project.part2X = 47;
        desktopStitcher().project.part2Y = 3;
        desktopStitcher().project.part3X = -12;
        desktopStitcher().project.part3Y = 8;
        // Indexed by part number less one: work area 2 shows 1.25 and work area 3 shows -2.50,
        // with two decimals.
        desktopStitcher().project.partRotation = {0.75f, 1.25f, -2.5f};
        const struct {
            int button, dialog;
            const char *title, *x, *y, *rotation;
        } areas[] = {
            {ToolsId::workArea2, 1, "Zentra area #2", "47", "3", "1.25"},
            {ToolsId::workArea3, 2, "Zentra area #3", "-12", "8", "-2.50"},
            {ToolsId::workArea1, 3, "Zentra area #1", "0", "0", "0.75"},
        };
        // Each area is chosen from a different dialog. The texts are read in that dialog, after
        // the work area and focus buttons have both been pressed.
        for (const auto& area : areas) {
            click(area.dialog, area.button);
            QCOMPARE(windowSet.topWindows[kZentraIndex]->windowTitle(), QString(area.title));
            click(area.dialog, ToolsId::focusZentra);
            QCOMPARE(text(area.dialog, ToolsId::xPosValue), QString(area.x));
            QCOMPARE(text(area.dialog, ToolsId::yPosValue), QString(area.y));
            QCOMPARE(text(area.dialog, ToolsId::rotationValue), QString(area.rotation));
        }
    }

    void pensAndTheirClearing()
    {
        const struct {
            int id;
            int pen;
        } pens[] = {{ToolsId::penPart2, kPenPart2}, {ToolsId::penEraser, kPenEraser}, {ToolsId::penPart1, kPenPart1},
                    {ToolsId::penPart3, kPenPart3}, {ToolsId::penStandard, kPenStandard}};
        // The project keeps one pen at a time, so each click replaces the choice of the row
        // before.
        for (const auto& p : pens) {
            click(2, p.id);
            QCOMPARE(desktopStitcher().project.penKind, p.pen);
        }
        // The mask must hold at least 500 pixels, since the end of the range is not checked. Any
        // value other than 0 would do to show that the clearing reaches them.
        std::fill(desktopStitcher().project.impositionMask.pixels.begin(), desktopStitcher().project.impositionMask.pixels.begin() + 500, 0x1000Fu);
        // The pen clicks above may have refreshed the views; the count starts again so that it
        // speaks for the clearing alone.
        seen.refreshes = 0;
        click(1, ToolsId::clearImposition);
        QVERIFY(std::all_of(desktopStitcher().project.impositionMask.pixels.begin(), desktopStitcher().project.impositionMask.pixels.end(),
                            [](uint32_t v) { return v == 0; }));
        QVERIFY(seen.refreshes > 0);
    }

    void saveTuningWritesTheSettingsFile()
    {
        QTemporaryDir folder;
        desktopStitcher().settingsFolder = folder.path().toStdString();
        // Offsets are stored relative to the neutral places of the parts. With a size of 60, part
        // 3 rests at 10 and part 2 at 50, so 17 is stored as 7 and 46 as -4.
        desktopStitcher().project.part3X = roundHalfEven(kN / 6.0) + 7;
        desktopStitcher().project.part2X = roundHalfEven(kN - kN / 6.0) - 4;
        desktopStitcher().project.horizontalDistance = 1.05f;
        desktopStitcher().project.verticalDistance = 0.95f;
        click(2, ToolsId::saveTuning);
        QFile file(folder.filePath("Velmora.INI"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Checked before decoding, because decodeSettings() gets a bare pointer and no length.
        QCOMPARE(bytes.size(), int(kSettingsRecordSize));
        const SettingsRecord stored = decodeSettings(reinterpret_cast<const uint8_t*>(bytes.data()));
        QCOMPARE(stored.part3Offset, 7);
        QCOMPARE(stored.part2Offset, -4);
        QCOMPARE(stored.storedHorizontalDistance, 1.05f);
        QCOMPARE(stored.storedVerticalDistance, 0.95f);
        // The folder is deleted when the test returns, so the setting must not go on naming it.
        desktopStitcher().settingsFolder.clear();
    }

    void nothingHappensWhileBusyOrBeforeTheViews()
    {
        // Each pass has one obstacle only: first busy with the views present, then idle with the
        // views missing. A command that heeded just one of the two conditions would fail in the
        // other pass.
        for (const bool busy : {true, false}) {
            desktopStitcher().project.busyFlag = busy;
            desktopStitcher().uiHooks.viewsCreated = busy;
            click(1, ToolsId::step1);
            click(2, ToolsId::zoomOut);
            // The slider path is tried along with a label and a zoom button, as notifications of
            // scrolling come in by another way than clicks.
            tools(1)->scroll(ToolsId::brightness1, kPageDown, 0);
            QCOMPARE(stepSize, 5);
            QVERIFY(seen.calls.empty());
            QCOMPARE(desktopStitcher().project.partBrightness[0], 127);
        }
        // Both flags return to their usual state before cleanup() takes the windows down.
        desktopStitcher().project.busyFlag = false;
        desktopStitcher().uiHooks.viewsCreated = true;
    }
};

REGISTER_GUI_TEST(ToolsCommandsTest);
#include "test_tools_commands.moc"
