#pragma once
// Stand-ins for the parts of the stitcher that are built later: the save
// flow, the logo dialog, the options dialog, the user settings files and the
// Tools commands. A command that reaches one shows a note that it is
// not available yet (one non-modal box, reused); the steps that are not
// commands do nothing. Each is replaced by the real call when its part exists.

#include <string>

class PlatformWindow;

namespace pending {

// The note box and its text; the box is shown without blocking.
void showNote(const std::string& what);
std::string noteText();

void saveCommand(PlatformWindow* owner, const std::string& startFolder);
void openLogoDialog();
void openOptionsDialog();
void loadUserSettings(PlatformWindow* owner, const std::string& startFolder);
void saveUserSettings(PlatformWindow* owner, const std::string& startFolder);

// Tools commands and sliders.
void toolsCommand(PlatformWindow* dialog, int id, int code);
void toolsScroll(PlatformWindow* dialog, int id, int code, int position);

} // namespace pending
