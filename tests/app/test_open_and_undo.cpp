// A set opened through the main window and its set dialog: undo of the
// previews before a save, a set that is abandoned while a panorama exists,
// and what the viewer and the nadir logo show after a new set.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "app/acquisition/set_dialog.h"
#include "app/common/desktop_stitcher.h"
#include "app/shell/gui_state.h"
#include "app/shell/main_window.h"
#include "app/common/menu_ids.h"
#include "app/shell/main_window_labels.h"
#include "app/views/viewer_window.h"
#include "app/views/window_set.h"
#include "common/settings_record.h"
#include "app/views/tools_ids.h"
#include "engine/nadir_logo.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "imaging/jpeg_encoder.h"
#include "platform/controls.h"
#include "platform/menus.h"
#include "tests/app/gui_test_support.h"
#include "views/viewer_state.h"

namespace {

// A BMP saved by these tests holds the stitched panorama, so its size comes from the project and
// not from these two numbers, which fix the input pictures alone.
constexpr int kWidth = 320, kHeight = 240;

// Three pictures name0001.jpg to name0003.jpg of a pattern that a turn or a
// stretch changes, each with its own tint.
void writeSet(const QString& folder, const QString& name, int tint)
{
    // k also moves the second channel by 40 for each picture, so the three members of a set differ
    // among themselves, while the tint keeps two sets apart.
    for (int k = 1; k <= 3; ++k) {
        std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels[size_t(y) * kWidth + x] =
                    packPixel((x * 3 + tint) % 256, (y * 5 + k * 40) % 256, ((x ^ y) + tint) % 256);
        // The number is padded with zeros to four digits, so k = 2 with the name "lake" gives
        // lake0002.jpg.
        const QString path = folder + "/" + name + QString("%1.jpg").arg(k, 4, 10, QChar('0'));
        QVERIFY(JPEGMAIN(path.toUtf8().constData(), pixels.data(), kWidth, kHeight, 32, 90) == 0);
    }
}

// Menu 402 on the first file of the folder, Open pressed at once (after the
// file given is deleted, when one is: gone between the preview and Open).
void openSetIn(const QString& folder, const QString& deletedAfterPreview = QString())
{
    // The folder and the list index stand in for a user's choice in the dialog: index 0 takes the
    // first file. Both must be set before the command that opens the dialog.
    desktopStitcher().fisheyeFolder = withTrailingSlash(folder.toStdString());
    lastListIndex = 0;
    // Registered before the command, because the dialog comes up while mainCommand runs. The file
    // name is captured by value, so the action does not depend on this function's parameter.
    actOnNextWindow("fisheyeSetDialog", [deletedAfterPreview](QWidget* dialog) {
        if (!deletedAfterPreview.isEmpty())
            QFile::remove(deletedAfterPreview);
        static_cast<PlatformWindow*>(dialog)->command(setdlg::kOpen, kClicked);
    });
    mainCommand(MenuId::openFisheyes, 0);
}

// A missing or unreadable file gives empty bytes. Two failed saves would therefore compare as
// equal, so a caller has to check that its reference bytes are not empty.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

PlatformWindow* zentraTools()
{
    return windowSet.toolsDialogs[kZentraIndex];
}

} // namespace

class OpenAndUndoTest : public QObject {
    Q_OBJECT

private:
    // The sets are written once and shared by every test, while cleanup empties the saved folder
    // after each one. The row that deletes gone0003.jpg uses up its set, so no other row may rely
    // on "gone".
    QTemporaryDir sets, saved;

    // Answers the file dialog in advance and then runs the save command. The path comes back
    // whether or not a file was written, so callers judge the result by its bytes. Dropping the
    // pending answers keeps an unused one from reaching a later dialog.
    QString savePanorama(const QString& name)
    {
        const QString path = saved.path() + "/" + name;
        answerNextFileDialog(path);
        mainCommand(MenuId::save, 0);
        forgetPendingAnswers();
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir(sets.path()).mkpath("first") && QDir(sets.path()).mkpath("second"));
        writeSet(sets.path() + "/first", "lake", 0);
        writeSet(sets.path() + "/second", "hill", 120);
        QVERIFY(QDir(sets.path()).mkpath("gone"));
        writeSet(sets.path() + "/gone", "gone", 60);
        // A set whose first picture is no picture.
        QVERIFY(QDir(sets.path()).mkpath("junk"));
        // Only the first member is bad. The other two are copies of a good picture, so a refusal
        // can be put down to junk0001.jpg.
        QFile junk(sets.path() + "/junk/junk0001.jpg");
        QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("not a picture") > 0);
        junk.close();
        for (const char* member : {"junk0002.jpg", "junk0003.jpg"})
            QVERIFY(QFile::copy(sets.path() + "/second/hill0002.jpg", sets.path() + "/junk/" + member));
        // A set whose first picture is five times as high as wide.
        QVERIFY(QDir(sets.path()).mkpath("tall"));
        // 20 x 100 pixels of one grey: a valid JPEG that can be read, so it is its shape that has
        // to be refused and not its content.
        const std::vector<uint32_t> tall(20 * 100, packPixel(90, 90, 90));
        QVERIFY(JPEGMAIN((sets.path() + "/tall/tall0001.jpg").toUtf8().constData(), tall.data(), 20, 100, 32, 90) == 0);
        for (const char* member : {"tall0002.jpg", "tall0003.jpg"})
            QVERIFY(QFile::copy(sets.path() + "/second/hill0002.jpg", sets.path() + "/tall/" + member));
    }
    // Runs before each test and each data row. The hook is cleared here every time because a row
    // of anAbandonedSetKeepsThePanorama replaces it with one that returns -1.
    void init()
    {
        forgetPendingAnswers();
        resetGuiState();
        createMainWindow();
        // The positioning ends at once, at the values it opens with.
        desktopStitcher().uiHooks.runPositioningDialog = nullptr;
    }
    // The rows save under the same names. A file left over from one row could be taken for the
    // result of the next, or make the save ask whether to replace it.
    void cleanup()
    {
        forgetPendingAnswers();
        destroyMainWindow();
        for (const QString& name : QDir(saved.path()).entryList(QDir::Files))
            QFile::remove(saved.path() + "/" + name);
    }

    void undoBeforeSaveGivesTheUncorrectedFile_data()
    {
        QTest::addColumn<int>("workArea");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("times");
        QTest::newRow("rotation of part 2") << int(ToolsId::workArea2) << int(ToolsId::rotateRight) << 5;
        QTest::newRow("vertical distance") << int(ToolsId::workArea1) << int(ToolsId::verticalAdd) << 2;
        QTest::newRow("brightness of part 2") << int(ToolsId::workArea1) << int(ToolsId::brightness2) << 2;
    }
    // Saves the panorama untouched, corrects it, undoes that and saves again: both files must be
    // equal byte for byte. The correction is then repeated and saved without an undo.
    void undoBeforeSaveGivesTheUncorrectedFile()
    {
        QFETCH(int, workArea);
        QFETCH(int, command);
        QFETCH(int, times);
        openSetIn(sets.path() + "/first");
        QVERIFY(desktopStitcher().uiHooks.viewsCreated);
        const QByteArray before = fileBytes(savePanorama("before.bmp"));
        QVERIFY(!before.isEmpty());

        PlatformWindow* tools = zentraTools();
        tools->command(workArea, kClicked);
        // Brightness is a slider and is moved by page steps, while the other corrections are
        // button clicks. The lambda is used twice, so the undone and the saved correction are the
        // same.
        auto correct = [&] {
            for (int i = 0; i < times; ++i) {
                if (command == ToolsId::brightness2)
                    tools->scroll(command, kPageDown, 0);
                else
                    tools->command(command, kClicked);
            }
        };
        correct();
        // One undo has to take back the whole series, for instance all five clicks of the rotation
        // row, and not just the last step.
        mainCommand(MenuId::undo, 0);
        QCOMPARE(QString::fromStdString(controlText(tools, ToolsId::rotationValue)), QString("0.00"));
        // The slider is checked in each tools dialog that exists, not only in the one used;
        // entries can be null. 127 is where the slider must stand after the undo.
        for (PlatformWindow* dialog : windowSet.toolsDialogs)
            if (dialog)
                QCOMPARE(sliderPosition(dialog, ToolsId::brightness2), 127);
        QVERIFY(fileBytes(savePanorama("undone.bmp")) == before);

        // Not undone, the same correction is saved.
        correct();
        const QByteArray corrected = fileBytes(savePanorama("corrected.bmp"));
        // Guards the undo check above: a correction without any effect would pass that one too.
        // The loop below starts at 57, the fourth byte of the first pixel after the 54 header
        // bytes, and goes on to 61, 65 and so forth.
        QVERIFY(corrected != before);
        // The fourth byte of every pixel is 0, also where a brightness offset reached it.
        for (qsizetype at = 54 + 3; at < corrected.size(); at += 4)
            QVERIFY2(corrected[at] == 0, qPrintable(QString("byte %1").arg(at)));
    }

    void anAbandonedSetKeepsThePanorama_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("positioningClosed");
        QTest::addColumn<QString>("message"); // a part of it
        QTest::addColumn<QString>("deletedAfterPreview");
        QTest::newRow("positioning closed") << "second" << true << "stays as it was" << "";
        QTest::newRow("unreadable first picture") << "junk" << false << "junk0001.jpg" << "";
        QTest::newRow("first picture no fisheye frame")
            << "tall" << false
            << "cannot take the picture " + sets.path() + "/tall/tall0001.jpg: a picture of 20 x 100 pixels is no fisheye frame"
            << "";
        QTest::newRow("member deleted after the preview")
            << "gone" << false << "cannot read the picture " + sets.path() + "/gone/gone0003.jpg: No such file"
            << "gone0003.jpg";
    }
    // Opens a good set, lets a second one fail in the way the row asks for, and then compares the
    // panorama, the caption, the size text and the menu with what was noted before.
    void anAbandonedSetKeepsThePanorama()
    {
        QFETCH(QString, folder);
        QFETCH(bool, positioningClosed);
        QFETCH(QString, message);
        QFETCH(QString, deletedAfterPreview);
        openSetIn(sets.path() + "/first");
        const PixelStore panorama = desktopStitcher().project.panorama.pixels;
        const int32_t width = desktopStitcher().project.panoramaWidth;
        const QString caption = mainWindow->windowTitle();
        QVERIFY(caption.contains("lake0001.jpg"));
        const std::string sizeText = controlText(mainWindow, MainId::fisheyeSize);

        // Set only after the first set is open, since that one has to get through its positioning.
        // The -1 makes the second positioning end as closed.
        if (positioningClosed)
            desktopStitcher().uiHooks.runPositioningDialog = [] { return -1; };
        SeenMessageBox seen;
        // Armed after the first set as well, so the text in seen can only come from opening the
        // second.
        answerNextMessageBox(QMessageBox::Ok, &seen);
        openSetIn(sets.path() + "/" + folder,
                  deletedAfterPreview.isEmpty() ? QString() : sets.path() + "/" + folder + "/" + deletedAfterPreview);
        QVERIFY2(seen.text.contains(message), qPrintable(seen.text));

        QCOMPARE(desktopStitcher().project.panoramaWidth, width);
        QVERIFY(desktopStitcher().project.panorama.pixels == panorama);
        QCOMPARE(mainWindow->windowTitle(), caption);
        QCOMPARE(controlText(mainWindow, MainId::fisheyeSize), sizeText);
        QVERIFY(menuItemEnabled(mainWindow, MenuId::save));
        QVERIFY(!desktopStitcher().project.busyFlag);
        // And it is that panorama that is saved, not a black one.
        const QByteArray kept = fileBytes(savePanorama("kept.bmp"));
        QCOMPARE(kept.size(), 54 + 4 * width * desktopStitcher().project.panoramaHeight);
        // A black picture would be zero throughout. The fourth byte of each pixel is zero anyway,
        // which makes a quarter of the data, so the limit of one half leaves room for some dark
        // colour values.
        QVERIFY(kept.mid(54).count('\0') < kept.size() / 2);
    }

    // The viewer's image needs its size and memory before a set is opened, and its surface must be
    // visible before the first frame is taken for comparison.
    void theViewerShowsANewSetWithoutTheOldLogo()
    {
        setViewerStartSize();
        allocateViewerImage(viewerImage);
        openSetIn(sets.path() + "/first");
        windowSet.topWindows[kViewerIndex]->show();
        QTRY_VERIFY(viewerSurface() && viewerSurface()->isVisible());
        refreshViewer();
        const std::vector<uint32_t> firstFrame = viewerImage.pixels;

        // A logo strip laid on the first panorama.
        desktopStitcher().nadirLogoPicture.chosen = true;
        desktopStitcher().nadirStrip.width = desktopStitcher().project.panoramaWidth;
        // Filled with 0xFF, so a strip carried over to the new panorama would show as 0xFFFFFFFF
        // pixels. The check of pixel 0 further down looks for that value.
        desktopStitcher().nadirStrip.bytes.assign(size_t(4) * desktopStitcher().project.panoramaWidth * 4, 0xFF);

        openSetIn(sets.path() + "/second");
        QVERIFY(mainWindow->windowTitle().contains("hill0001.jpg"));
        QVERIFY(desktopStitcher().nadirStrip.bytes.empty());
        QVERIFY(!desktopStitcher().nadirLogoPicture.chosen);
        QVERIFY(desktopStitcher().project.panorama.pixels[0] != 0xFFFFFFFFu);
        // The frame on the screen is the new panorama's, without a click.
        QVERIFY(viewerImage.pixels != firstFrame);
        // The comparison with the first frame comes before this refresh on purpose, as a refresh
        // would hide a viewer that had not followed the new set. Drawing again must then change
        // nothing, which shows that the frame was already complete.
        const std::vector<uint32_t> shown = viewerImage.pixels;
        refreshViewer();
        QVERIFY(viewerImage.pixels == shown);
        releaseViewerImage(viewerImage);
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in a .cpp file.
REGISTER_GUI_TEST(OpenAndUndoTest);
#include "test_open_and_undo.moc"
