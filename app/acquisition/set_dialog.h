#pragma once
// The "Load fisheye set" dialog: a folder's pictures in a list, a preview of
// the selected one with its size, the two members that follow from its
// number (or three picked by hand), and the load of the set on Open.

#include <functional>
#include <string>
#include <vector>

class PlatformWindow;

// Ids of the dialog's controls.
namespace setdlg {
constexpr int kFolderLabel = 2001;
constexpr int kBrowse = 2002;
constexpr int kListCaption = 2003;
constexpr int kPreviewCaption = 2004;
constexpr int kSizeLabel = 2005;
constexpr int kOrientation = 2008;
constexpr int kOpen = 2010;
constexpr int kAutomatic = 2011;
constexpr int kShots = 2012; // how many pictures the set has
constexpr int kShotsCaption = 2013;
constexpr int kMemberFrame = 2104;
constexpr int kMember1 = 2101; // 2102, 2103 follow
constexpr int kPick1 = 2121;   // 2122, 2123 follow
constexpr int kList = 2250;
constexpr int kPreviewPane = 2260;
} // namespace setdlg

// 0 while the dialog waits, 1 after its close box or an exit request, -1 after Open.
extern int setDialogState;
extern int autoSetMode;
// Pictures of the set the dialog proposes: 3, 4, 6 or 8. Sets of other than
// three go the general way (every picture warped straight into the
// panorama); picking members by hand is for three.
extern int setShots;
extern int setIncomplete;
// 1-based index of the list item last previewed; 0 after the folder changed.
extern int lastListIndex;

// What the dialog asks of the main window.
struct SetDialogOwner {
    PlatformWindow* window = nullptr;
    std::function<void()> orientationChanged; // the orientation menu marks
    std::function<void(const std::string&)> setCaption;
    // Open was pressed and the set is about to replace the panorama; and the
    // set was abandoned, the previous panorama being back in the engine.
    std::function<void()> loadStarting;
    std::function<void()> loadAbandoned;
    // A set of other than three pictures: false when it was not loaded.
    std::function<bool(const std::vector<std::string>& paths)> loadGeneralSet;
    // The list item to select when the dialog opens (a picture the program
    // was given); empty: the one selected last.
    std::string selectItem;
};

// Shows the dialog and, on Open, loads the set. -1 when a set was loaded, 1
// when the dialog was closed or the engine abandoned the set; an abandoned
// set leaves the previous panorama as it was.
int openFisheyeSetDialog(const SetDialogOwner& owner);
// The dialog while it exists (tests and the main window's 402).
PlatformWindow* fisheyeSetDialog();
void raiseSetDialog();
// A waiting dialog ends as if its close box had been pressed.
void closeWaitingSetDialog();

void fillFisheyeList(PlatformWindow* dialog, int mode);
void updateSetPreview(PlatformWindow* dialog);
