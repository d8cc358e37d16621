// The set dialog, the positioning dialog and the splash's Enter key on the
// offscreen platform.

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <vector>

#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "app/views/positioning_ids.h"
#include "app/acquisition/set_dialog.h"
#include "app/common/desktop_stitcher.h"
#include "common/rounding.h"
#include "common/settings_record.h"
#include "imaging/jpeg_encoder.h"
#include "platform/controls.h"
#include "app/shell/gui_state.h"
#include "tests/app/gui_test_support.h"
#include "app/views/positioning_dialog.h"

namespace {

// QVERIFY returns only from this helper; a failed write marks the running test as failed, but the
// test itself goes on.
void writePicture(const QString& path, int w, int h)
{
    // Every pixel has the same colour, since the set dialog tests look at names and sizes, not at
    // content.
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0x406080);
    QVERIFY(JPEGMAIN(path.toUtf8().constData(), pixels.data(), w, h, 32, 80) == 0);
}

QStringList listItems(PlatformWindow* dialog)
{
    QStringList items;
    // If the control is missing or is no list, the pointer is null, the loop does not start and
    // the result is empty.
    auto* list = qobject_cast<QListWidget*>(dialog->control(setdlg::kList));
    for (int i = 0; list && i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// For the list control this gives the selected entry, which the tests use to see which row is
// current.
QString text(PlatformWindow* window, int id)
{
    return QString::fromStdString(controlText(window, id));
}

// The set dialog shows its verdict on a member through this colour: blue for a file that was
// found, red for a missing one.
QColor textColour(PlatformWindow* window, int id)
{
    return window->control(id)->palette().color(QPalette::WindowText);
}

// Runs the set dialog on a folder; check runs while it waits and ends it.
int withSetDialog(const QString& folder, const std::function<void(PlatformWindow*)>& check,
                  const std::string& selectItem = "")
{
    desktopStitcher().fisheyeFolder = withTrailingSlash(folder.toStdString());
    // This global carries over from one dialog to the next, so it is cleared to keep an earlier
    // run from deciding the row.
    lastListIndex = 0;
    // The zero timer is queued before the dialog blocks and fires inside its modal loop. A failed
    // comparison returns only from check, so closeWaitingSetDialog() still runs and the test
    // cannot hang.
    QTimer::singleShot(0, [check] {
        check(fisheyeSetDialog());
        closeWaitingSetDialog();
    });
    SetDialogOwner owner;
    owner.selectItem = selectItem;
    return openFisheyeSetDialog(owner);
}

} // namespace

class ViewsTest : public QObject {
    Q_OBJECT

private slots:
    // The dialogs read their folder, settings and positioning values from the shared
    // desktopStitcher(), so each test starts from reset state.
    void init() { resetGuiState(); }

    // velmora PICTURE: the dialog opens with the set of the given picture selected.
    void setDialogSelectsTheGivenItem()
    {
        QTemporaryDir folder;
        // Six numbered pictures make room for two sets of three, so room0004.jpg can start a
        // complete set that is not the first.
        for (const char* name : {"room0001.jpg", "room0002.jpg", "room0003.jpg", "room0004.jpg", "room0005.jpg",
                                 "room0006.jpg"})
            writePicture(folder.filePath(name), 64, 48);
        withSetDialog(
            folder.path(),
            [](PlatformWindow* dialog) {
                QCOMPARE(text(dialog, setdlg::kList), QString("room0004.jpg"));
                // The third member is counted up from the selected name: 4 + 2 gives room0006.jpg.
                // Names filled in automatically carry a leading space.
                QCOMPARE(text(dialog, setdlg::kMember1 + 2), QString(" room0006.jpg"));
            },
            "room0004.jpg");
        // An item the folder does not list leaves the usual first row.
        withSetDialog(
            folder.path(), [](PlatformWindow* dialog) { QCOMPARE(text(dialog, setdlg::kList), QString("room0001.jpg")); },
            "gone0001.jpg");
    }

    void setDialogListsMembersAndRefusesAnIncompleteSet()
    {
        QTemporaryDir folder;
        writePicture(folder.filePath("dscn0041.jpg"), 64, 48);
        writePicture(folder.filePath("DSCN0042.JPG"), 64, 48);
        // This picture and the text file below are both expected to be left out of the list.
        writePicture(folder.filePath("pic1.jpg"), 64, 48);
        QFile notes(folder.filePath("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();

        const int result = withSetDialog(folder.path(), [](PlatformWindow* dialog) {
            QVERIFY(dialog);
            QCOMPARE(listItems(dialog), QStringList({"dscn0041.jpg", "dscn0042.jpg"}));
            QCOMPARE(text(dialog, setdlg::kMember1), QString(" dscn0041.jpg"));
            QCOMPARE(text(dialog, setdlg::kMember1 + 1), QString(" dscn0042.jpg"));
            // The name is derived, not found: 41 + 2 gives 43, and it is shown although no such
            // file exists.
            QCOMPARE(text(dialog, setdlg::kMember1 + 2), QString(" dscn0043.jpg"));
            QCOMPARE(text(dialog, setdlg::kSizeLabel), QString("Size of Fisheye: 64x48"));
            // The capitalised file is found although the list shows it lower-cased; 0043 is missing.
            QCOMPARE(textColour(dialog, setdlg::kMember1 + 1), QColor(0, 0, 255));
            QCOMPARE(textColour(dialog, setdlg::kMember1 + 2), QColor(255, 0, 0));
            QCOMPARE(setIncomplete, 1);
            SeenMessageBox refusal;
            // The answer has to be arranged before the command, because the message box is modal
            // and would otherwise block it.
            answerNextMessageBox(QMessageBox::Ok, &refusal);
            dialog->command(setdlg::kOpen, kClicked);
            // The state stays 0 after the refusal, so the dialog is still waiting and can be used
            // for the manual steps below.
            QCOMPARE(setDialogState, 0);
            QCOMPARE(refusal.text, QString("The set is not complete: dscn0043.jpg is not in the folder.\nA set is "
                                           "three pictures whose numbers follow each other, such as "
                                           "dscn0041.jpg, dscn0042.jpg and dscn0043.jpg."));
            QCOMPARE(lastListIndex, 1);

            // Manual: the Open button waits until all three members are picked.
            checkControl(dialog, setdlg::kAutomatic, false);
            // The box was unchecked beforehand, so the handler run by this command finds the new
            // state.
            dialog->command(setdlg::kAutomatic, kClicked);
            QVERIFY(controlEnabled(dialog, setdlg::kPick1));
            // Going over to manual picking clears the names that the automatic choice had filled
            // in.
            QCOMPARE(text(dialog, setdlg::kMember1), QString());
            dialog->command(setdlg::kPick1, kClicked);
            dialog->command(setdlg::kPick1 + 1, kClicked);
            // Only two of the three places are filled at this point, so Open has to be refused and
            // the third named.
            answerNextMessageBox(QMessageBox::Ok, &refusal);
            dialog->command(setdlg::kOpen, kClicked);
            // The refusal object is used again. The first message did not contain "Pic.3", so a
            // match proves that a second box appeared.
            QVERIFY2(refusal.text.contains("Pic.3"), qPrintable(refusal.text));
            QCOMPARE(setIncomplete, 1);
            QCOMPARE(setDialogState, 0);
            dialog->command(setdlg::kPick1 + 2, kClicked);
            // The selection was not moved between the picks, so the third place also gets the
            // first row's file. A name picked by hand has no leading space.
            QCOMPARE(text(dialog, setdlg::kMember1 + 2), QString("dscn0041.jpg"));
        });
        // No Open succeeded, so this is the result of ending the wait from outside.
        QCOMPARE(result, 1);
    }

    // A set of four names the members it lacks by the running number at the
    // end of the name, not by the three-shot rule.
    void setDialogNamesTheMissingMembersOfALargerSet()
    {
        QTemporaryDir folder;
        for (const char* name : {"set1_1.jpg", "set1_2.jpg", "set1_3.jpg"})
            writePicture(folder.filePath(name), 64, 48);
        withSetDialog(folder.path(), [](PlatformWindow* dialog) {
            // Row 1 stands for four shots, as the refusal text confirms; the command then passes
            // the change to the dialog's handler.
            selectItem(dialog, setdlg::kShots, 1);
            dialog->command(setdlg::kShots, kSelectionChange);
            QCOMPARE(setIncomplete, 1);
            SeenMessageBox refusal;
            answerNextMessageBox(QMessageBox::Ok, &refusal);
            dialog->command(setdlg::kOpen, kClicked);
            QCOMPARE(setDialogState, 0);
            // Only the number after the underscore counts up: from set1_1 the fourth member is 1 +
            // 3 = 4, while the 1 inside "set1" stays.
            QCOMPARE(refusal.text, QString("The set is not complete: set1_4.jpg is not in the folder.\nA set is "
                                           "four pictures whose numbers follow each other, such as "
                                           "dscn0041.jpg, dscn0042.jpg, dscn0043.jpg and dscn0044.jpg."));
        });
    }

    void setDialogSaysWhenAPictureCannotBeRead()
    {
        QTemporaryDir folder;
        // The readable picture sorts first, so the dialog opens on it and the unreadable one is
        // row 1.
        writePicture(folder.filePath("good0001.jpg"), 64, 48);
        QFile junk(folder.filePath("junk0001.jpg"));
        QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("not a picture") > 0);
        junk.close();
        withSetDialog(folder.path(), [](PlatformWindow* dialog) {
            QCOMPARE(text(dialog, setdlg::kSizeLabel), QString("Size of Fisheye: 64x48"));
            // No command is sent here: moving the list's current row is enough to make the dialog
            // load the picture.
            qobject_cast<QListWidget*>(dialog->control(setdlg::kList))->setCurrentRow(1);
            QCOMPARE(text(dialog, setdlg::kSizeLabel), QString("Cannot read junk0001.jpg"));
            // The width falls back to 0, so the picture read before does not remain as the current
            // one.
            QCOMPARE(desktopStitcher().currentPicture.width, 0);
        });
    }

    void setDialogTurnsThePortraitPreview()
    {
        QTemporaryDir folder;
        writePicture(folder.filePath("room0001.jpg"), 64, 48);
        // Set before the dialog opens, so that the first preview is already turned and 64x48 is
        // reported as 48x64.
        desktopStitcher().settings.orientation = kPortrait;
        withSetDialog(folder.path(), [](PlatformWindow* dialog) {
            QCOMPARE(text(dialog, setdlg::kSizeLabel), QString("Size of Fisheye: 48x64"));
            selectItem(dialog, setdlg::kOrientation, 1);
            // Two notifications are sent, and each is followed by its own check: first that the
            // setting was stored, then that the size label follows it.
            dialog->command(setdlg::kOrientation, kSelectionAccepted);
            QCOMPARE(desktopStitcher().settings.orientation, int(kLandscape));
            dialog->command(setdlg::kOrientation, kSelectionChange);
            QCOMPARE(text(dialog, setdlg::kSizeLabel), QString("Size of Fisheye: 64x48"));
        });
    }

    void positioningDialogLocksMovesAndSteps()
    {
        FisheyePositioning& positioning = desktopStitcher().positioning;
        namespace P = PositioningId;
        desktopStitcher().settings.orientation = kLandscape;
        desktopStitcher().settings.autoLock = 1;
        positioning.shownPicture.allocate(2048, 1536);
        // The circle sits exactly in the middle of the 2048 by 1536 picture.
        positioning.circleCentreX = 1024;
        positioning.circleCentreY = 768;
        positioning.detectedFocus = 0.9f;
        positioning.focusStepMultiplier = 1;
        // What the dialog showed, checked once it has ended.
        struct Seen {
            QString lock, focus, xLabel, lockAfter, focusAfter;
            // autoLockAfter starts at -1, so a callback that never got to its measurements cannot
            // pass for the expected 0.
            int x = 0, y = 0, autoLockAfter = -1, movedX = 0, movedY = 0;
        } seen;
        // The callback only gathers values. A failing QCOMPARE in here would return before the
        // command that ends the dialog.
        QTimer::singleShot(0, [&seen, &positioning] {
            PlatformWindow* dialog = positioningDialog();
            if (!dialog)
                return;
            if (QTest::qWaitForWindowExposed(dialog)) {
                seen.lock = text(dialog, P::autoLockLabel);
                seen.focus = text(dialog, P::focusLabel);
                // repaint() paints at once instead of queueing, so the offsets are read after the
                // picture area has been drawn.
                dialog->control(kPositioningPictureArea)->repaint();
                seen.x = positioning.frameOffsetX;
                seen.y = positioning.frameOffsetY;
                seen.xLabel = text(dialog, P::horizontalPosition);

                dialog->command(P::focusStep3, kClicked);
                // With the multiplier at 3, each click adds 0.003: 0.900, 0.903, 0.906, 0.909.
                for (int i = 0; i < 3; ++i)
                    dialog->command(P::focusIncrease, kClicked);
                // Changing the focus by hand is expected to switch the lock off in the settings as
                // well as in the label.
                seen.autoLockAfter = desktopStitcher().settings.autoLock;
                seen.lockAfter = text(dialog, P::autoLockLabel);
                seen.focusAfter = text(dialog, P::focusLabel);
                // Taken again after the focus steps, so that the difference below holds the effect
                // of the move button alone.
                const int x = positioning.frameOffsetX;
                dialog->command(P::moveRight, kClicked);
                dialog->command(P::moveUp, kClicked);
                seen.movedX = positioning.frameOffsetX - x;
                seen.movedY = positioning.frameOffsetY;
            }
            // Placed outside the exposure check, so the dialog ends even if its window never
            // became visible.
            dialog->command(P::runStitching, kClicked);
        });
        QCOMPARE(runPositioningDialog(nullptr), kPositioningRun);
        // Released before the comparisons, since a failing one returns from the test at once.
        positioning.shownPicture.release();
        QCOMPARE(seen.lock, QString("Auto Lock=On"));
        QCOMPARE(seen.focus, QString("zoom=0.900"));
        // These offsets fit a square as high as the picture and centred on the circle: 1024 -
        // 1536/2 = 256 across and 768 - 1536/2 = 0 down.
        QCOMPARE(seen.x, 256);
        QCOMPARE(seen.y, 0);
        QCOMPARE(seen.xLabel, QString("X fish =-16"));
        QCOMPARE(seen.autoLockAfter, 0);
        QCOMPARE(seen.lockAfter, QString("Auto Lock=Off"));
        // Releasing the lock goes back to the saved focus, which the first step had raised.
        QCOMPARE(seen.focusAfter, QString("zoom=0.909"));
        QCOMPARE(seen.movedX, 1);
        // The vertical offset may go below zero: one step up from the top edge gives -1.
        QCOMPARE(seen.movedY, -1);
        QCOMPARE(positioning.focusStepMultiplier, 3);
    }

    void positioningPictureLiesUnderTheLockedSquare()
    {
        FisheyePositioning& positioning = desktopStitcher().positioning;
        // A 3:2 picture (1920 x 1280) with a white disc at the detected
        // circle's centre: the locked square's centre is drawn over it.
        desktopStitcher().settings.orientation = kLandscape;
        desktopStitcher().settings.autoLock = 1;
        positioning.shownPicture.allocate(1920, 1280);
        // The circle lies 8 pixels left of the picture's middle at 960, so a square centred on the
        // picture instead would be told apart more easily.
        positioning.circleCentreX = 952;
        positioning.circleCentreY = 640;
        positioning.detectedFocus = 0.9f;
        // This fills a block of 21 by 21 pixels around (952, 640). The coordinates are raised by
        // one for at(), which counts from 1.
        for (int r = 630; r <= 650; ++r)
            for (int c = 942; c <= 962; ++c)
                positioning.shownPicture.at(c + 1, r + 1) = 0xFFFFFF;
        QPointF disc, squareCentre;
        QTimer::singleShot(0, [&] {
            PlatformWindow* dialog = positioningDialog();
            if (!dialog)
                return;
            // grab() paints the area, so the frame offsets used below are read after that drawing.
            const QImage picture = dialog->control(kPositioningPictureArea)->grab().toImage();
            const double scale = positioningDisplayScale(desktopStitcher().settings, positioning);
            // The offset is brought to display size and 240 is added to get from the square's
            // corner to its centre. At a scale of 8/3, for instance, an offset of 312 gives 117 +
            // 240 = 357, and the disc's 952 also lands on 357.
            squareCentre = QPointF(roundHalfEven(positioning.frameOffsetX / scale) + 240,
                                   roundHalfEven(positioning.frameOffsetY / scale) + 240);
            // The disc's pixels are the only ones brighter than the grey cross-hair.
            double sumX = 0, sumY = 0, count = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (qRed(picture.pixel(x, y)) > 160) {
                        sumX += x;
                        sumY += y;
                        ++count;
                    }
            // Adding 0.5 turns the mean pixel index into a position at the pixel's centre. With no
            // bright pixel there is no division by zero and disc stays at (0, 0), far from the
            // square's centre.
            if (count > 0)
                disc = QPointF(sumX / count + 0.5, sumY / count + 0.5);
            dialog->command(PositioningId::runStitching, kClicked);
        });
        QCOMPARE(runPositioningDialog(nullptr), kPositioningRun);
        positioning.shownPicture.release();
        // The tolerance of 1.5 display pixels leaves room for the rounded offsets and the scaled
        // edge of the disc.
        QVERIFY2(std::abs(disc.x() - squareCentre.x()) <= 1.5 && std::abs(disc.y() - squareCentre.y()) <= 1.5,
                 qPrintable(QString("disc at %1,%2, square centre at %3,%4")
                                .arg(disc.x()).arg(disc.y()).arg(squareCentre.x()).arg(squareCentre.y())));
    }

    void positioningDialogCloseBoxCancels()
    {
        FisheyePositioning& positioning = desktopStitcher().positioning;
        positioning.shownPicture.allocate(640, 480);
        // Closing from the queued callback reaches the dialog while it is modal, and the result
        // must differ from the one that the run button gives.
        QTimer::singleShot(0, [] {
            if (PlatformWindow* dialog = positioningDialog())
                dialog->close();
        });
        QCOMPARE(runPositioningDialog(nullptr), kPositioningCancelled);
        positioning.shownPicture.release();
    }
};

REGISTER_GUI_TEST(ViewsTest);
#include "test_views.moc"
