/*
 * Keeps in memory what the program asks of its window shell, so that a test can read it back or
 * drive it. App::build_window turns a builder into a shared Window, stores both, and gives the
 * program a shell::Window around the same object, whose with_webview then hands out that window's
 * WebView. Handlers the program registers are stored and run when a test calls fail_load or an
 * entry of event_handlers. The two call helpers wrap a command and its body in an invocation whose
 * reply ends in a sink or an Answer. Result fields such as build_error must be set before the call
 * they are to affect.
 */
#pragma once
// Fake window-shell backends: an application that records the windows it is
// asked to build, windows with a settable address, and a web view that records
// what the program does with it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scoped.hpp"
#include "shell/app.hpp"
#include "shell/invoke.hpp"
#include "shell/window.hpp"

namespace fakes {

class WebView : public shell::NativeWebView {
  public:
    void set_builtin_error_page(bool enabled) override { builtin_error_page = enabled; }
    void on_load_failed(std::function<void(const shell::LoadFailure&)> handler) override {
        // Handlers pile up rather than replace one another, so a test can check that exactly one
        // was registered.
        handlers.push_back(std::move(handler));
    }
    void load_html(std::string_view html) override { loaded.emplace_back(html); }

    // Runs the handlers on the caller's thread, in the order they were registered. A handler must
    // not register another one meanwhile, since growing the vector would break the loop.
    void fail_load(shell::LoadFailure failure) {
        for (auto& h : handlers)
            h(failure);
    }

    // Empty until the program chooses, which tells an untouched setting from one set to false.
    std::optional<bool> builtin_error_page;
    std::vector<std::function<void(const shell::LoadFailure&)>> handlers;
    std::vector<std::string> loaded;
};

class Window : public shell::WindowBackend {
  public:
    // An empty address leaves url_ at its initial error, so current_url fails until set_address
    // gets a text that parses.
    explicit Window(std::string label, std::string address = {}) : label_(std::move(label)) {
        if (!address.empty())
            set_address(address);
    }

    void set_address(std::string_view address) {
        auto url = weburl::parse(address);
        if (url)
            url_ = *url;
        else
            url_ = shell::fail("the address does not parse");
    }
    void set_gone() { url_ = shell::fail("the web view is gone"); }

    const std::string& label() const override { return label_; }
    shell::Status show() override {
        // Counted before the result is returned, so a refused show counts too.
        ++shows;
        return show_result;
    }
    shell::Status focus() override {
        ++focuses;
        return {};
    }
    shell::Status close() override { return {}; }
    shell::Status set_fullscreen(bool) override { return {}; }
    shell::Status unmaximize() override { return {}; }
    shell::Status maximize() override { return {}; }
    shell::Status set_inner_size(shell::Size) override { return {}; }
    shell::Status center() override { return {}; }
    shell::Status set_decorations(bool) override { return {}; }
    shell::Status navigate(const weburl::Url& url) override {
        // Only records the address: current_url keeps its old answer until the test calls
        // set_address.
        navigations.push_back(url.serialize());
        return {};
    }
    // A delivered clear finishes at once, or waits in `pending_clears` while
    // `hold_clears` is set.
    shell::Status clear_browsing_data(std::function<void(shell::Status)> done) override {
        ++clears;
        // A refused clear is counted, but `done` is neither called nor kept; the caller learns of
        // it from the status alone.
        if (!clear_result)
            return clear_result;
        if (hold_clears)
            pending_clears.push_back(std::move(done));
        else if (done)
            done({});
        return {};
    }
    shell::Result<weburl::Url> current_url() override {
        ++url_queries;
        return url_;
    }
    shell::Status on_window_event(std::function<void(const shell::WindowEvent&)> h) override {
        event_handlers.push_back(std::move(h));
        return {};
    }
    shell::Status with_webview(std::function<void(shell::NativeWebView&)> fn) override {
        // With an error set here `fn` is dropped without being run; otherwise it runs before the
        // method returns.
        if (!webview_result)
            return webview_result;
        fn(webview);
        return {};
    }
    shell::Result<bool> is_maximized() override { return false; }
    shell::Result<bool> is_fullscreen() override { return false; }
    shell::Result<bool> is_visible() override { return true; }
    shell::Result<bool> is_focused() override { return false; }
    shell::Result<bool> is_decorated() override { return true; }
    shell::Result<std::string> title() override { return std::string(); }
    shell::Result<shell::Size> inner_size() override { return shell::Size{}; }

    // A default status is a success, the same value the other methods return as {}; a test assigns
    // shell::fail(...) to refuse the call.
    shell::Status show_result;
    shell::Status webview_result;
    shell::Status clear_result;
    bool hold_clears = false;
    std::vector<std::function<void(shell::Status)>> pending_clears;
    int clears = 0;
    int shows = 0;
    int focuses = 0;
    int url_queries = 0;
    std::vector<std::string> navigations;
    std::vector<std::function<void(const shell::WindowEvent&)>> event_handlers;
    WebView webview;

  private:
    std::string label_;
    shell::Result<weburl::Url> url_ = shell::fail("no address yet");
};

class App : public shell::AppBackend {
  public:
    App() = default;
    explicit App(shell::ApplicationContext context) : context_(std::move(context)) {}

    const shell::ApplicationContext& context() const override { return context_; }
    shell::ManagedState& state() override { return state_; }
    std::optional<shell::Window> get_window(std::string_view label) override {
        // Labels are not kept unique: of two windows with the same label, the one added first is
        // found.
        for (auto& w : windows)
            if (w->label() == label)
                return shell::Window(w);
        return std::nullopt;
    }
    shell::Result<shell::Window> build_window(shell::WindowBuilder builder) override {
        // A refused build leaves no trace in `built` or `windows`.
        if (!build_error.empty())
            return shell::fail(build_error);
        // The window must be made before the builder is moved into `built`; the other way round,
        // label and url would be read from a moved-from object.
        auto w = std::make_shared<Window>(builder.label, builder.url.serialize());
        built.push_back(std::move(builder));
        windows.push_back(w);
        return shell::Window(w);
    }
    shell::Status emit(std::string_view, const shell::Json&,
                       std::optional<std::string_view>) override {
        return {};
    }
    shell::Status request_exit(int) override { return {}; }
    void cleanup_before_exit() override {}
    void listen(std::string, std::function<void(const shell::Json&)>) override {}

    std::string build_error;  // non-empty: build_window fails with it
    std::vector<shell::WindowBuilder> built;
    std::vector<std::shared_ptr<Window>> windows;

  private:
    shell::ApplicationContext context_;
    shell::ManagedState state_;
};

// What a page call received.
struct Answer {
    // Tells a call that got no answer from one answered with an error, since `ok` is false in
    // both.
    bool answered = false;
    bool ok = false;
    std::string body;  // JSON text or error text
};

// A page call of `command` with `body` from `window` (none: no calling
// window), answered into `sink`.
inline shell::Invocation call(std::string command,
                              std::variant<shell::Json, std::vector<std::uint8_t>> body,
                              std::shared_ptr<Window> window, shell::Reply::Sink sink,
                              std::shared_ptr<App> app = std::make_shared<App>()) {
    // `command` is copied twice, into its own field and into the reply, so neither sees a
    // moved-from string. Without a window the label is empty. Without a given app, each call makes
    // a new one.
    shell::Invocation inv{
        .app = shell::AppHandle(app),
        .window = window ? std::optional<shell::Window>(shell::Window(window)) : std::nullopt,
        .webview_label = window ? window->label() : std::string(),
        .command = command,
        .body = std::move(body),
        .origin = {},
        .grants = {},
        .reply = shell::Reply(command, std::move(sink)),
    };
    return inv;
}

// The same, answered into `answer`.
inline shell::Invocation call(std::string command,
                              std::variant<shell::Json, std::vector<std::uint8_t>> body,
                              std::shared_ptr<Window> window, std::shared_ptr<Answer> answer,
                              std::shared_ptr<App> app = std::make_shared<App>()) {
    // The lambda shares ownership of `answer`, so a late reply still has a place to write to.
    return call(
        std::move(command), std::move(body), std::move(window),
        [answer](bool ok, std::string text) {
            answer->answered = true;
            answer->ok = ok;
            answer->body = std::move(text);
        },
        std::move(app));
}

}  // namespace fakes
