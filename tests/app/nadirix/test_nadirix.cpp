// Nadirix's dialog on the offscreen platform, linked as the program is:
// listing a folder, the size check, converting through the save dialog into
// the same file velmora-cli logo writes, and a failed write.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "common/sound_cues.h"
#include "logo_converter/logo_strip.h"
#include "app/nadirix/nadirix_window.h"
#include "imaging/jpeg_encoder.h"
#include "platform/controls.h"
#include "platform/platform_init.h"

namespace {

// A picture whose pixels differ, so that a strip of another logo would not match.
bool writePicture(const QString& path, int width, int height)
{
    // Each pixel mixes its column and row: x 10, y 2 gives 70, 6 and 8, packed as 0x460608.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>((x * 7) << 16 | (y * 3) << 8 | (x ^ y));
    // The encoder returns 0 on success, turned into true here for QVERIFY.
    return JPEGMAIN(path.toLocal8Bit().constData(), pixels.data(), width, height, 32, 90) == 0;
}

// Runs answer on the next modal window of type T as soon as it shows.
template <typename T>
void answerNextModal(std::function<void(T*)> answer)
{
    // A timer is needed because a modal window blocks the code that opens it: the answer must be
    // set up first and then run from inside the window's own event loop.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window)
            return;
        // Stopped before answering, since the answer may process events and the next tick would
        // answer twice. Deletion is deferred because this is the timer's own callback.
        poll->stop();
        poll->deleteLater();
        answer(window);
    });
    poll->start(10);
}

// Enters a name into a file dialog's name field and presses Return, as a user would.
void typeIntoFileDialog(const QString& name, QString* title = nullptr)
{
    // Call this before the command that opens the dialog; that command returns only once the
    // dialog is answered.
    answerNextModal<QFileDialog>([name, title](QFileDialog* dialog) {
        if (title)
            *title = dialog->windowTitle();
        // The object name Qt gives the name field of its own file dialog; a native system dialog
        // would have no such child.
        auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(field);
        // Set whole: typed key by key, the completer's popup may take the Return.
        field->setText(name);
        QTest::keyClick(field, Qt::Key_Return);
    });
}

// A file that cannot be opened gives an empty array, so two missing files compare equal; callers
// check the size first.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test gets its own temporary folder as current folder, a recorder in place of the sound
// output and a timer that closes message boxes. Tests write their pictures first and then call
// start(), because the dialog lists the folder when it is created.
class NadirixTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> folder;
    QString previousFolder;
    // Owned by the program, not by the test; valid only while nadirixDialogOpen() holds.
    PlatformWindow* dialog = nullptr;
    // Cues in playing order as "type/name", for instance "sound6/ok".
    std::vector<std::string> cuesPlayed;
    std::vector<QString> boxesSeen;
    QTimer* boxCloser = nullptr;

    QString path(const QString& name) const { return folder->filePath(name); }

    void start()
    {
        dialog = createNadirixDialog();
        QVERIFY(dialog);
    }

    // Rows follow the sorted list, counting from 0; changing the row makes the dialog check that
    // picture.
    void choose(int row)
    {
        qobject_cast<QListWidget*>(dialog->control(NadirixId::fileList))->setCurrentRow(row);
    }

    QStringList listed() const
    {
        QStringList names;
        auto* list = qobject_cast<QListWidget*>(dialog->control(NadirixId::fileList));
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }

    // Messages start with a blank; an empty text means there is nothing to complain about.
    QString status() const { return QString::fromStdString(controlText(dialog, NadirixId::status)); }

private slots:
    void initTestCase() { initPlatform(); }
    void cleanupTestCase() { closePlatform(); }

    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        // Remembered before the switch, so that cleanup can leave the temporary folder again.
        previousFolder = QDir::currentPath();
        QDir::setCurrent(folder->path());
        cuesPlayed.clear();
        // Replaces playback with a note of the cue. The lambda holds this, so cleanup has to put
        // an empty SoundOutput back.
        nadirixSoundOutput().play = [this](const std::string& type, const std::string& name, SoundMode) {
            cuesPlayed.push_back(type + "/" + name);
        };
        // Message boxes are noted and closed, so an unexpected one cannot stall a test.
        boxesSeen.clear();
        // Repeats through the whole test. It ignores file dialogs, as the cast fails for them, and
        // leaves those to typeIntoFileDialog.
        boxCloser = new QTimer;
        connect(boxCloser, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxesSeen.push_back(box->windowTitle() + ": " + box->text());
                box->button(QMessageBox::Ok)->click();
            }
        });
        boxCloser->start(10);
    }

    void cleanup()
    {
        delete boxCloser;
        // A test may have failed before the dialog was created, so exit is sent only to an open
        // one.
        if (nadirixDialogOpen())
            dialog->command(NadirixId::exit, 0);
        QVERIFY(!nadirixDialogOpen());
        // Deferred deletions normally wait for an event loop; sending them here finishes the old
        // dialog before the next test starts.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        nadirixSoundOutput() = SoundOutput{};
        // Leave the folder before reset() removes it, as some systems refuse to delete the current
        // folder.
        QDir::setCurrent(previousFolder);
        folder.reset();
    }

    void listsTheFolderAndChecksEachPicture()
    {
        QVERIFY(writePicture(path("Logo.JPG"), 500, 500));
        QVERIFY(writePicture(path("wide.jpg"), 640, 480));
        QFile broken(path("broken.jpg"));
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("not a picture") > 0);
        broken.close();
        QFile notes(path("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();

        start();
        // Names are listed in lower case and sorted, and notes.txt is left out. The unreadable
        // picture is therefore row 0 and the one selected at the start.
        QCOMPARE(listed(), QStringList({"broken.jpg", "logo.jpg", "wide.jpg"}));
        QCOMPARE(QString::fromStdString(controlText(dialog, NadirixId::folderLabel)), " " + QDir::currentPath());
        QCOMPARE(selectedItem(dialog, NadirixId::fileList), 0);
        QCOMPARE(status(), QString(" Cannot read the image"));
        QVERIFY(!controlEnabled(dialog, NadirixId::convert));

        choose(2);
        QCOMPARE(status(), QString(" Inadmissible size of the image: 640x480"));
        QVERIFY(!controlEnabled(dialog, NadirixId::convert));
        dialog->command(NadirixId::convert, 0); // refused: no save dialog shows

        choose(1); // read under its real name, Logo.JPG
        QCOMPARE(status(), QString());
        QVERIFY(controlEnabled(dialog, NadirixId::convert));
        // A copy is needed because the source is shared and the next choice could overwrite it;
        // 500 * 500 covers just the pixels of this logo.
        const std::vector<uint32_t> logo(nadirixLogoSource().pixels.begin(), nadirixLogoSource().pixels.begin() + 500 * 500);

        // A picture that does not decode keeps the logo before it.
        choose(0);
        QCOMPARE(status(), QString(" Cannot read the image"));
        QCOMPARE(nadirixLogoSource().width, 500);
        QVERIFY(std::equal(logo.begin(), logo.end(), nadirixLogoSource().pixels.begin()));
        // Problems with a picture are told in the status line alone, with no box and no sound.
        QVERIFY(boxesSeen.empty());
        QVERIFY(cuesPlayed.empty());
    }

    void anEmptyFolderOffersNothingToConvert()
    {
        start();
        QVERIFY(listed().isEmpty());
        // With no picture to load, the source is 240 by 240, yet converting stays disabled
        // although the status is empty.
        QCOMPARE(nadirixLogoSource().width, 240);
        QCOMPARE(nadirixLogoSource().height, 240);
        QVERIFY(!controlEnabled(dialog, NadirixId::convert));
        QCOMPARE(status(), QString());
    }

    void convertsToTheStripOfVelmoraCli()
    {
        // The only picture, so it is selected at the start and needs no choose().
        QVERIFY(writePicture(path("Round.jpg"), 500, 500));
        start();
        QCOMPARE(status(), QString());
        typeIntoFileDialog("my strip.jpg");
        dialog->command(NadirixId::convert, 0);

        const QString written = path("my strip.jpg");
        // By the time command() returns, boxCloser has already confirmed the completion box.
        QCOMPARE(boxesSeen, std::vector<QString>({"Save Logo Completed: " + written}));
        QCOMPARE(cuesPlayed, std::vector<std::string>({"sound6/ok", "sound6/ok"}));

        QProcess cli;
        // VELMORA_CLI is set by the build and names the command line program; it converts the same
        // picture into a second file for comparison.
        cli.start(VELMORA_CLI, {"logo", path("Round.jpg"), path("cli.jpg")});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        const QByteArray strip = fileBytes(written);
        // Rules out two empty arrays passing the comparison that follows.
        QVERIFY(strip.size() > 1000);
        QVERIFY(strip == fileBytes(path("cli.jpg")));
    }

    void aFailedWriteIsReported()
    {
        QVERIFY(writePicture(path("logo.jpg"), 500, 500));
        start();
        // A folder where no file can be made, not even by root.
        const QString target = "/proc/velmora-strip.jpg";
        // An absolute path takes the save dialog out of the temporary folder.
        typeIntoFileDialog(target);
        dialog->command(NadirixId::convert, 0);
        // The failure shows in the status line; the empty lists below prove that neither the
        // completion box nor its sounds came.
        QCOMPARE(status(), " Cannot write the logo strip: " + target);
        QVERIFY(!QFile::exists(target));
        QVERIFY(cuesPlayed.empty());
        QVERIFY(boxesSeen.empty());
    }

    void browsingShowsTheNewFolderAndItsFirstLogo()
    {
        QVERIFY(QDir(folder->path()).mkdir("logos"));
        QVERIFY(writePicture(path("logos/Other.jpg"), 500, 500));
        QVERIFY(writePicture(path("first.jpg"), 640, 480));
        start();
        // Shows that first.jpg was loaded from the starting folder, so the later results must come
        // from browsing.
        QCOMPARE(nadirixLogoSource().width, 480);

        const QString chosen = path("logos");
        QString title;
        // The same helper serves the folder dialog, and the captured title proves which dialog it
        // answered.
        typeIntoFileDialog(chosen, &title);
        dialog->command(NadirixId::browse, 0);
        QCOMPARE(title, QString("Select Folder"));
        QCOMPARE(listed(), QStringList({"other.jpg"}));
        // After browsing the label ends in a slash, unlike the label for the starting folder.
        QCOMPARE(QString::fromStdString(controlText(dialog, NadirixId::folderLabel)), " " + chosen + "/");
        QCOMPARE(status(), QString());
        QVERIFY(controlEnabled(dialog, NadirixId::convert));
    }
};

int main(int argc, char** argv)
{
    // Has to exist before the test creates widgets or timers.
    QApplication application(argc, argv);
    NadirixTest test;
    // The exit code is the number of failed tests, so 0 means success.
    return QTest::qExec(&test, argc, argv);
}

#include "test_nadirix.moc"
