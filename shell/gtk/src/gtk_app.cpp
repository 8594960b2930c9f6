// The GTK application: web context, windows by label, events, exit.

#include "gtk_app.hpp"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "asset_scheme.hpp"
#include "event_loop.hpp"
#include "gtk_window.hpp"
#include "ipc_protocol.hpp"

namespace shell::gtk {
namespace {

// <directory of the executable>/SHELL_WEBEXT_FROM_BINDIR: the same relative
// place in the build folder and in an installed tree, wherever that lies.
std::string web_extensions_directory() {
    // The kernel's link names the running binary whatever the working directory or argv[0] is. A
    // binary in /opt/app/bin with a relative path of ../lib/ext gives /opt/app/lib/ext once
    // normalised.
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return (exe.parent_path() / SHELL_WEBEXT_FROM_BINDIR).lexically_normal().string();
}

// Joins two path parts, so start() also uses it for the cookie file's path. The returned string
// copies the characters before g_autofree releases the buffer.
std::string app_directory(const char* base, const std::string& identifier) {
    g_autofree gchar* path = g_build_filename(base, identifier.c_str(), nullptr);
    return path;
}

}  // namespace

GtkApp::GtkApp(ApplicationContext context, CommandHandler handler)
    : context_(std::move(context)), handler_(std::move(handler)) {}

// The order matters: the data manager is a construction argument of the web context, and the
// extension directory and asset scheme must be set on that context before a window loads its first
// page.
Status GtkApp::start() {
    std::string identifier = context_.config.identifier;
    if (identifier.empty())
        identifier = g_get_prgname() ? g_get_prgname() : "shell-app";
    std::string data_dir = app_directory(g_get_user_data_dir(), identifier);
    g_autoptr(WebKitWebsiteDataManager) data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory",
        app_directory(g_get_user_cache_dir(), identifier).c_str(), nullptr);
    // Cookies are kept only in memory unless given a file.
    std::string cookies = app_directory(data_dir.c_str(), "cookies.sqlite");
    // SQLite creates the cookie file but not its directory. Mode 0700 keeps a newly made directory
    // private to the user.
    g_mkdir_with_parents(data_dir.c_str(), 0700);
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(data), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    web_context_.reset(webkit_web_context_new_with_website_data_manager(data));

    std::string extensions = web_extensions_directory();
    std::error_code ec;
    // A missing directory gives a warning and not a failed start: windows still open and show
    // pages. The error_code overload keeps a failed lookup from throwing.
    if (extensions.empty() || !std::filesystem::is_directory(extensions, ec))
        std::cerr << "shell: no web-process extension in " << extensions
                  << "; pages cannot call the shell\n";
    webkit_web_context_set_web_extensions_directory(web_context(), extensions.c_str());

    register_asset_scheme(web_context(), context_.assets);
    return {};
}

// Returns a shared pointer copied under the lock, so the backend stays valid for the caller even
// if window_destroyed() erases the entry right after.
std::shared_ptr<GtkWindowBackend> GtkApp::find(std::string_view label) {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
}

std::optional<Window> GtkApp::get_window(std::string_view label) {
    if (auto w = find(label))
        return Window(w);
    return std::nullopt;
}

Result<Window> GtkApp::build_window(WindowBuilder builder) {
    auto self = shared_from_this();
    // The lambda is mutable because it moves the builder out of its own capture, which works
    // because call() runs it once.
    return call<Result<Window>>([self, builder = std::move(builder)]() mutable {
        return self->build_on_loop(std::move(builder));
    });
}

Result<Window> GtkApp::build_on_loop(WindowBuilder builder) {
    if (exiting_)
        return fail("the application is exiting");
    auto backend = std::make_shared<GtkWindowBackend>(*this, builder.label);
    {
        // The label is checked and taken under one lock. The lock ends before create(), which runs
        // GTK code: window_destroyed() takes the same non-recursive mutex from a signal handler.
        std::lock_guard lock(windows_mutex_);
        if (windows_.contains(builder.label))
            return fail("a window labelled `" + builder.label + "` already exists");
        windows_.emplace(builder.label, backend);
    }
    std::vector<std::string> global_scripts;
    if (context_.config.global_page_api)
        global_scripts = context_.global_page_scripts;
    backend->create(builder, global_scripts);
    return Window(backend);
}

// Called from the backend's destroy handler with a reference to the backend's own label. Erasing
// the map entry may drop the last other owner, so `label` stays valid below only because that
// handler holds a shared pointer for the whole call.
void GtkApp::window_destroyed(const std::string& label) {
    bool last = false;
    {
        std::lock_guard lock(windows_mutex_);
        windows_.erase(label);
        last = windows_.empty();
    }
    std::erase_if(page_listeners_, [&](const PageListener& l) { return l.label == label; });
    // Runs after the lock is released, since quit() takes windows_mutex_ itself. While exiting_ is
    // set, closing the last window must not start a second exit.
    if (last && !exiting_)
        quit(0);
}

// The first call decides the exit code. After quit(3), destroying the last window reaches
// window_destroyed(), which sees exiting_ and leaves the code at 3 instead of replacing it with 0.
void GtkApp::quit(int code) {
    if (exiting_)
        return;
    exiting_ = true;
    exit_code_ = code;
    // Destroying a window calls window_destroyed() synchronously, which locks the mutex and erases
    // from windows_. The loop therefore walks a copy with the lock released.
    std::vector<std::shared_ptr<GtkWindowBackend>> open;
    {
        std::lock_guard lock(windows_mutex_);
        for (auto& [label, w] : windows_)
            open.push_back(w);
    }
    for (auto& w : open)
        if (!w->gone())
            gtk_widget_destroy(w->widget());
    gtk_main_quit();
}

// On the loop thread the windows are closed before this returns; from another thread success means
// only that the exit is queued.
Status GtkApp::request_exit(int code) {
    auto self = shared_from_this();
    if (!post([self, code] { self->quit(code); }))
        return fail(kLoopGone);
    return {};
}

void GtkApp::cleanup_before_exit() {
    auto self = shared_from_this();
    auto cleanup = [self] {
        // Closes the windows once, however often cleanup is asked for, and unlike quit() neither
        // stops the loop nor sets the exit code.
        if (self->cleaned_)
            return;
        self->cleaned_ = true;
        std::vector<std::shared_ptr<GtkWindowBackend>> open;
        {
            std::lock_guard lock(self->windows_mutex_);
            for (auto& [label, w] : self->windows_)
                open.push_back(w);
        }
        bool was_exiting = self->exiting_;
        self->exiting_ = true;  // closing them here is not the last window closing
        for (auto& w : open)
            if (!w->gone())
                gtk_widget_destroy(w->widget());
        // Restored so that a later quit() still takes effect when no exit was under way; left at
        // true, it would return at once.
        self->exiting_ = was_exiting;
    };
    // On the loop thread this also works once the loop has ended.
    if (on_loop_thread())
        cleanup();
    else
        post(cleanup);
    std::fflush(stdout);
    std::fflush(stderr);
}

void GtkApp::listen(std::string event, std::function<void(const Json&)> handler) {
    std::lock_guard lock(app_listeners_mutex_);
    app_listeners_.emplace(std::move(event), std::move(handler));
}

Status GtkApp::emit(std::string_view event, const Json& payload,
                    std::optional<std::string_view> target) {
    auto self = shared_from_this();
    // The views and the payload reference may be dead by the time the loop runs the work, so the
    // lambda owns copies.
    std::optional<std::string> to;
    if (target)
        to = std::string(*target);
    if (!post(
            [self, event = std::string(event), payload, to] { self->deliver(event, payload, to); }))
        return fail(kLoopGone);
    return {};
}

namespace {

// What on_event_ack() needs to find the listener again. The weak pointer keeps an unanswered
// message from prolonging the application's life.
struct Delivery {
    std::weak_ptr<GtkApp> app;
    std::string label;
    std::string document;
    std::uint64_t id = 0;
};

void on_event_ack(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes ownership of the object allocated in deliver(), so each return path frees it.
    std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
    g_autoptr(WebKitUserMessage) reply =
        webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
    // A failed send proves nothing about the listener, so it stays registered.
    if (!reply)
        return;
    GVariant* params = webkit_user_message_get_parameters(reply);
    // Starts as TRUE so that a reply of another type keeps the listener; only an explicit false
    // removes it.
    gboolean delivered = TRUE;
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE(ipc::kEventAckFormat)))
        g_variant_get(params, "(b)", &delivered);
    // The listening document is gone: forget its listener.
    if (!delivered)
        if (auto app = delivery->app.lock())
            app->remove_page_listener(delivery->label, delivery->document, delivery->id);
}

}  // namespace

// Page listeners come first, then the application's handlers. An event targeted at "main" reaches
// matching page listeners in "main" only and skips the application's handlers.
void GtkApp::deliver(const std::string& event, const Json& payload,
                     std::optional<std::string> target) {
    auto listeners = page_listeners_;
    for (const auto& l : listeners) {
        if (l.event != event || (target && l.label != *target))
            continue;
        auto w = find(l.label);
        if (!w || w->gone())
            continue;
        Json message = {{"event", event}, {"id", l.id}, {"payload", payload}};
        std::string text = dump_json(message);
        // The cast matters because g_variant_new takes variadic arguments and reads them at the
        // width its format names. The new message takes over the floating params.
        GVariant* params = g_variant_new(ipc::kEventFormat, l.document.c_str(),
                                         static_cast<guint64>(l.handler), text.c_str());
        webkit_web_view_send_message_to_page(
            w->view(), webkit_user_message_new(ipc::kEvent, params), nullptr, on_event_ack,
            new Delivery{weak_from_this(), l.label, l.document, l.id});
    }
    if (target)
        return;
    // Copied so that handlers run without the lock; one that calls listen() would otherwise block
    // on the same mutex.
    std::vector<std::function<void(const Json&)>> handlers;
    {
        std::lock_guard lock(app_listeners_mutex_);
        auto [from, to] = app_listeners_.equal_range(event);
        for (auto it = from; it != to; ++it)
            handlers.push_back(it->second);
    }
    for (auto& handler : handlers)
        handler(payload);
}

std::uint64_t GtkApp::add_page_listener(PageListener listener) {
    // Replaces whatever id the caller set. Ids count up from 1 and are not reused, so a late
    // acknowledgement cannot hit a newer listener.
    listener.id = next_listener_++;
    page_listeners_.push_back(listener);
    return listener.id;
}

// Returns false when nothing matches. If two events were in flight to a vanished document, the
// first acknowledgement removes the listener and the second finds nothing.
bool GtkApp::remove_page_listener(const std::string& label, const std::string& document,
                                  std::uint64_t id) {
    return std::erase_if(page_listeners_, [&](const PageListener& l) {
               return l.id == id && l.label == label && l.document == document;
           }) > 0;
}

}  // namespace shell::gtk
