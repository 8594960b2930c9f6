// One window with its web view.

#include "gtk_window.hpp"

#include <algorithm>
#include <cmath>

#include "event_loop.hpp"
#include "gtk_app.hpp"
#include "ipc_protocol.hpp"
#include "x11_window_state.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kWindowGone = "the window is gone";

WebKitUserScript* document_start_script(const std::string& source,
                                        WebKitUserContentInjectedFrames frames) {
    return webkit_user_script_new(source.c_str(), frames,
                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
}

// The answer of the engine's website-data clear; `data` is the caller's `done`.
void on_data_cleared(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::function<void(Status)>> done(
        static_cast<std::function<void(Status)>*>(data));
    g_autoptr(GError) error = nullptr;
    if (webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                                 &error))
        (*done)({});
    else
        (*done)(fail(std::string("clearing the browsing data failed: ") +
                     (error ? error->message : "no reason given")));
}

// How long a window manager has to act on the un-minimize request.
constexpr guint kUnminimizeGraceMs = 1000;

bool is_minimized(GtkWindow* window) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED);
}

// The window manager moves no window in these states.
bool is_maximized_or_fullscreen(GdkWindow* gdk_window) {
    return gdk_window && (gdk_window_get_state(gdk_window) &
                          (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN));
}

int to_px(double logical) {
    return static_cast<int>(std::lround(logical));
}

// The width and height the window manager's frame adds to the window. Its
// own word (_NET_FRAME_EXTENTS) is up to date as soon as the frame changes,
// as when a window leaves the maximized state, where the frame window's
// geometry lags behind.
std::pair<int, int> frame_size(GdkWindow* window) {
    if (!window)
        return {0, 0};
    GdkAtom type = GDK_NONE;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    if (gdk_property_get(window, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"),
                         gdk_atom_intern_static_string("CARDINAL"), 0, 4 * 4, FALSE, &type, &format,
                         &length, &data) &&
        format == 32 && length >= static_cast<gint>(4 * sizeof(long))) {
        // Format-32 properties come as longs: left, right, top, bottom.
        const long* extents = reinterpret_cast<const long*>(data);
        std::pair<int, int> size{static_cast<int>(extents[0] + extents[1]),
                                 static_cast<int>(extents[2] + extents[3])};
        g_free(data);
        return size;
    }
    g_free(data);
    GdkRectangle frame;
    gdk_window_get_frame_extents(window, &frame);
    return {std::max(0, frame.width - gdk_window_get_width(window)),
            std::max(0, frame.height - gdk_window_get_height(window))};
}

}  // namespace

GtkWindowBackend::~GtkWindowBackend() = default;

void GtkWindowBackend::create(const WindowBuilder& builder,
                              const std::vector<std::string>& global_scripts) {
    g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
    // The shell's page API first, in every frame; then the window's own
    // scripts, in the main frame only.
    for (const auto& source : global_scripts) {
        g_autoptr(WebKitUserScript) script =
            document_start_script(source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
        webkit_user_content_manager_add_script(content, script);
    }
    for (const auto& source : builder.init_scripts) {
        g_autoptr(WebKitUserScript) script =
            document_start_script(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
        webkit_user_content_manager_add_script(content, script);
    }

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app_.web_context(),
                                         "user-content-manager", content, nullptr));
    // A page shown again from the back-forward cache would come back without
    // a new window object, and so without a page channel the web-process
    // extension knows: every visit loads a document of its own.
    webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(view_), FALSE);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), builder.title.c_str());
    if (builder.inner_size)
        default_size_ = *builder.inner_size;
    gtk_window_set_default_size(GTK_WINDOW(window_), to_px(default_size_.width),
                                to_px(default_size_.height));
    if (builder.min_inner_size)
        gtk_widget_set_size_request(GTK_WIDGET(view_), to_px(builder.min_inner_size->width),
                                    to_px(builder.min_inner_size->height));
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

    g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed_signal), this);
    g_signal_connect(view_, "user-message-received", G_CALLBACK(on_user_message), this);

    if (builder.maximized)
        gtk_window_maximize(GTK_WINDOW(window_));

    // The first load starts once the caller has had its turn on the loop, so
    // that hooks it installs right after building (load failures) see it.
    post_later([self = shared_from_this(), address = builder.url.serialize()] {
        if (!self->gone_)
            webkit_web_view_load_uri(self->view_, address.c_str());
    });

    gtk_widget_show(GTK_WIDGET(view_));
    if (builder.visible)
        gtk_widget_show(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    if (builder.focused && builder.visible)
        gtk_window_present(GTK_WINDOW(window_));
}

Status GtkWindowBackend::request(std::function<void(GtkWindowBackend&)> op) {
    if (gone_)
        return fail(kWindowGone);
    auto self = shared_from_this();
    if (!post([self, op = std::move(op)] {
            if (!self->gone_)
                op(*self);
        }))
        return fail(kLoopGone);
    return {};
}

template <class T>
Result<T> GtkWindowBackend::query(std::function<Result<T>(GtkWindowBackend&)> op) {
    if (gone_)
        return fail(kWindowGone);
    auto self = shared_from_this();
    return call<Result<T>>([self, op = std::move(op)]() -> Result<T> {
        if (self->gone_)
            return fail(kWindowGone);
        return op(*self);
    });
}

Status GtkWindowBackend::show() {
    return request([](GtkWindowBackend& w) {
        GtkWindow* window = GTK_WINDOW(w.window_);
        if (!gtk_widget_get_visible(w.window_)) {
            // Mapped with a hint that tells the window manager not to give
            // it the focus; the hint is only read when the window maps.
            gtk_window_set_focus_on_map(window, FALSE);
            gtk_widget_show(w.window_);
            gtk_window_set_focus_on_map(window, TRUE);
        }
        if (is_minimized(window))
            w.unminimize();
    });
}

void GtkWindowBackend::unminimize() {
    // Window managers activate a minimized window that is mapped again (the
    // usual restore), so ask for the state change instead. One that ignores
    // the request gets the usual restore a moment later.
    if (!request_unminimize(GTK_WINDOW(window_))) {
        gtk_window_deiconify(GTK_WINDOW(window_));
        return;
    }
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, kUnminimizeGraceMs,
        [](gpointer data) -> gboolean {
            auto self = static_cast<std::weak_ptr<GtkWindowBackend>*>(data)->lock();
            if (self && !self->gone_ && is_minimized(GTK_WINDOW(self->window_)))
                gtk_window_deiconify(GTK_WINDOW(self->window_));
            return G_SOURCE_REMOVE;
        },
        new std::weak_ptr<GtkWindowBackend>(weak_from_this()),
        [](gpointer data) { delete static_cast<std::weak_ptr<GtkWindowBackend>*>(data); });
}

Status GtkWindowBackend::focus() {
    return request([](GtkWindowBackend& w) {
        gtk_window_present(GTK_WINDOW(w.window_));
        gtk_widget_grab_focus(GTK_WIDGET(w.view_));
    });
}

Status GtkWindowBackend::close() {
    return request([](GtkWindowBackend& w) { gtk_widget_destroy(w.window_); });
}

Status GtkWindowBackend::set_fullscreen(bool on) {
    return request([on](GtkWindowBackend& w) {
        if (on) {
            w.center_when_normal_ = false;
            w.centring_.reset();
            gtk_window_fullscreen(GTK_WINDOW(w.window_));
        } else {
            gtk_window_unfullscreen(GTK_WINDOW(w.window_));
        }
    });
}

Status GtkWindowBackend::unmaximize() {
    return request([](GtkWindowBackend& w) { gtk_window_unmaximize(GTK_WINDOW(w.window_)); });
}

Status GtkWindowBackend::maximize() {
    return request([](GtkWindowBackend& w) {
        w.center_when_normal_ = false;
        w.centring_.reset();
        gtk_window_maximize(GTK_WINDOW(w.window_));
    });
}

Status GtkWindowBackend::set_inner_size(Size logical) {
    return request([logical](GtkWindowBackend& w) {
        // The web view fills the window, so the window's size is the inner size.
        w.default_size_ = logical;
        int width = to_px(logical.width), height = to_px(logical.height);
        if (!gtk_widget_get_realized(w.window_))
            gtk_window_set_default_size(GTK_WINDOW(w.window_), width, height);
        gtk_window_resize(GTK_WINDOW(w.window_), width, height);
        // The window grows to the web view's minimum where the size is below it.
        int least_width = -1, least_height = -1;
        gtk_widget_get_size_request(GTK_WIDGET(w.view_), &least_width, &least_height);
        w.asked_size_ = {std::max(width, least_width), std::max(height, least_height)};
        w.centring_.reset();
    });
}

Status GtkWindowBackend::center() {
    return request([](GtkWindowBackend& w) {
        w.centring_.reset();
        // The window manager moves no maximized or fullscreen window; a
        // request to leave that state is on its way when this follows one.
        if (is_maximized_or_fullscreen(gtk_widget_get_window(w.window_))) {
            w.center_when_normal_ = true;
            return;
        }
        w.move_to_center();
    });
}

void GtkWindowBackend::check_centring(std::pair<int, int> size) {
    GdkWindow* gdk_window = gtk_widget_get_window(window_);
    if (!gdk_window || is_maximized_or_fullscreen(gdk_window))
        return;
    // The window manager may give the frame of the normal state only after
    // the state itself: centre again with the frame it has now.
    if (frame_size(gdk_window) != centring_->frame)
        post_later([self = shared_from_this()] {
            if (!self->gone_ && self->centring_)
                self->move_to_center();
        });
    else if (size == centring_->size)
        centring_.reset();
}

void GtkWindowBackend::move_to_center() {
    center_when_normal_ = false;
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkWindow* gdk_window = gtk_widget_get_window(window_);
    GdkMonitor* monitor = gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window)
                                     : gdk_display_get_primary_monitor(display);
    if (!monitor)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) {
        gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
        return;
    }
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    // The size the window is about to have, not the one it still has.
    Centring target;
    if (centring_)
        target.size = centring_->size;
    else if (asked_size_)
        target.size = *asked_size_;
    else
        gtk_window_get_size(GTK_WINDOW(window_), &target.size.first, &target.size.second);
    asked_size_.reset();
    target.frame = frame_size(gdk_window);
    centring_ = target;
    // The position is that of the frame's top-left corner.
    auto [width, height] = target.size;
    auto [frame_width, frame_height] = target.frame;
    gtk_window_move(GTK_WINDOW(window_), area.x + (area.width - width - frame_width) / 2,
                    area.y + (area.height - height - frame_height) / 2);
}

Status GtkWindowBackend::set_decorations(bool on) {
    return request([on](GtkWindowBackend& w) {
        w.centring_.reset();
        gtk_window_set_decorated(GTK_WINDOW(w.window_), on);
    });
}

Status GtkWindowBackend::navigate(const weburl::Url& url) {
    return request([address = url.serialize()](GtkWindowBackend& w) {
        webkit_web_view_load_uri(w.view_, address.c_str());
    });
}

Status GtkWindowBackend::clear_browsing_data(std::function<void(Status)> done) {
    if (gone_)
        return fail(kWindowGone);
    if (!done)
        done = [](Status) {};
    auto self = shared_from_this();
    if (!post([self, done = std::move(done)] {
            if (self->gone_) {
                done(fail(kWindowGone));
                return;
            }
            // The data manager is the web context's, which outlives the
            // window: the engine answers even when the window closes meanwhile.
            webkit_website_data_manager_clear(webkit_web_view_get_website_data_manager(self->view_),
                                              WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, on_data_cleared,
                                              new std::function<void(Status)>(done));
        }))
        return fail(kLoopGone);
    return {};
}

Result<weburl::Url> GtkWindowBackend::current_url() {
    return query<weburl::Url>([](GtkWindowBackend& w) -> Result<weburl::Url> {
        const char* uri = webkit_web_view_get_uri(w.view_);
        if (!uri)
            return fail("the web view has no address");
        auto parsed = weburl::parse(uri);
        if (!parsed)
            return fail(parsed.error());
        return *parsed;
    });
}

Status GtkWindowBackend::on_window_event(std::function<void(const WindowEvent&)> handler) {
    return request([handler = std::move(handler)](GtkWindowBackend& w) {
        w.event_handlers_.push_back(handler);
    });
}

Status GtkWindowBackend::with_webview(std::function<void(NativeWebView&)> fn) {
    return request([fn = std::move(fn)](GtkWindowBackend& w) { fn(w.native_); });
}

Result<bool> GtkWindowBackend::is_maximized() {
    return query<bool>([](GtkWindowBackend& w) -> Result<bool> {
        return static_cast<bool>(gtk_window_is_maximized(GTK_WINDOW(w.window_)));
    });
}

Result<bool> GtkWindowBackend::is_fullscreen() {
    return query<bool>([](GtkWindowBackend& w) -> Result<bool> { return w.fullscreen_; });
}

Result<bool> GtkWindowBackend::is_visible() {
    return query<bool>([](GtkWindowBackend& w) -> Result<bool> {
        return static_cast<bool>(gtk_widget_get_visible(w.window_));
    });
}

Result<bool> GtkWindowBackend::is_focused() {
    return query<bool>([](GtkWindowBackend& w) -> Result<bool> {
        return static_cast<bool>(gtk_window_is_active(GTK_WINDOW(w.window_)));
    });
}

Result<bool> GtkWindowBackend::is_decorated() {
    return query<bool>([](GtkWindowBackend& w) -> Result<bool> {
        return static_cast<bool>(gtk_window_get_decorated(GTK_WINDOW(w.window_)));
    });
}

Result<std::string> GtkWindowBackend::title() {
    return query<std::string>([](GtkWindowBackend& w) -> Result<std::string> {
        const char* text = gtk_window_get_title(GTK_WINDOW(w.window_));
        return std::string(text ? text : "");
    });
}

Result<Size> GtkWindowBackend::inner_size() {
    return query<Size>([](GtkWindowBackend& w) -> Result<Size> {
        if (!gtk_widget_get_realized(GTK_WIDGET(w.view_)))
            return w.default_size_;
        return Size{static_cast<double>(gtk_widget_get_allocated_width(GTK_WIDGET(w.view_))),
                    static_cast<double>(gtk_widget_get_allocated_height(GTK_WIDGET(w.view_)))};
    });
}

void GtkWindowBackend::toggle_maximize() {
    if (gtk_window_is_maximized(GTK_WINDOW(window_)))
        gtk_window_unmaximize(GTK_WINDOW(window_));
    else
        gtk_window_maximize(GTK_WINDOW(window_));
}

void GtkWindowBackend::load_html(std::string_view html) {
    // No base address: the document's address is "about:blank".
    std::string text(html);
    webkit_web_view_load_html(view_, text.c_str(), nullptr);
}

void GtkWindowBackend::emit_event(const WindowEvent& event) {
    auto handlers = event_handlers_;  // a handler may register another
    for (auto& handler : handlers)
        handler(event);
}

gboolean GtkWindowBackend::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* w = static_cast<GtkWindowBackend*>(data);
    auto keep = w->shared_from_this();  // a handler may close the window
    bool moved = !w->placed_ || event->x != w->x_ || event->y != w->y_;
    bool resized = !w->placed_ || event->width != w->width_ || event->height != w->height_;
    w->placed_ = true;
    w->x_ = event->x;
    w->y_ = event->y;
    w->width_ = event->width;
    w->height_ = event->height;
    if (w->asked_size_ == std::pair{event->width, event->height})
        w->asked_size_.reset();
    if (w->centring_)
        w->check_centring(std::pair{event->width, event->height});
    if (moved)
        w->emit_event({WindowEvent::Kind::Moved});
    if (resized)
        w->emit_event({WindowEvent::Kind::Resized});
    return FALSE;
}

gboolean GtkWindowBackend::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<GtkWindowBackend*>(data)->emit_event({WindowEvent::Kind::Focus, true});
    return FALSE;
}

gboolean GtkWindowBackend::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<GtkWindowBackend*>(data)->emit_event({WindowEvent::Kind::Focus, false});
    return FALSE;
}

gboolean GtkWindowBackend::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<GtkWindowBackend*>(data)->emit_event({WindowEvent::Kind::CloseRequested});
    return FALSE;  // the window closes
}

gboolean GtkWindowBackend::on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* w = static_cast<GtkWindowBackend*>(data);
    w->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    if (w->center_when_normal_ &&
        !(event->new_window_state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)))
        // After GTK's own handler has taken the new state in.
        post_later([self = w->shared_from_this()] {
            if (!self->gone_ && self->center_when_normal_)
                self->move_to_center();
        });
    return FALSE;
}

void GtkWindowBackend::on_destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<GtkWindowBackend*>(data);
    auto keep = w->shared_from_this();
    w->gone_ = true;
    g_signal_handlers_disconnect_by_data(w->view_, w);
    w->emit_event({WindowEvent::Kind::Destroyed});
    w->event_handlers_.clear();
    w->load_failed_handlers_.clear();
    w->app_.window_destroyed(w->label_);
}

gboolean GtkWindowBackend::on_load_failed_signal(WebKitWebView*, WebKitLoadEvent, gchar* uri,
                                                 GError* error, gpointer data) {
    auto* w = static_cast<GtkWindowBackend*>(data);
    auto keep = w->shared_from_this();  // a handler may close the window
    LoadFailure failure;
    failure.uri = uri ? uri : "";
    if (error) {
        failure.code = error->code;
        failure.message = error->message ? error->message : "";
        failure.cancelled =
            g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
            g_error_matches(error, WEBKIT_POLICY_ERROR,
                            WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
    }
    auto handlers = w->load_failed_handlers_;
    for (auto& handler : handlers)
        handler(failure);
    // TRUE stops the engine from showing its own error page.
    return w->builtin_error_page_ ? FALSE : TRUE;
}

gboolean GtkWindowBackend::on_user_message(WebKitWebView*, WebKitUserMessage* message,
                                           gpointer data) {
    auto* w = static_cast<GtkWindowBackend*>(data);
    if (g_strcmp0(webkit_user_message_get_name(message), ipc::kInvoke) != 0)
        return FALSE;
    w->app_.handle_page_call(w->shared_from_this(), message);
    return TRUE;
}

void GtkNativeWebView::set_builtin_error_page(bool enabled) {
    window_.builtin_error_page_ = enabled;
}

void GtkNativeWebView::on_load_failed(std::function<void(const LoadFailure&)> handler) {
    window_.load_failed_handlers_.push_back(std::move(handler));
}

void GtkNativeWebView::load_html(std::string_view html) {
    if (!window_.gone_)
        window_.load_html(html);
}

}  // namespace shell::gtk
