#include "app/output/file_dialog.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QStringList>
#include <QTreeView>
#include <algorithm>

#include "platform/window_frame.h"

namespace {

QString folderWithoutSlash(const std::string& folder)
{
    QString text = QString::fromStdString(folder);
    while (text.size() > 1 && text.endsWith('/'))
        text.chop(1);
    return text;
}

// The detail list shows size, type and date whole, the name taking the rest,
// in a dialog wide enough for them where the screen is.
void showWholeColumns(QFileDialog& dialog)
{
    constexpr int kWidth = 760, kHeight = 460;
    const QRect area = availableArea(&dialog);
    dialog.resize(std::min(kWidth, area.width()), std::min(kHeight, area.height()));
    if (auto* details = dialog.findChild<QTreeView*>()) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

} // namespace

std::function<FileDialogResult(const FileDialogRequest&)> fileDialogStandIn;

FileDialogResult runFileDialog(const FileDialogRequest& request)
{
    if (fileDialogStandIn)
        return fileDialogStandIn(request);
    QFileDialog dialog(request.owner, QString::fromStdString(request.title), folderWithoutSlash(request.initialFolder));
    dialog.setObjectName("fileDialog");
    // The dialog of this program, the same on every desktop (and one that tests can drive).
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontResolveSymlinks);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters;
    for (const FileType& type : request.filter) {
        // Qt takes the patterns from the parentheses that end the text.
        const std::string shown = "(" + type.pattern + ")";
        const bool patternShown = type.description.size() >= shown.size() &&
                                  type.description.compare(type.description.size() - shown.size(), shown.size(), shown) == 0;
        filters << QString::fromStdString(patternShown ? type.description : type.description + " " + shown);
    }
    dialog.setNameFilters(filters);
    if (!request.defaultExtension.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    if (request.kind == FileDialogKind::save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    showWholeColumns(dialog);
    FileDialogResult result;
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        result.confirmed = true;
        result.fileName = dialog.selectedFiles().first().toStdString();
    }
    return result;
}
