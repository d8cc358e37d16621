#include "shell/ui/pending_commands.h"

#include <QMessageBox>
#include <QPointer>

#include "shell/program_info.h"
#include "shell/ui/main_window.h"

namespace pending {

namespace {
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
    noteBox->setText(QString::fromStdString(what + " is not available yet."));
    noteBox->show();
    noteBox->raise();
}

std::string noteText()
{
    return noteBox ? noteBox->text().toStdString() : std::string();
}

void saveCommand(PlatformWindow*, const std::string&)
{
    showNote("Saving the panorama");
}

void openLogoDialog()
{
    showNote("Adding the logo");
}

void openOptionsDialog()
{
    showNote("The options dialog");
}

void loadUserSettings(PlatformWindow*, const std::string&)
{
    showNote("Loading a user's INI file");
}

void saveUserSettings(PlatformWindow*, const std::string&)
{
    showNote("Saving a user's INI file");
}

void toolsCommand(PlatformWindow*, int, int)
{
    showNote("This Tools command");
}

void toolsScroll(PlatformWindow*, int, int, int) {}

} // namespace pending
