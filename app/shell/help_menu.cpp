/*
 * Finds a help document from the program's folder and opens it, with a message box for either kind
 * of failure.
 */
#include "app/shell/help_menu.h"

#include <QPointer>

#include "platform/platform_window.h"
#include "platform/shell_services.h"
#include "shell/help_documents.h"

void openHelpDocument(PlatformWindow* owner, const std::string& name)
{
    const std::string path = findHelpDocument(programFolder(), name);
    if (path.empty()) {
        messageBox(owner, "The document " + name + " was not found beside the program nor in its installation.",
                   "Help", MessageButtons::ok, MessageIcon::exclamation);
        return;
    }
    // The failure callback may run after the owner is gone; the QPointer is then null instead of
    // dangling.
    QPointer<PlatformWindow> window(owner);
    openDocument(path, [window, path] {
        messageBox(window, "No program to show " + path + " was found on this desktop. Install a PDF viewer.",
                   "Help", MessageButtons::ok, MessageIcon::exclamation);
    });
}
