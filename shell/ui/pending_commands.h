#pragma once
// Stand-ins for the parts of the stitcher that are built later: the fisheye
// set dialog, the save flow, the logo dialog, the options dialog, the user
// settings files, the views and the Tools commands. A command that reaches one shows a note that it is
// not available yet (one non-modal box, reused); the steps that are not
// commands do nothing. Each is replaced by the real call when its part exists.

#include <string>

class PlatformWindow;

namespace pending {

// The note box and its text; the box is shown without blocking.
void showNote(const std::string& what);
std::string noteText();

// Fisheye set dialog: returns 1 (nothing loaded).
int openFisheyeSetDialog();
void raiseSetDialog();
void closeWaitingSetDialog(); // the set dialog ends as if its close box was pressed
void saveCommand(PlatformWindow* owner, const std::string& startFolder);
void openLogoDialog();
void openOptionsDialog();
void loadUserSettings(PlatformWindow* owner, const std::string& startFolder);
void saveUserSettings(PlatformWindow* owner, const std::string& startFolder);

// Views: the window procedures, the viewer's size and its start size.
void startZentraView(PlatformWindow* window);
void startViewer(PlatformWindow* window);
void setViewerSize(int index);
void setViewerStartSize();

// Tools commands and sliders.
void toolsCommand(PlatformWindow* dialog, int id, int code);
void toolsScroll(PlatformWindow* dialog, int id, int code, int position);

} // namespace pending
