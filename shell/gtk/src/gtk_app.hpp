/*
 * Connects the application interface to GTK and WebKit. Requests from other threads are either
 * carried to the event loop or served under a mutex, while page listeners and exit state belong to
 * the loop thread and have no lock. start() must come before the first window, because each web
 * view is built on the shared web context.
 */
#pragma once
// The GTK application: one web context for all windows, windows by label,
// page listeners and the process's exit.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gobject_ptr.hpp"
#include "shell/app.hpp"
#include "shell/invoke.hpp"
#include "shell/page_call.hpp"

namespace shell::gtk {

class GtkWindowBackend;

// Must be owned by a std::shared_ptr: queued work holds the result of shared_from_this() so that
// the application outlives it.
class GtkApp final : public AppBackend,
                     public BuiltinHost,
                     public std::enable_shared_from_this<GtkApp> {
  public:
    GtkApp(ApplicationContext context, CommandHandler handler);

    // Makes the web context; on the event-loop thread, before the loop runs.
    Status start();

    const ApplicationContext& context() const override { return context_; }
    ManagedState& state() override { return state_; }
    std::optional<Window> get_window(std::string_view label) override;
    Result<Window> build_window(WindowBuilder builder) override;
    Status emit(std::string_view event, const Json& payload,
                std::optional<std::string_view> target) override;
    Status request_exit(int code) override;
    void cleanup_before_exit() override;
    void listen(std::string event, std::function<void(const Json&)> handler) override;

    // Event-loop thread only.
    WebKitWebContext* web_context() const { return web_context_.get(); }
    // Receives the page messages named ipc::kInvoke from a window's message handler.
    void handle_page_call(const std::shared_ptr<GtkWindowBackend>& window,
                          WebKitUserMessage* message);
    void window_destroyed(const std::string& label);
    std::uint64_t add_page_listener(PageListener listener) override;
    // Only the document that registered a listener removes it.
    bool remove_page_listener(const std::string& label, const std::string& document,
                              std::uint64_t id) override;
    Status toggle_maximize(std::string_view label) override;
    // Stays 0 until quit() runs, then holds the code of the first quit.
    int exit_code() const { return exit_code_; }

  private:
    Result<Window> build_on_loop(WindowBuilder builder);
    void deliver(const std::string& event, const Json& payload, std::optional<std::string> target);
    void quit(int code);
    std::shared_ptr<GtkWindowBackend> find(std::string_view label);

    ApplicationContext context_;
    CommandHandler handler_;
    ManagedState state_;
    // Null until start() has run.
    GObjectPtr<WebKitWebContext> web_context_;

    // Guards windows_, which get_window() may read from other threads. Never destroy a window
    // while holding it, as window_destroyed() locks it again.
    std::mutex windows_mutex_;
    std::map<std::string, std::shared_ptr<GtkWindowBackend>, std::less<>> windows_;

    std::mutex app_listeners_mutex_;
    // Several handlers may share an event name; they run in the order they were added.
    std::multimap<std::string, std::function<void(const Json&)>> app_listeners_;

    // Event-loop thread only.
    std::vector<PageListener> page_listeners_;
    std::uint64_t next_listener_ = 1;
    // Set for good by quit(), and for a while by cleanup_before_exit() so that closing the last
    // window does not quit.
    bool exiting_ = false;
    bool cleaned_ = false;
    int exit_code_ = 0;
};

}  // namespace shell::gtk
