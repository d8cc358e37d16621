/*
 * Saves the user's settings to a chosen file or loads them from one. Both commands get the name
 * from chooseSettingsFile, where an empty string means that there is nothing to do, and then hand
 * it to the settings file code; a cue sounds on success and a message box tells of a failure.
 */
#include "app/shell/user_settings_dialogs.h"

#include "app/common/desktop_stitcher.h"
#include "common/settings_record.h"
#include "app/common/desktop_sound.h"
#include "engine/nadir_logo.h"
#include "engine/ui_hooks.h"
#include "app/output/file_dialog.h"
#include "platform/platform_window.h"
#include "platform/shell_services.h"
#include "app/shell/save_command.h"
#include "shell/user_settings_file.h"
#include "views/viewer_state.h"

namespace {

constexpr const char* kTitle = "Save Korvane frame";

// The dialog of both commands; "" when it was cancelled or the name is blank.
std::string chooseSettingsFile(PlatformWindow* owner, const std::string& startFolder, FileDialogKind kind)
{
    // Without the views the commands end here, before a dialog opens, since the callers take the
    // empty name as a cancel.
    if (!desktopStitcher().uiHooks.viewsCreated)
        return std::string();
    stopViewerMotion(viewerState);
    FileDialogRequest request;
    request.owner = owner;
    request.title = kTitle;
    request.initialFolder = startFolder;
    request.filter = {{"Korvane User's INI Files (*.INI)", "*.INI"}};
    request.kind = kind;
    const FileDialogResult chosen = runFileDialog(request);
    const std::string name = trimBlanks(chosen.fileName);
    if (!chosen.confirmed || name.empty())
        return std::string();
    // Reached only with a usable name: the main window and the views are redrawn after the file
    // dialog has returned, before the file is read or written.
    callHook(desktopStitcher().uiHooks.repaintMainWindow);
    refreshViews(desktopStitcher());
    return name;
}

} // namespace

void saveUserSettings(PlatformWindow* owner, const std::string& startFolder)
{
    const std::string name = chooseSettingsFile(owner, startFolder, FileDialogKind::save);
    if (name.empty())
        return;
    std::string reason;
    if (!saveUserSettingsFile(desktopStitcher(), name, &reason)) {
        reportWriteFailure(owner, name, reason);
        // The return keeps the success cue from sounding after the error message.
        return;
    }
    playDesktopCue("sound11", "mouse");
}

void loadUserSettings(PlatformWindow* owner, const std::string& startFolder)
{
    const std::string name = chooseSettingsFile(owner, startFolder, FileDialogKind::open);
    if (name.empty())
        return;
    const UserSettingsLoad load = loadUserSettingsFile(desktopStitcher(), name);
    switch (load.outcome) {
    case UserSettingsRead::loaded: playDesktopCue("sound11", "mouse"); break;
    // The message gives the length found beside the exact size required, so the user can see why
    // the file was refused.
    case UserSettingsRead::wrongLength:
        messageBox(owner,
                   name + " is not a settings file: it holds " + std::to_string(load.length) +
                       " bytes, a settings file exactly " + std::to_string(kSettingsRecordSize) +
                       ".\nThe settings are unchanged.",
                   kTitle, MessageButtons::ok, MessageIcon::exclamation);
        break;
    case UserSettingsRead::unreadable:
        messageBox(owner, "Could not read " + name + ":\n" + load.reason + "\nThe settings are unchanged.",
                   kTitle, MessageButtons::ok, MessageIcon::error);
        break;
    }
}
