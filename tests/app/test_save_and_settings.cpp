/*
 * Drives the save command, the options dialog and the user settings commands through a real main
 * window, and compares the files they write byte for byte with what is expected. Dialogs and
 * message boxes are answered in advance, so an answer has to be queued before the command that
 * brings up its window. Each test starts with a synthetic panorama, a list that records the sound
 * cues, and a settings folder inside the same temporary folder that takes the pictures. The cues
 * serve as a second witness: a successful save plays one, a refused or failed one leaves the list
 * empty. Cleanup removes the files, so that no test meets those of another.
 */
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "app/common/desktop_stitcher.h"
#include "app/common/menu_ids.h"
#include "common/settings_record.h"
#include "common/sound_cues.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "platform/controls.h"
#include "platform/menus.h"
#include "shell/blend_choice.h"
#include "app/shell/gui_state.h"
#include "app/shell/main_window.h"
#include "app/shell/options_dialog.h"
#include "app/shell/options_ids.h"
#include "app/shell/save_command.h"
#include "app/shell/user_settings_dialogs.h"
#include "tests/app/gui_test_support.h"
#include "engine/stitcher.h"

namespace {

// Empty bytes stand for a missing file as well as for an empty one. Where the difference matters,
// a test asks QFile::exists too.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed when the object goes out of scope, so the bytes are on disk before the
// command under test reads them.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Records are compared in their encoded form, which covers all the bytes that go to the file. The
// QByteArray takes its own copy, so it may outlive the local buffer.
QByteArray recordBytes(const SettingsRecord& record)
{
    const auto bytes = encodeSettings(record);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

} // namespace

class SaveAndSettingsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder;
    // Each cue is kept as "type/name" in the order played, for example "sound6/ok".
    std::vector<std::string> cues;

    QString path(const QString& name) const { return folder.filePath(name); }

    // The save command with the given name typed into its dialog; the text of
    // the message box it showed, if any.
    // Saves under the name; a file of that name is replaced when replace says so.
    QString saveAs(const QString& name, SeenFileDialog* seenDialog = nullptr, bool replace = true,
                   SeenMessageBox* question = nullptr)
    {
        SeenMessageBox seen;
        // An empty name stays empty and stands for a cancelled dialog. An absolute path such as
        // /sys/pano.jpg is used as given, and any other name is placed in the temporary folder.
        const QString target = name.isEmpty() || QDir::isAbsolutePath(name) ? name : path(name);
        // The answer to the replace question is queued only when the file exists, and ahead of the
        // OK for a message. Queued without need, it would be used up by an error message, whose
        // text would then be missing from seen.
        if (!target.isEmpty() && QFile::exists(target))
            answerNextMessageBox(replace ? QMessageBox::Yes : QMessageBox::No, question);
        answerNextFileDialog(target, seenDialog);
        answerNextMessageBox(QMessageBox::Ok, &seen);
        saveCommand(mainWindow, folder.path().toStdString() + "/");
        // This also drops the pointer to the local seen before the function returns.
        forgetPendingAnswers(); // what did not come is no longer waited for
        return seen.text;
    }

private slots:
    void init()
    {
        forgetPendingAnswers();
        resetGuiState();
        createMainWindow();
        createViews();
        // Two parts of 48 give a panorama of 96 x 48 pixels, the size on which the fill loop and
        // the expected BMP length rely.
        preparePanorama(desktopStitcher(), 48, 48);
        // The multiplier scatters the index over the colour bits, so neighbouring pixels differ:
        // pixel 0 is 0 and pixel 1 is 0x3779B1. The mask keeps the top byte zero.
        for (size_t i = 0; i < size_t(96) * 48; ++i)
            desktopStitcher().project.panorama.pixels[i] = uint32_t(i * 2654435761u) & 0xFFFFFFu;
        cues.clear();
        // Replaces the sound output by a recorder. It has to be set after resetGuiState and anew
        // for each test, together with the cleared list.
        desktopStitcher().soundOutput.play = [this](const std::string& type, const std::string& name, SoundMode) {
            cues.push_back(type + "/" + name);
        };
        // Given without a slash at its end; the tests expect the settings files directly inside
        // this folder.
        desktopStitcher().settingsFolder = folder.path().toStdString();
    }
    void cleanup()
    {
        destroyMainWindow();
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
            QFile::remove(path(name));
        desktopStitcher().settingsFolder.clear();
    }

    // The rows cover upper and mixed case, an ending that is close but not accepted, and no ending
    // at all. The format is recognised by the first bytes of the file and not by its name.
    void theNameEndingChoosesTheFormat_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("start"); // of the file written, empty: none written
        QTest::newRow("capital JPG") << "PANO.JPG" << QByteArray("\xFF\xD8\xFF\xE0", 4);
        QTest::newRow("bmp") << "pano.bmp" << QByteArray("BM");
        QTest::newRow("mixed Bmp") << "pano.Bmp" << QByteArray("BM");
        QTest::newRow("jpeg: four letters") << "pano.jpeg" << QByteArray();
        QTest::newRow("no ending") << "pano" << QByteArray();
    }
    void theNameEndingChoosesTheFormat()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, start);
        SeenFileDialog dialog;
        const QString message = saveAs(name, &dialog);
        QCOMPARE(dialog.title, QString("Save Korvane frame"));
        QVERIFY(dialog.saving);
        QCOMPARE(dialog.filter,
                 QString("Korvane Files (*.jpg *.bmp);;Korvane Files (*.jpg);;Korvane Files (*.bmp)"));
        // Compared as QDir objects, because the save command was given the folder with a slash at
        // its end and the text alone would differ.
        QCOMPARE(QDir(dialog.folder), QDir(folder.path()));
        const QByteArray written = fileBytes(path(name));
        if (start.isEmpty()) {
            // Empty bytes would not do as proof here, since a file created and left empty reads
            // the same.
            QVERIFY(!QFile::exists(path(name)));
            QVERIFY2(message.contains(path(name)) && message.contains("\".jpg\"") && message.contains("\".bmp\""),
                     qPrintable(message));
            QVERIFY(cues.empty());
        } else {
            QVERIFY(written.startsWith(start));
            QCOMPARE(message, QString());
            QCOMPARE(cues, std::vector<std::string>{"sound6/ok"});
        }
        // For 96 x 48 pixels of four bytes each behind 54 header bytes this is 18486.
        if (start == "BM")
            QCOMPARE(written.size(), 54 + 4 * 96 * 48);
    }

    void cancelAndViewsNotYetCreatedSaveNothing()
    {
        QCOMPARE(saveAs(QString()), QString());
        QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
        // With the views marked as not created, the command must stop before its file dialog. The
        // title of the dialog record staying empty shows that none came up.
        desktopStitcher().uiHooks.viewsCreated = false;
        SeenFileDialog dialog;
        saveAs("pano.bmp", &dialog);
        QCOMPARE(dialog.title, QString());
        QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    }

    void anExistingFileIsReplacedOnlyWhenTheUserSaysSo()
    {
        writeFile(path("pano.jpg"), "old panorama");
        SeenMessageBox question;
        // The question's text goes to its own record, so the empty result means that no further
        // message followed the "No".
        QCOMPARE(saveAs("pano.jpg", nullptr, false, &question), QString());
        QVERIFY2(question.text.contains(path("pano.jpg")) && question.text.contains("replace"),
                 qPrintable(question.text));
        QCOMPARE(fileBytes(path("pano.jpg")), QByteArray("old panorama"));
        QVERIFY(cues.empty());

        QCOMPARE(saveAs("pano.jpg", nullptr, true), QString());
        QVERIFY(fileBytes(path("pano.jpg")).startsWith("\xFF\xD8"));
        QCOMPARE(cues, std::vector<std::string>{"sound6/ok"});
    }

    void aWriteThatFailsIsToldAndKeepsTheOldFile()
    {
        // A folder nobody may write in.
        QString message = saveAs("/sys/pano.jpg");
        QVERIFY2(message.contains("/sys/pano.jpg") && message.contains(strerror(EACCES)), qPrintable(message));
        QVERIFY(cues.empty());

        // A write cut short by the file size limit leaves the old file whole.
        writeFile(path("kept.bmp"), "old panorama");
        rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with EFBIG, which the save command can report.
        const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered, so the process may raise it again. The BMP of 18486
        // bytes is far beyond 1024, while the old file is well below.
        small.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        message = saveAs("kept.bmp");
        // The limit holds for the whole process, so it is put back before the checks: a failed
        // check returns at once and would leave later tests unable to write larger files.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedSignal);
        QVERIFY2(message.contains(path("kept.bmp")) && message.contains(strerror(EFBIG)), qPrintable(message));
        QCOMPARE(fileBytes(path("kept.bmp")), QByteArray("old panorama"));
        QVERIFY(cues.empty());
    }

    // Types values into the dialog, saves, and compares both the file and the settings in memory
    // with a record built by hand. It then goes on to "Default", to cancelling, and to a new
    // dialog filled from the saved file.
    void optionsRoundTripThroughTheSettingsFile()
    {
        PlatformWindow* dialog = buildOptionsDialog(mainWindow);
        const struct {
            int id;
            const char* typed;
        } typed[] = {
            {OptionsId::part3Offset, "150"},      {OptionsId::part2Offset, "-7.5"},
            {OptionsId::rotation, "-2.5"},        {OptionsId::horizontalDistance, "1.5"},
            {OptionsId::verticalDistance, "0.5"}, {OptionsId::focus, "1.25x"},
            {OptionsId::loadFolder, "/photos/in"}, {OptionsId::saveFolder, "/photos/out/"},
        };
        // Several texts are out of range or badly formed on purpose, so that limits, rounding and
        // parsing are tested along with the storing.
        for (const auto& t : typed)
            setControlText(dialog, t.id, t.typed);
        selectItem(dialog, OptionsId::seam, 3);
        selectItem(dialog, OptionsId::compileMode, 1);
        selectItem(dialog, OptionsId::fisheyeMode, 0);
        selectItem(dialog, OptionsId::viewerSize, 5);
        selectItem(dialog, OptionsId::jpegQuality, 7);
        checkControl(dialog, OptionsId::autoStitch, false);
        checkControl(dialog, OptionsId::autoRotate, true);
        checkControl(dialog, OptionsId::soundOff, true);
        checkControl(dialog, OptionsId::autoLock, true);
        checkControl(dialog, OptionsId::normalise, true);
        dialog->command(OptionsId::save, kClicked);
        QVERIFY(dialog->isVisible()); // "Save" keeps the dialog open

        // Starts from the defaults, so a field that the dialog changes without being asked to
        // shows up as a difference.
        SettingsRecord expected = desktopStitcher().defaultSettings;
        // The typed 150 is cut to the upper limit of 100. In the same way 1.5 and 0.5 for the two
        // distances end at 1.2 and 0.8 below.
        expected.part3Offset = 100;
        expected.part2Offset = -8; // halves to even
        // -2.5 is halfway between two whole numbers and goes to the even one, -2, just as -7.5
        // went to -8.
        expected.storedRotation = -2.0f;
        expected.storedHorizontalDistance = 1.2f;
        expected.storedVerticalDistance = 0.8f;
        // Typed as "1.25x": the number counts and the letter after it is dropped.
        expected.savedFocus = 1.25f;
        expected.seamIndex = 3;
        expected.compileMode = kCompileManual;
        expected.orientation = kPortrait;
        // Item 5 of the list is stored as 6, and item 7 of the JPEG quality as 8, since these two
        // fields count from one. The seam index is stored as the item number itself.
        expected.viewerSizeIndex = 6;
        expected.jpegQualityIndex = 8;
        expected.autoStitchOn = 0;
        expected.autoRotateOn = expected.soundOff = expected.autoLock = expected.autoNormaliseOn = 1;
        // Typed without the slash at the end, which saving adds; the save folder already had one
        // and must not get a second.
        storeText(expected.loadFolder, "/photos/in/");
        storeText(expected.saveFolder, "/photos/out/");
        QCOMPARE(fileBytes(path("Velmora.INI")), recordBytes(expected));
        QCOMPARE(recordBytes(desktopStitcher().settings), recordBytes(expected));
        // Saving has to take effect at once too: the seam size, the folder for opening and the
        // menu check mark lie outside the record.
        QCOMPARE(desktopStitcher().project.seamSize, 0.48f);
        QCOMPARE(QString::fromStdString(desktopStitcher().fisheyeFolder), QString("/photos/in/"));
        QVERIFY(menuItemChecked(mainWindow, MenuId::compileManual));

        // "Default" changes the settings at once; "Cansel" keeps that.
        dialog->command(OptionsId::defaults, kClicked);
        QCOMPARE(QString::fromStdString(controlText(dialog, OptionsId::part3Offset)), QString("0"));
        QCOMPARE(QString::fromStdString(controlText(dialog, OptionsId::horizontalDistance)), QString("1.000"));
        QCOMPARE(QString::fromStdString(controlText(dialog, OptionsId::jpegQuality)), QString("95"));
        // The dialog is deleted some time after the command, through the event loop. QTRY_VERIFY
        // keeps events running until the guarded pointer turns null; the plain pointer must not be
        // used after that.
        const QPointer<PlatformWindow> cancelled = dialog;
        dialog->command(OptionsId::cancel, kClicked);
        QTRY_VERIFY(cancelled.isNull());
        QCOMPARE(recordBytes(desktopStitcher().settings), recordBytes(desktopStitcher().defaultSettings));

        // The file fills a new dialog with what was saved.
        const QByteArray stored = fileBytes(path("Velmora.INI"));
        desktopStitcher().settings = decodeSettings(reinterpret_cast<const uint8_t*>(stored.constData()));
        dialog = buildOptionsDialog(mainWindow);
        QCOMPARE(QString::fromStdString(controlText(dialog, OptionsId::rotation)), QString("-2.000"));
        QCOMPARE(QString::fromStdString(controlText(dialog, OptionsId::viewerSize)), QString("640x480"));
        QCOMPARE(QString::fromStdString(controlText(dialog, OptionsId::saveFolder)), QString("/photos/out/"));
        QVERIFY(controlChecked(dialog, OptionsId::autoLock));
        dialog->command(OptionsId::ok, kClicked);
        // OK reads all the controls back. Equal bytes show that the texts in the dialog, such as
        // "-2.000", lose nothing of the stored values.
        QCOMPARE(recordBytes(desktopStitcher().settings), stored);
    }

    // A settings file that cannot be written is named with the reason.
    void aFailedSettingsSaveIsTold()
    {
        writeFile(path("plain"), "a file, not a folder");
        // A plain file takes the place of the folder, so no file can be created below it. The
        // wording of the reason depends on the system, so the test only asks that some text
        // follows the colon.
        desktopStitcher().settingsFolder = path("plain").toStdString();
        PlatformWindow* dialog = buildOptionsDialog(mainWindow);
        SeenMessageBox seen;
        answerNextMessageBox(QMessageBox::Ok, &seen);
        dialog->command(OptionsId::save, kClicked);
        const QString start = "The settings could not be saved in " + path("plain") + "/Velmora.INI: ";
        QVERIFY2(seen.text.startsWith(start) && seen.text.size() > start.size(), qPrintable(seen.text));
        dialog->command(OptionsId::cancel, kClicked);
    }

    void blendChoiceIsKeptBesideTheSettingsRecord()
    {
        PlatformWindow* dialog = buildOptionsDialog(mainWindow);
        QCOMPARE(QString::fromStdString(controlText(dialog, OptionsId::blend)), QString("Cross-fade"));
        selectItem(dialog, OptionsId::blend, 1);
        dialog->command(OptionsId::save, kClicked);
        QCOMPARE(desktopStitcher().project.blendMode, int32_t(kBlendMultiBand));
        QCOMPARE(fileBytes(path("Velmora.blend")), QByteArray("multiband\n"));
        // The blend choice has its own file, and the settings record must keep its fixed length in
        // spite of it.
        QCOMPARE(fileBytes(path("Velmora.INI")).size(), qsizetype(kSettingsRecordSize));
        QCOMPARE(readBlendChoice(desktopStitcher().settingsFolder), kBlendMultiBand);

        // "Default" takes the cross-fade back at once; the file keeps the
        // saved choice until the next "Save".
        dialog->command(OptionsId::defaults, kClicked);
        QCOMPARE(desktopStitcher().project.blendMode, int32_t(kBlendCrossFade));
        QCOMPARE(QString::fromStdString(controlText(dialog, OptionsId::blend)), QString("Cross-fade"));
        dialog->command(OptionsId::cancel, kClicked);
        // Gives the work put off by closing the dialog a chance to run, so that a late write would
        // be noticed.
        QTest::qWait(10);
        QCOMPARE(fileBytes(path("Velmora.blend")), QByteArray("multiband\n"));

        // Anything else in the file is the cross-fade.
        writeFile(path("Velmora.blend"), QByteArray("pyramid\n"));
        QCOMPARE(readBlendChoice(desktopStitcher().settingsFolder), kBlendCrossFade);
        QFile::remove(path("Velmora.blend"));
        QCOMPARE(readBlendChoice(desktopStitcher().settingsFolder), kBlendCrossFade);
    }

    void userSettingsFilesKeepEveryByte()
    {
        // The offsets are measured from the places the parts have by default: 8 for part 3 and 48
        // - 8 = 40 for part 2. So 13 gives the offset 5 and 38 gives -2, the values checked after
        // the save.
        desktopStitcher().project.part3X = 10 + 3; // N / 6 = 8 for N = 48
        desktopStitcher().project.part2X = 40 - 2;
        storeText(desktopStitcher().settings.saveFolder, "/somewhere/else/");
        desktopStitcher().settings.savedFocus = 0.5f;
        // A longer file keeps what lies after the record.
        writeFile(path("camera.INI"), QByteArray(700, 'x'));
        answerNextFileDialog(path("camera.INI"));
        saveUserSettings(mainWindow, folder.path().toStdString());
        QCOMPARE(desktopStitcher().settings.part3Offset, 5);
        QCOMPARE(desktopStitcher().settings.part2Offset, -2);
        const QByteArray saved = recordBytes(desktopStitcher().settings);
        const QByteArray file = fileBytes(path("camera.INI"));
        QCOMPARE(file.left(608), saved);
        QCOMPARE(file.mid(608), QByteArray(92, 'x'));
        QCOMPARE(cues, std::vector<std::string>{"sound11/mouse"});

        writeFile(path("exact.INI"), saved);
        // Back to the defaults first; otherwise a load that did nothing would pass.
        desktopStitcher().settings = desktopStitcher().defaultSettings;
        answerNextFileDialog(path("exact.INI"));
        loadUserSettings(mainWindow, folder.path().toStdString());
        QCOMPARE(recordBytes(desktopStitcher().settings), saved);
    }

    // The accepted length is exactly 608, so the rows try one byte on either side and an empty
    // file.
    void aUserSettingsFileOfTheWrongLengthIsRefused_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << 0;
        QTest::newRow("one byte short") << 607;
        QTest::newRow("one byte more") << 609;
    }
    void aUserSettingsFileOfTheWrongLengthIsRefused()
    {
        QFETCH(int, length);
        // Values that differ from the defaults, so that a refusal which resets the settings is
        // noticed as well as one that loads part of the file.
        desktopStitcher().settings.seamIndex = 3;
        storeText(desktopStitcher().settings.loadFolder, "/kept/");
        const QByteArray before = recordBytes(desktopStitcher().settings);
        const QByteArray content(length, '\x01');
        writeFile(path("wrong.INI"), content);
        SeenMessageBox seen;
        answerNextFileDialog(path("wrong.INI"));
        answerNextMessageBox(QMessageBox::Ok, &seen);
        loadUserSettings(mainWindow, folder.path().toStdString());
        QVERIFY2(seen.text.contains(path("wrong.INI")) && seen.text.contains(QString::number(length) + " bytes"),
                 qPrintable(seen.text));
        QCOMPARE(recordBytes(desktopStitcher().settings), before);
        // Refusing must leave the chosen file alone, too.
        QCOMPARE(fileBytes(path("wrong.INI")), content);
        QVERIFY(cues.empty());
    }
};

// The .moc include below belongs to the Q_OBJECT class defined in this .cpp file.
REGISTER_GUI_TEST(SaveAndSettingsTest);
#include "test_save_and_settings.moc"
