#pragma once
// Windows with one web view each, addressed by label.
//
// A `Window` is a cheap, copyable handle usable from any thread. Requests are
// carried to the event loop; each fails only when it cannot be delivered
// (the window is gone or the event loop has ended). On the event-loop thread
// requests run in place.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"
#include "weburl/url.hpp"

namespace shell {

class AppHandle;

struct Size {
    double width = 0;
    double height = 0;
};

struct WindowEvent {
    enum class Kind { Focus, Moved, Resized, CloseRequested, Destroyed };
    Kind kind;
    bool focused = false;  // Focus: true when gained, false when lost
};

// A failed main-frame navigation, as the web engine reports it.
struct LoadFailure {
    std::string uri;
    int code = 0;            // the engine's error code
    bool cancelled = false;  // replaced or stopped navigation
    std::string message;
};

// The engine-specific operations that program code may need on a web view,
// run only on the event-loop thread (see Window::with_webview).
class NativeWebView {
public:
    virtual ~NativeWebView() = default;
    // Turns the engine's own error page on or off.
    virtual void set_builtin_error_page(bool enabled) = 0;
    // Calls `handler` for every failed main-frame navigation, for the life of the view.
    virtual void on_load_failed(std::function<void(const LoadFailure&)> handler) = 0;
    // Shows `html` as a document of its own (address "about:blank").
    virtual void load_html(std::string_view html) = 0;
};

// What a window backend offers; `Window` forwards to it.
class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    virtual const std::string& label() const = 0;
    virtual Status show() = 0;               // visible and restored when minimized
    virtual Status focus() = 0;              // give the window the input focus
    virtual Status close() = 0;              // close and destroy the window
    virtual Status set_fullscreen(bool on) = 0;
    virtual Status unmaximize() = 0;
    virtual Status maximize() = 0;
    virtual Status set_inner_size(Size logical) = 0;
    virtual Status center() = 0;             // centre on its monitor
    virtual Status set_decorations(bool on) = 0;
    virtual Status navigate(const weburl::Url& url) = 0;
    // Clears the web view's cookies, site storage and caches. Fails at once
    // only when the request cannot be delivered; otherwise `done` runs once,
    // on the event-loop thread, when the engine has finished the clear (ok)
    // or given up (its error text, or "the window is gone" when the window
    // closed before the clear began). `done` does not run when the event
    // loop ends first; it may be empty. Load what must not see the old data
    // from `done`.
    virtual Status clear_browsing_data(std::function<void(Status)> done) = 0;
    // Address of the top-level document; fails when the view or loop is gone
    // or the address does not parse.
    virtual Result<weburl::Url> current_url() = 0;
    virtual Status on_window_event(std::function<void(const WindowEvent&)> handler) = 0;
    // Runs `fn` once on the event-loop thread with the native web view.
    virtual Status with_webview(std::function<void(NativeWebView&)> fn) = 0;
    // State reads for the page's built-in window commands.
    virtual Result<bool> is_maximized() = 0;
    virtual Result<bool> is_fullscreen() = 0;
    virtual Result<bool> is_visible() = 0;
    virtual Result<bool> is_focused() = 0;
    virtual Result<bool> is_decorated() = 0;
    virtual Result<std::string> title() = 0;
    virtual Result<Size> inner_size() = 0;  // logical pixels
};

class Window {
public:
    explicit Window(std::shared_ptr<WindowBackend> backend) : b_(std::move(backend)) {}
    const std::string& label() const { return b_->label(); }
    Status show() const { return b_->show(); }
    Status focus() const { return b_->focus(); }
    Status close() const { return b_->close(); }
    Status set_fullscreen(bool on) const { return b_->set_fullscreen(on); }
    Status unmaximize() const { return b_->unmaximize(); }
    Status maximize() const { return b_->maximize(); }
    Status set_inner_size(Size s) const { return b_->set_inner_size(s); }
    Status center() const { return b_->center(); }
    Status set_decorations(bool on) const { return b_->set_decorations(on); }
    Status navigate(const weburl::Url& url) const { return b_->navigate(url); }
    Status clear_browsing_data(std::function<void(Status)> done) const {
        return b_->clear_browsing_data(std::move(done));
    }
    Result<weburl::Url> current_url() const { return b_->current_url(); }
    Status on_window_event(std::function<void(const WindowEvent&)> h) const {
        return b_->on_window_event(std::move(h));
    }
    Status with_webview(std::function<void(NativeWebView&)> fn) const {
        return b_->with_webview(std::move(fn));
    }
    Result<bool> is_maximized() const { return b_->is_maximized(); }
    Result<bool> is_fullscreen() const { return b_->is_fullscreen(); }
    Result<bool> is_visible() const { return b_->is_visible(); }
    Result<bool> is_focused() const { return b_->is_focused(); }
    Result<bool> is_decorated() const { return b_->is_decorated(); }
    Result<std::string> title() const { return b_->title(); }
    Result<Size> inner_size() const { return b_->inner_size(); }

private:
    std::shared_ptr<WindowBackend> b_;
};

// What a new window is made with. Everything unset keeps the shell's default.
struct WindowBuilder {
    std::string label;
    weburl::Url url;  // loaded as an external address
    std::string title;
    std::optional<Size> inner_size;
    std::optional<Size> min_inner_size;
    bool maximized = false;
    bool visible = true;
    bool focused = false;
    std::vector<std::string> init_scripts;  // main frame, before the document's own scripts

    WindowBuilder(std::string label_, weburl::Url url_)
        : label(std::move(label_)), url(std::move(url_)) {}
    WindowBuilder& with_title(std::string t) { title = std::move(t); return *this; }
    WindowBuilder& with_inner_size(double w, double h) { inner_size = Size{w, h}; return *this; }
    WindowBuilder& with_min_inner_size(double w, double h) { min_inner_size = Size{w, h}; return *this; }
    WindowBuilder& with_maximized(bool m) { maximized = m; return *this; }
    WindowBuilder& with_visible(bool v) { visible = v; return *this; }
    WindowBuilder& with_focused(bool f) { focused = f; return *this; }
    WindowBuilder& with_init_script(std::string s) { init_scripts.push_back(std::move(s)); return *this; }
};

}  // namespace shell
