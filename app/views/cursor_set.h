#pragma once
// The program's cursors, loaded once at start-up.

#include <QCursor>
#include <array>

struct CursorSet {
    QCursor point;  // "h_point"
    QCursor point2; // "h_point2"
    QCursor edit;   // "edit"
    QCursor clear;  // "clear"
    std::array<QCursor, 3> editPart; // "edit1" to "edit3"
};

extern CursorSet cursorSet;

void loadCursors();
