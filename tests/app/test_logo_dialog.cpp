/*
 * Drives the nadir logo dialog over a temporary folder that holds a round logo and the strip the
 * command-line program makes from it. The folder is filled once and shared, while each test gets a
 * new main window and an assembled 600 x 300 panorama. Choosing a row loads a picture into the
 * stitcher, and the tests then look at that picture, at the grabbed preview pane and at the
 * panorama's own bytes. Files and panorama have to be ready before the dialog opens.
 */
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/common/desktop_stitcher.h"
#include "common/settings_record.h"
#include "engine/assembly.h"
#include "engine/nadir_logo.h"
#include "engine/panorama_project.h"
#include "imaging/jpeg_encoder.h"
#include "shell/shell_state.h"
#include "app/shell/gui_state.h"
#include "app/shell/main_window.h"
#include "app/shell/nadir_logo_dialog.h"
#include "tests/app/gui_test_support.h"

namespace {

// A 500 x 500 round logo: coloured rings on white.
std::vector<uint32_t> roundLogo()
{
    std::vector<uint32_t> pixels(500 * 500, 0xFFFFFFu);
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x) {
            // 249.5 is the middle of the indexes 0 to 499, so the rings are symmetric. The outer
            // radius of 240 leaves a white margin, and the corners stay white.
            const double r = std::hypot(x - 249.5, y - 249.5);
            if (r < 240)
                pixels[size_t(y) * 500 + x] = r < 120 ? 0x2040E0u : (r < 180 ? 0xE0A020u : 0x20A040u);
        }
    return pixels;
}

QStringList listed(PlatformWindow* dialog)
{
    QStringList items;
    auto* list = qobject_cast<QListWidget*>(dialog->control(LogoDialogId::list));
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// Picks a row by its shown text. The tests read the loaded picture straight afterwards, so
// changing the current row has to be enough to load it. A text that is not listed gives row -1,
// which leaves no row current.
void selectRow(PlatformWindow* dialog, const QString& shown)
{
    auto* list = qobject_cast<QListWidget*>(dialog->control(LogoDialogId::list));
    list->setCurrentRow(listed(dialog).indexOf(shown));
}

} // namespace

class LogoDialogTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        const std::vector<uint32_t> logo = roundLogo();
        // Both picture names contain capitals, so the list test can tell the lower-cased name on
        // show from the real name on disk.
        const QString logoFile = folder.filePath("Logo.jpg");
        QCOMPARE(JPEGMAIN(logoFile.toUtf8().constData(), logo.data(), 500, 500, 32, 95), 0);
        QProcess cli;
        // The strip is made by the real program, so this test needs it built. A start that fails,
        // a run over 30 seconds or a non-zero exit code stops the set-up here.
        cli.start(VELMORA_CLI, {"logo", logoFile, folder.filePath("Nadir_Strip.JPG")});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        // An empty text file, there to be left out of the list.
        QFile notes(folder.filePath("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        QVERIFY(QDir(folder.path()).mkdir("more.jpg")); // a folder is not listed
    }

    void init()
    {
        forgetPendingAnswers();
        resetGuiState();
        createMainWindow();
        createViews();
        desktopStitcher().logoFolder = folder.path().toStdString() + "/";
        preparePanorama(desktopStitcher(), 300, 300); // a 600 x 300 panorama
        // Assembling after preparing gives the panorama its content before a strip is laid over
        // it.
        assemblePanorama(desktopStitcher());
    }
    void cleanup() { destroyMainWindow(); }

    void listsTheFolderAndPreviewsTheChoice()
    {
        PlatformWindow* dialog = openNadirLogoDialog(mainWindow);
        QCOMPARE(dialog->windowTitle(), "Add the logotype:   " + folder.path() + "/");
        // Two names out of four entries: the text file and the folder called more.jpg are missing.
        QCOMPARE(listed(dialog), (QStringList{"logo.jpg", "nadir_strip.jpg"}));
        QCOMPARE(openNadirLogoDialog(mainWindow), dialog); // one at a time

        // The file behind a lower-cased name is read under its real name.
        selectRow(dialog, "nadir_strip.jpg");
        QCOMPARE(desktopStitcher().nadirLogoPicture.width, 3143);
        QCOMPARE(desktopStitcher().nadirLogoPicture.height, 250);
        QCOMPARE(QString::fromStdString(controlText(dialog, LogoDialogId::size)), QString("Size of Image : 3143x250"));
        const QImage strip = dialog->control(LogoDialogId::preview)->grab().toImage();
        QVERIFY(strip.pixelColor(strip.width() / 2, strip.height() / 2) != QColor(Qt::black));

        // A square picture is no strip: the pane warns instead of showing it.
        selectRow(dialog, "logo.jpg");
        QCOMPARE(desktopStitcher().nadirLogoPicture.width, 500);
        const QImage square = dialog->control(LogoDialogId::preview)->grab().toImage();
        // The logo's own corner is white, so black here means that the picture was not drawn.
        QCOMPARE(square.pixelColor(5, 5), QColor(Qt::black));
        bool warned = false;
        // Where exactly the letters of the warning fall is not fixed, so one white pixel among x
        // 360 to 399 on row 20 is enough.
        for (int x = 360; x < 400 && !warned; ++x)
            warned = square.pixelColor(x, 20) == QColor(Qt::white);
        QVERIFY(warned);
        dialog->command(LogoDialogId::exit, kClicked);
        QVERIFY(!dialogOpen.logoDialog);
        // Leaving the dialog also drops the picture it had loaded.
        QCOMPARE(desktopStitcher().nadirLogoPicture.width, 0);
    }

    void selectLaysTheStripOverTheNadirAndClearTakesItAway()
    {
        PlatformWindow* dialog = openNadirLogoDialog(mainWindow);
        selectRow(dialog, "nadir_strip.jpg");
        dialog->command(LogoDialogId::select, kClicked);
        QVERIFY(!dialogOpen.logoDialog);
        // scale 3143 / 600; the strip covers nearest(250 / scale) = 48 rows of 600 pixels.
        QCOMPARE(desktopStitcher().nadirStrip.width, 600);
        // The rounding is done on the byte count, not on the rows. The scale is about 5.238, 250 /
        // 5.238 is about 47.725 rows, and times 2400 bytes a row that gives 114540 bytes, a little
        // short of 48 full rows (115200).
        QCOMPARE(desktopStitcher().nadirStrip.bytes.size(), size_t(std::nearbyint(250 / (3143.0f / 600) * 600 * 4)));
        // The strip lies at the very start of the panorama's buffer, so the two can be compared
        // from their first bytes.
        QCOMPARE(std::memcmp(desktopStitcher().project.panorama.data(), desktopStitcher().nadirStrip.bytes.data(), desktopStitcher().nadirStrip.bytes.size()), 0);

        // "Exit" keeps the strip laid; "Clear" removes it at once.
        dialog = openNadirLogoDialog(mainWindow);
        dialog->command(LogoDialogId::exit, kClicked);
        QVERIFY(!desktopStitcher().nadirStrip.bytes.empty());
        // A copy, because Clear empties the stitcher's strip and the last check still needs its
        // bytes.
        const std::vector<uint8_t> laid = desktopStitcher().nadirStrip.bytes;
        dialog = openNadirLogoDialog(mainWindow);
        dialog->command(LogoDialogId::clear, kClicked);
        QVERIFY(desktopStitcher().nadirStrip.bytes.empty());
        QVERIFY(std::memcmp(desktopStitcher().project.panorama.data(), laid.data(), laid.size()) != 0);
    }
};

REGISTER_GUI_TEST(LogoDialogTest);
#include "test_logo_dialog.moc"
