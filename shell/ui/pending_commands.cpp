#include "shell/ui/pending_commands.h"

#include <QMessageBox>
#include <QPointer>

#include "shell/program_info.h"
#include "common/tools_ids.h"
#include "shell/ui/main_window.h"
#include "views/ui/viewer_window.h"
#include "views/ui/window_set.h"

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

// The commands that only move or show the views are carried out already.
void toolsCommand(PlatformWindow* dialog, int id, int)
{
    const int index = toolsDialogIndex(dialog);
    if (id == ToolsId::focusViewer && windowSet.topWindows[kViewerIndex]) {
        windowSet.topWindows[kViewerIndex]->show();
        windowSet.topWindows[kViewerIndex]->activateWindow();
        return;
    }
    if (id == ToolsId::focusZentra && windowSet.topWindows[kZentraIndex]) {
        windowSet.topWindows[kZentraIndex]->activateWindow();
        return;
    }
    const bool viewerMotion = id == ToolsId::zoomIn || id == ToolsId::zoomOut || id == ToolsId::moveUp ||
                              id == ToolsId::moveDown || id == ToolsId::moveLeft || id == ToolsId::moveRight ||
                              id == ToolsId::stopMotion;
    if (index == kViewerIndex && viewerMotion) {
        viewerToolsButton(id);
        return;
    }
    showNote("This Tools command");
}

void toolsScroll(PlatformWindow*, int, int, int) {}

} // namespace pending
