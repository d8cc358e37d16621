#pragma once
// Undo of an automatic alignment. The alignment rebuilds the parts from the
// pictures and fixes them, which the preview-and-fix undo cannot take back;
// so the state it replaced is kept, and undo brings it back as long as the
// alignment is still the last change of the parts.

// Keeps the parts, their places and levels, and the positioning and settings
// values the alignment writes.
void keepStateBeforeAlignment();
// Notes the state the alignment left, so that a later change is recognised.
void noteStateAfterAlignment();
// Restores the kept state when nothing has changed since the alignment and
// reassembles the panorama; false (and nothing done) otherwise.
bool undoAlignment();
// Forgets the kept state (a new set).
void forgetAlignmentUndo();
