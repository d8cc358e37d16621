/*
 * Wraps Qt's dialogs, event loop and process classes behind functions that mostly take and return
 * std::string. Folders cross this border in one form: callers get them with an ending slash, while
 * the dialogs are started without one. Opening a document is the one asynchronous job here: a
 * child process outlives the call and reports back through signals, so it needs a running event
 * loop.
 */
#include "platform/shell_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

#include "platform/window_frame.h"

namespace {

// Brings a folder to exactly one ending slash: "/a/b" and "/a/b//" both give "/a/b/". The root
// stays "/", and empty text stays empty, so a cancelled chooser is not mistaken for the root.
std::string folderText(QString folder)
{
    while (folder.endsWith('/') && folder.size() > 1)
        folder.chop(1);
    return folder.isEmpty() ? std::string() : (folder == "/" ? folder : folder + "/").toStdString();
}

QString withoutTrailingSlash(const std::string& folder)
{
    QString text = QString::fromStdString(folder);
    // The size test keeps the root: "/" is not shortened to nothing.
    while (text.endsWith('/') && text.size() > 1)
        text.chop(1);
    return text;
}

} // namespace

int messageBox(QWidget* owner, const std::string& text, const std::string& caption, MessageButtons buttons,
               MessageIcon icon)
{
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (icon) {
    case MessageIcon::none: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::exclamation: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::error: box.setIcon(QMessageBox::Critical); break;
    }
    switch (buttons) {
    case MessageButtons::ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::okCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MessageButtons::yesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    }
    if (keepCaptionAndCloseOnly(&box))
        centreOverOwner(&box, owner);
    switch (box.exec()) {
    case QMessageBox::Yes: return kAnswerYes;
    case QMessageBox::No: return kAnswerNo;
    case QMessageBox::Cancel: return kAnswerCancel;
    default: break;
    }
    // The close box of a box without Cancel answers No or Ok.
    return buttons == MessageButtons::yesNo ? kAnswerNo : (buttons == MessageButtons::okCancel ? kAnswerCancel : kAnswerOk);
}

void runModalLoop(const std::function<bool()>& running)
{
    // The condition is tested before each pass, and a pass sleeps until an event arrives. Whatever
    // makes running() false must therefore come with an event, or the loop notices it only at the
    // next one.
    while (running())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

void processPendingMessages()
{
    // Handlers run inside this call, so the caller's state may have changed when it returns. It
    // does not wait when nothing is pending.
    QApplication::processEvents();
}

std::string openFileDialog(QWidget* owner, const std::string& title, const std::string& folder,
                           const std::string& filter)
{
    return QFileDialog::getOpenFileName(owner, QString::fromStdString(title), withoutTrailingSlash(folder),
                                        QString::fromStdString(filter))
        .toStdString();
}

std::string saveFileDialog(QWidget* owner, const std::string& title, const std::string& folder,
                           const std::string& filter)
{
    return QFileDialog::getSaveFileName(owner, QString::fromStdString(title), withoutTrailingSlash(folder),
                                        QString::fromStdString(filter))
        .toStdString();
}

std::string chooseFolder(QWidget* owner, const std::string& startFolder, const std::string& title)
{
    return folderText(QFileDialog::getExistingDirectory(owner, QString::fromStdString(title),
                                                        withoutTrailingSlash(startFolder), QFileDialog::ShowDirsOnly));
}

void shellOpenAddress(const std::string& address)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

// Read at each openDocument call, so a new value applies to the documents opened after it.
std::string documentOpener = "xdg-open";

// The opener runs as a child so that its exit status tells whether a viewer
// was found; a viewer it waits for keeps running on its own.
void openDocument(const std::string& path, std::function<void()> failed)
{
    // On the heap, because the process must outlive this function; the application owns it in case
    // neither signal arrives before the end.
    auto* opener = new QProcess(QApplication::instance());
    // Holds its own copy of failed, which runs after openDocument has returned. deleteLater is
    // needed because this runs inside a signal of the very object being deleted.
    auto fail = [opener, failed] {
        opener->deleteLater();
        if (failed)
            failed();
    };
    // A process that fails to start never emits finished, so that case is handled here. A crash
    // emits both signals and is left to finished, which keeps failed from running twice.
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, fail](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail();
    });
    QObject::connect(opener, &QProcess::finished, opener, [opener, fail](int code, QProcess::ExitStatus status) {
        if (code != 0 || status != QProcess::NormalExit)
            fail();
        else
            opener->deleteLater();
    });
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    // The path is passed as one argument without a shell, so spaces and quotes in it need no
    // escaping.
    opener->start(QString::fromStdString(documentOpener), {QString::fromStdString(path)});
}

bool startProgram(const std::string& path)
{
    const QFileInfo program(QString::fromStdString(path));
    // Folders usually carry the execute permission too, so isFile is needed to turn them away.
    if (!program.isFile() || !program.isExecutable())
        return false;
    // The absolute path keeps a bare file name from being searched for in PATH.
    return QProcess::startDetached(program.absoluteFilePath(), QStringList());
}

std::string programFolder()
{
    return folderText(QApplication::applicationDirPath());
}
