/*
 * Fills the one shared cursor set from named resources; until loadCursors has run, its members are
 * default QCursor objects.
 */
#include "app/views/cursor_set.h"

#include "platform/cursors.h"

CursorSet cursorSet;

void loadCursors()
{
    cursorSet.point = resourceCursor("h_point");
    cursorSet.point2 = resourceCursor("h_point2");
    cursorSet.edit = resourceCursor("edit");
    cursorSet.clear = resourceCursor("clear");
    cursorSet.editPart = {resourceCursor("edit1"), resourceCursor("edit2"), resourceCursor("edit3")};
}
