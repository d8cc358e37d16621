#pragma once
// Cursors: the program's own from its resources, the standard ones, and the
// hourglass shown over every window while the engine is busy.

#include <QCursor>
#include <string>

// The cursor resource with that name (any case); the arrow when it is missing.
QCursor resourceCursor(const std::string& name);
QCursor arrowCursor();
QCursor moveCursor(); // four-headed

// Shows the hourglass over all windows while busy; calling it again with the same state changes nothing.
void setBusyCursor(bool busy);
