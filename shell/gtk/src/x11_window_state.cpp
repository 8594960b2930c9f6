// Window-manager requests that GTK has no call for, on X11 displays. Kept
// apart from the shell's own headers: Xlib defines macros such as `Status`.

#include "x11_window_state.hpp"

#include <gdk/gdkx.h>

namespace shell::gtk {
namespace {

constexpr long kNetWmStateRemove = 0;
constexpr long kSourceApplication = 1;

}  // namespace

bool request_unminimize(GtkWindow* window) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window) ||
        !(gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED))
        return false;
    GdkDisplay* display = gdk_window_get_display(gdk_window);
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = GDK_WINDOW_XID(gdk_window);
    event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = kNetWmStateRemove;
    event.xclient.data.l[1] =
        static_cast<long>(gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_HIDDEN"));
    event.xclient.data.l[3] = kSourceApplication;
    Window root = GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(gdk_window)));
    XSendEvent(xdisplay, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    return true;
}

}  // namespace shell::gtk
