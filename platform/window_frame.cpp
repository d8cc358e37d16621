/*
 * Narrows what a window's frame offers and works out where windows go. keepCaptionAndCloseOnly
 * takes the X11 connection from Qt, learns the window manager's name through two root-window
 * lookups, and sets a window type if that name matches. The placement functions use Qt geometry
 * alone and need no X11. Two values outlive a call: the answer about the manager and the last
 * measured frame margins.
 */
#include "platform/window_frame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <xcb/xcb.h>

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    // The second argument 0 makes the server create a missing atom. The reply is heap memory owned
    // by the caller and null on failure, which free accepts.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A property of up to 256 bytes, or an empty string.
std::string readProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    // The length is counted in units of 4 bytes, so 64 units give the 256-byte limit; a longer
    // value is cut there.
    constexpr uint32_t kLongWords = 64;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, kLongWords), nullptr);
    std::string value;
    // A missing property comes back with type None, so this test also turns absence into an empty
    // string.
    if (reply && reply->type == type) {
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply));
        value.assign(bytes, static_cast<size_t>(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
    return value;
}

// The name the running window manager gives itself, as the window it names
// on the root window for that purpose says.
std::string windowManagerName(xcb_connection_t* connection)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return {};
    const std::string check = readProperty(connection, screen->root,
                                           internAtom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    // The value must be exactly one window id, 4 bytes, before it is copied over the variable
    // below.
    if (check.size() != sizeof(xcb_window_t))
        return {};
    xcb_window_t managerWindow;
    std::memcpy(&managerWindow, check.data(), sizeof managerWindow);
    return readProperty(connection, managerWindow, internAtom(connection, "_NET_WM_NAME"),
                        internAtom(connection, "UTF8_STRING"));
}

xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool managerIgnoresBoxHints(xcb_connection_t* connection)
{
    // The static asks the server on the first call only; later calls reuse that answer, whatever
    // connection they pass.
    static const bool ignores = windowManagerName(connection) == "Openbox";
    return ignores;
}

} // namespace

bool keepCaptionAndCloseOnly(QWidget* window)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection || !managerIgnoresBoxHints(connection))
        return false;
    const xcb_atom_t toolbar = internAtom(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR");
    // winId() creates the native window if there is none yet, so the type can be set before the
    // first show. The flush sends the buffered request at once.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                        internAtom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &toolbar);
    xcb_flush(connection);
    return true;
}

void centreOverOwner(QWidget* dialog, QWidget* owner)
{
    if (!owner)
        return;
    const QWidget* top = owner->window();
    const QRect frame = top->frameGeometry();
    // The owner's frame tells how much the window manager adds around a window.
    const int title = top->geometry().top() - frame.top(), border = top->geometry().left() - frame.left();
    const QSize size = dialog->sizeHint();
    const QRect screen = top->screen()->availableGeometry();
    const QPoint centred = frame.center() - QPoint(size.width() / 2, size.height() / 2);
    // Each upper limit is raised to its lower one, as std::clamp needs ordered bounds. On a screen
    // from 0 to 1023 with border 2, a 300-wide dialog gets 2 to 721; one too wide lands on the
    // left limit.
    const int left = screen.left() + border, right = std::max(left, screen.right() - border - size.width());
    const int upper = screen.top() + title, lower = std::max(upper, screen.bottom() - border - size.height());
    dialog->move(std::clamp(centred.x(), left, right), std::clamp(centred.y(), upper, lower));
}

std::function<QRect(const QWidget* window)> availableAreaStandIn;

QRect availableArea(const QWidget* window)
{
    if (availableAreaStandIn)
        return availableAreaStandIn(window);
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins frameMarginsOf(const QWidget* window)
{
    // A title bar and thin borders, until a framed window tells.
    static QMargins known(2, 24, 2, 2);
    if (window) {
        const QRect frame = window->frameGeometry(), inner = window->geometry();
        // Equal rectangles mean no frame is known for this window, so the margins of an earlier
        // one stay. A frame at x = 100 around contents at x = 102 gives a left margin of 2.
        if (frame != inner)
            known = QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                             frame.bottom() - inner.bottom());
    }
    return known;
}

QPoint placeInside(QRect frame, QRect area)
{
    // QRect's right() is left + width - 1, hence the + 1: in an area from 0 to 1023 a 300-wide
    // frame may start at 724 at most and then ends at 1023.
    const int x = std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width() + 1));
    const int y = std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1));
    return QPoint(x, y);
}
