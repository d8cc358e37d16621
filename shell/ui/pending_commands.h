#pragma once
// Stand-ins for the parts of the stitcher that are built later: the fisheye
// set dialog and the views. A command that reaches one shows a note that it is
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

// Views: the window procedures, the viewer's size and its start size.
void startZentraView(PlatformWindow* window);
void startViewer(PlatformWindow* window);
void setViewerSize(int index);
void setViewerStartSize();

} // namespace pending
