/*
 * Looks up cursors by lower-cased name, with the arrow as fallback, and tracks in one flag whether
 * the wait cursor is currently pushed.
 */
#include "platform/cursors.h"

#include <QApplication>
#include <QPixmap>

#include "platform/resource_list.h"

namespace {
bool busyShown = false;
}

QCursor resourceCursor(const std::string& name)
{
    const QString lower = QString::fromStdString(name).toLower();
    for (const CursorResource& cursor : kCursors) {
        if (lower == cursor.name) {
            const QPixmap picture(":/res/cursor/" + lower);
            if (!picture.isNull())
                return QCursor(picture, cursor.hotX, cursor.hotY);
        }
    }
    return arrowCursor();
}

QCursor arrowCursor()
{
    return QCursor(Qt::ArrowCursor);
}

QCursor moveCursor()
{
    return QCursor(Qt::SizeAllCursor);
}

void setBusyCursor(bool busy)
{
    // Qt stacks override cursors, so each push needs exactly one restore; ignoring repeated states
    // keeps the two paired.
    if (busy == busyShown)
        return;
    busyShown = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}
