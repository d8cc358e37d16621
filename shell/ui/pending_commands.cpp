/*
 * Answers commands by putting their text into one shared message box, which is created on demand
 * and changed in place while it is open.
 */
#include "shell/ui/pending_commands.h"

#include <QMessageBox>
#include <QPointer>

#include "shell/program_info.h"
#include "shell/ui/main_window.h"

namespace pending {

namespace {
// Becomes null when closing deletes the box; the next note then builds a new one.
QPointer<QMessageBox> noteBox;
}

void showNote(const std::string& what)
{
    if (!noteBox) {
        noteBox = new QMessageBox(QMessageBox::Information, programTitle, QString(), QMessageBox::Ok, mainWindow);
        noteBox->setObjectName("pendingNote");
        noteBox->setModal(false);
        noteBox->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Set on every call, so an open box switches to the latest command.
    noteBox->setText(QString::fromStdString(what + " is not available yet."));
    noteBox->show();
    noteBox->raise();
}

std::string noteText()
{
    return noteBox ? noteBox->text().toStdString() : std::string();
}

int openFisheyeSetDialog()
{
    showNote("Opening a fisheye set");
    return 1;
}

void raiseSetDialog() {}
void closeWaitingSetDialog() {}
void startZentraView(PlatformWindow*) {}
void startViewer(PlatformWindow*) {}

void setViewerSize(int)
{
    showNote("Resizing the viewer window");
}

void setViewerStartSize() {}

} // namespace pending
