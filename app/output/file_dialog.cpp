#include "app/output/file_dialog.h"

#include <QFileDialog>
#include <QStringList>

namespace {

QString folderWithoutSlash(const std::string& folder)
{
    QString text = QString::fromStdString(folder);
    while (text.size() > 1 && text.endsWith('/'))
        text.chop(1);
    return text;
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
    FileDialogResult result;
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        result.confirmed = true;
        result.fileName = dialog.selectedFiles().first().toStdString();
    }
    return result;
}
