/*
 * Finds the frame margins an X11 window manager will add. Atoms are looked up without being
 * created, and the request is sent only if _NET_SUPPORTED lists it. The request goes to the root
 * window, and then the window's _NET_FRAME_EXTENTS is polled. Any missing piece gives empty
 * margins.
 */
#include "Desktop/WindowFrame.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

namespace vigil {
namespace {

// How long a window manager that says it answers may take to answer.
constexpr int AnswerTries = 100;
// With 100 tries, the calling thread blocks for at most about 200 ms.
constexpr std::chrono::milliseconds AnswerPoll(2);

// xcb allocates replies with malloc, so they are released with free.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t ExistingAtom(xcb_connection_t* x, const char* name)
{
    // only_if_exists is 1: a name the server does not know gives XCB_ATOM_NONE, so no window
    // manager can be using it.
    ReplyPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 1, std::strlen(name), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool Supported(xcb_connection_t* x, xcb_window_t root, xcb_atom_t wanted)
{
    const xcb_atom_t supported = ExistingAtom(x, "_NET_SUPPORTED");
    if (supported == XCB_ATOM_NONE) return false;
    // The length is counted in 32-bit units, so the first 4096 atoms of the list are searched.
    ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(x, xcb_get_property(x, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr),
        &std::free);
    if (!reply || reply->format != 32) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, four per atom.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        if (atoms[i] == wanted) return true;
    return false;
}

std::optional<QMargins> FrameExtents(xcb_connection_t* x, xcb_window_t window, xcb_atom_t extents)
{
    ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr),
        &std::free);
    // Until the window manager has set four 32-bit values, the answer is taken as not yet there,
    // and polling goes on.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16) return std::nullopt;
    const auto* value = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // left, right, top, bottom
    return QMargins(int(value[0]), int(value[2]), int(value[1]), int(value[3]));
}

xcb_window_t RootOf(xcb_connection_t* x, xcb_window_t window)
{
    ReplyPtr<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr), &std::free);
    return reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
}

void AskForFrameExtents(xcb_connection_t* x, xcb_window_t root, xcb_window_t window, xcb_atom_t request)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    // Client messages to the root window reach the window manager through these substructure
    // masks. The flush sends the request before polling starts.
    xcb_send_event(x, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(x);
}

}  // namespace

QMargins ExpectedFrameMargins(QWidget& window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // On other platforms, or without an X11 connection, the margins are empty.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11 || !x11->connection()) return {};
    xcb_connection_t* x = x11->connection();
    // winId gives the window a native X11 window if it has none, so there is a window for the
    // manager to describe.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = RootOf(x, id);
    const xcb_atom_t request = ExistingAtom(x, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = ExistingAtom(x, "_NET_FRAME_EXTENTS");
    if (root == XCB_WINDOW_NONE || request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE || !Supported(x, root, request))
        return {};
    AskForFrameExtents(x, root, id, request);
    // The loop polls the property and does not run Qt's event loop while it waits.
    for (int tries = 0; tries < AnswerTries; ++tries) {
        if (auto margins = FrameExtents(x, id, extents)) return *margins;
        std::this_thread::sleep_for(AnswerPoll);
    }
    return {};
}

}  // namespace vigil
