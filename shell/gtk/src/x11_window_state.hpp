#pragma once
// Window-manager requests that GTK has no call for, on X11 displays.

#include <gtk/gtk.h>

namespace shell::gtk {

// Asks the window manager to take a minimized window out of its minimized
// state, as a state change (the EWMH "_NET_WM_STATE" request) rather than by
// mapping it, which window managers treat as a request to activate it. False
// when the window is not on an X11 display, not realized, or not minimized:
// nothing was asked.
bool request_unminimize(GtkWindow* window);

}  // namespace shell::gtk
