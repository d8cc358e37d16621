/*
 * Asks for a file name and writes the current panorama under it, the ending choosing the encoder.
 * saveCommand passes a row of checks that can end it before an encoder is called: views present,
 * name confirmed, replacement agreed, ending known. reportWriteFailure also serves the user
 * settings commands.
 */
#include "app/shell/save_command.h"

#include <filesystem>
#include <system_error>

#include "app/common/desktop_stitcher.h"
#include "common/settings_record.h"
#include "engine/nadir_logo.h"
#include "engine/save_panorama.h"
#include "engine/ui_hooks.h"
#include "app/output/file_dialog.h"
#include "platform/platform_window.h"
#include "platform/shell_services.h"
#include "views/viewer_state.h"

namespace {

constexpr const char* kSaveTitle = "Save Korvane frame";

} // namespace

void reportWriteFailure(PlatformWindow* owner, const std::string& fileName, const std::string& reason)
{
    messageBox(owner, "Could not write " + fileName + ":\n" + reason, kSaveTitle, MessageButtons::ok,
               MessageIcon::error);
}

void saveCommand(PlatformWindow* owner, const std::string& startFolder)
{
    if (!desktopStitcher().uiHooks.viewsCreated)
        return;
    stopViewerMotion(viewerState);
    FileDialogRequest request;
    request.owner = owner;
    request.title = kSaveTitle;
    request.initialFolder = startFolder;
    // Both formats first, so that the folder's BMP files show too.
    request.filter = {{"Korvane Files (*.jpg *.bmp)", "*.jpg *.bmp"},
                      {"Korvane Files (*.jpg)", "*.jpg"},
                      {"Korvane Files (*.bmp)", "*.bmp"}};
    request.kind = FileDialogKind::save;
    const FileDialogResult chosen = runFileDialog(request);
    const std::string name = trimBlanks(chosen.fileName);
    // A confirmed dialog can still bring a blank name, which counts as a cancel.
    if (!chosen.confirmed || name.empty())
        return;
    const PanoramaFormat format = panoramaFormatOf(name);
    std::error_code error;
    // The question is put only for a name that can be written; without a known ending the command
    // goes straight on to the message below. With the error code passed, exists() returns false on
    // failure instead of throwing, so no question appears then.
    if (format != PanoramaFormat::none && std::filesystem::exists(name, error) &&
        messageBox(owner, name + " already exists.\nDo you want to replace it?", kSaveTitle, MessageButtons::yesNo,
                   MessageIcon::question) != kAnswerYes)
        return;
    callHook(desktopStitcher().uiHooks.repaintMainWindow);
    refreshViews(desktopStitcher());

    bool written = false;
    std::string reason;
    switch (format) {
    case PanoramaFormat::jpeg: written = savePanoramaJpeg(desktopStitcher(), name, &reason); break;
    case PanoramaFormat::bmp: written = savePanoramaBmp(desktopStitcher(), name, &reason); break;
    case PanoramaFormat::none:
        messageBox(owner, "Nothing was saved: " + name + "\nA panorama is saved as JPEG when its name ends in \".jpg\""
                   " and as BMP when it ends in \".bmp\".", kSaveTitle, MessageButtons::ok, MessageIcon::exclamation);
        // Returns here because no write was tried, so the failure report below must not appear
        // with an empty reason.
        return;
    }
    if (!written)
        reportWriteFailure(owner, name, reason);
}
