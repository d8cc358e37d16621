#pragma once
// Codes with which the platform layer reports what happened to a control; the
// command handlers of the windows and of their logic switch on them.

// Notification codes of the controls.
enum NotifyCode {
    kClicked = 0,            // buttons, check boxes, clickable labels
    kDoubleClicked = 1,      // clickable labels
    kAccelerator = 1,        // commands sent by an accelerator key
    kSelectionChange = 1,    // lists and drop-down lists
    kListDoubleClick = 2,    // list boxes
    kSelectionAccepted = 9,  // drop-down lists: the user chose an item
    kEditChange = 0x300,     // edit fields
};
// Trackbar and scroll bar codes.
enum ScrollCode {
    kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4,
    kThumbTrack = 5, kTop = 6, kBottom = 7, kEndTrack = 8,
};
