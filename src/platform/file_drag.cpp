#include "platform/file_drag.h"

#include <atomic>

// Xlib's internal header declares the hook for converting events; it defines min and max as macros.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#undef min
#undef max

namespace razad_platform::file_drag {

namespace {

// Set up before the hook is installed and read only by it afterwards.
struct Atoms {
    Atom enter = None, leave = None, drop = None, uri_list = None;
};
Atoms g_atoms;
std::atomic<bool> g_over{false};
// Xlib's own conversion of client messages, which the hook calls first.
Bool (*g_convert)(Display*, XEvent*, xEvent*) = nullptr;

// Called by Xlib with the display locked for every client message read from the connection: it
// may call no Xlib function that takes the lock, so it only notes the drag's state.
Bool on_client_message(Display* display, XEvent* event, xEvent* wire) {
    const Bool kept = g_convert ? g_convert(display, event, wire) : False;
    const XClientMessageEvent& m = event->xclient;
    if (m.type != ClientMessage || m.format != 32) return kept;
    if (m.message_type == g_atoms.enter) {
        // Up to three offered types in the message; more of them in a list (bit 0), which
        // may hold files as well.
        bool files = (m.data.l[1] & 1) != 0;
        for (int i = 2; i <= 4; ++i) files = files || static_cast<Atom>(m.data.l[i]) == g_atoms.uri_list;
        g_over = files;
    } else if (m.message_type == g_atoms.leave || m.message_type == g_atoms.drop) {
        g_over = false;
    }
    return kept;
}

}  // namespace

void watch(void* display) {
    auto* d = static_cast<Display*>(display);
    if (!d || g_convert) return;
    g_atoms.enter = XInternAtom(d, "XdndEnter", False);
    g_atoms.leave = XInternAtom(d, "XdndLeave", False);
    g_atoms.drop = XInternAtom(d, "XdndDrop", False);
    g_atoms.uri_list = XInternAtom(d, "text/uri-list", False);
    g_convert = XESetWireToEvent(d, ClientMessage, on_client_message);
}

bool files_over() { return g_over; }

void note(bool over) { g_over = over; }

}  // namespace razad_platform::file_drag
