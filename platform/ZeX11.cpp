/*
 * Asks the X server for two things a client can want before its windows appear: the text
 * resolution in the root window's resource database and the frame a window manager would add to a
 * window. Each query opens a Display of its own, checks open(), and closes the connection on
 * return. The frame query must select property events before it sends its request, and then waits
 * a bounded time before it reads the property.
 */
#include "ZeX11.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// xcb hands out replies allocated with malloc, so they go back through free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // The 1 asks for the atom only if it already exists: a name nobody has interned gives
    // XCB_ATOM_NONE instead of a new atom.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name);
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of a window's property (at most `count` of them).
QVector<uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                            xcb_atom_t type, uint32_t count)
{
    QVector<uint32_t> values;
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, type, 0, count);
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    // A missing property comes back with format 0 and ends here as an empty list.
    if (!reply || reply->format != 32)
        return values;
    // The length is in bytes, so 16 bytes make 4 values.
    const int n = xcb_get_property_value_length(reply.get()) / 4;
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    for (int i = 0; i < n; ++i)
        values.append(data[i]);
    return values;
}

// A connection of our own to the display of DISPLAY, and its root window:
// the events asked for on it never reach Qt's.
struct Display
{
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection{nullptr, xcb_disconnect};
    xcb_window_t root = XCB_WINDOW_NONE;

    Display()
    {
        const QByteArray name = qgetenv("DISPLAY");
        if (name.isEmpty())
            return;
        int screenNumber = 0;
        xcb_connection_t* c = xcb_connect(name.constData(), &screenNumber);
        if (!c)
            return;
        // xcb_connect returns an object even when connecting failed, and it must still be
        // disconnected, so ownership is taken before the error check.
        connection.reset(c);
        if (xcb_connection_has_error(c))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        // The screen number comes from the display name: ":0.1" gives 1, hence one step. If the
        // server has fewer screens, rem reaches 0 and root stays XCB_WINDOW_NONE, so open() is
        // false.
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (screens.rem)
            root = screens.data->root;
    }
    bool open() const { return connection && !xcb_connection_has_error(connection.get()) && root != XCB_WINDOW_NONE; }
};

} // namespace

namespace ZeX11 {

int resourceDpi()
{
    const Display display;
    if (!display.open())
        return 0;
    xcb_connection_t* connection = display.connection.get();
    // The length is counted in 32-bit units, so up to 256 KiB of the database are read.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, display.root, XCB_ATOM_RESOURCE_MANAGER,
                                                              XCB_ATOM_STRING, 0, 64 * 1024);
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 8)
        return 0;
    // The property's text is not null-terminated, so its length is passed along.
    const QByteArray resources(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               xcb_get_property_value_length(reply.get()));
    for (const QByteArray& line : resources.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed() == "Xft.dpi") {
            bool ok = false;
            const double dpi = line.mid(colon + 1).trimmed().toDouble(&ok);
            // The first Xft.dpi line decides, even when its value is unusable. The value is
            // rounded to the nearest whole number: 95.6 gives 96.
            return ok && dpi > 0 && dpi < 10000 ? int(dpi + 0.5) : 0;
        }
    }
    return 0;
}

QMargins requestFrameExtents(WId window, int waitMs)
{
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return QMargins();
    const Display display;
    if (!display.open())
        return QMargins();
    xcb_connection_t* connection = display.connection.get();
    const xcb_window_t root = display.root;
    const auto client = static_cast<xcb_window_t>(window);

    const xcb_atom_t supported = atom(connection, "_NET_SUPPORTED");
    const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(connection, "_NET_FRAME_EXTENTS");
    if (supported == XCB_ATOM_NONE || request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE)
        return QMargins();
    // Only a window manager that says it answers is asked (no window manager,
    // or one that ignores the request, would only cost the wait).
    if (!cardinals(connection, root, supported, XCB_ATOM_ATOM, 4096).contains(request))
        return QMargins();

    // Event masks are kept per client, so this leaves Qt's own selection on the window alone. It
    // comes before the request, or a quick answer could be missed.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, client, XCB_CW_EVENT_MASK, &mask);
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = client;
    message.type = request;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    // Requests are buffered; without the flush the wait below could start before the request has
    // left.
    xcb_flush(connection);

    // The answer is the property set on the window; its change is awaited for
    // a bounded time.
    QElapsedTimer clock;
    clock.start();
    bool answered = false;
    while (!answered && !xcb_connection_has_error(connection)) {
        // The queue is emptied before poll, since xcb may already have read events that would no
        // longer wake the descriptor.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // The mask drops the bit that marks events sent by another client.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == extents)
                answered = true;
            std::free(event);
        }
        // Recomputed on each pass, so unrelated events don't lengthen the wait: with waitMs 250
        // and 100 ms gone, poll gets 150.
        const int left = waitMs - int(clock.elapsed());
        if (answered || left <= 0)
            break;
        pollfd fd = {xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&fd, 1, left);
    }
    const QVector<uint32_t> values = cardinals(connection, client, extents, XCB_ATOM_CARDINAL, 4);
    // QMargins takes left, top, right, bottom, so values 1, 2, 30, 4 become left 1, top 30, right
    // 2, bottom 4.
    if (values.size() != 4)
        return QMargins();
    // The property's order is left, right, top, bottom.
    return QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
}

} // namespace ZeX11
