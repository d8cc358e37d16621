#pragma once
// The file dialog of the save flow and of the user settings files: an open or
// a save dialog with a title, a start folder and a list of file types.

#include <functional>
#include <string>
#include <vector>

class QWidget;

struct FileType {
    std::string description; // "Korvane Files (*.jpg)"
    std::string pattern;     // "*.jpg"
};

enum class FileDialogKind { open = 1, save = 2 };

struct FileDialogRequest {
    QWidget* owner = nullptr;
    std::string title;
    std::string initialFolder;
    std::vector<FileType> filter; // the first is chosen at the start
    std::string defaultExtension; // "" adds none
    FileDialogKind kind = FileDialogKind::open;
};

struct FileDialogResult {
    bool confirmed = false;
    std::string fileName;
};

// Shows the dialog and waits for it. An open dialog takes only a file that
// exists; a save dialog takes a new name too and does not ask before an
// existing file is replaced. Symbolic links are not followed in the listing.
FileDialogResult runFileDialog(const FileDialogRequest& request);

// Stands in for the dialog when set (the tests answer through it); unset, the
// dialog is shown.
extern std::function<FileDialogResult(const FileDialogRequest&)> fileDialogStandIn;
