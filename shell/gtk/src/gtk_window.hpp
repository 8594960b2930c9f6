#pragma once
// One window with its web view.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/window.hpp"

namespace shell::gtk {

class GtkApp;
class GtkWindowBackend;

class GtkNativeWebView final : public NativeWebView {
  public:
    explicit GtkNativeWebView(GtkWindowBackend& window) : window_(window) {}
    void set_builtin_error_page(bool enabled) override;
    void on_load_failed(std::function<void(const LoadFailure&)> handler) override;
    void load_html(std::string_view html) override;

  private:
    GtkWindowBackend& window_;
};

class GtkWindowBackend final : public WindowBackend,
                               public std::enable_shared_from_this<GtkWindowBackend> {
  public:
    GtkWindowBackend(GtkApp& app, std::string label) : app_(app), label_(std::move(label)) {}
    ~GtkWindowBackend() override;

    // Makes the widgets; event-loop thread, once.
    void create(const WindowBuilder& builder, const std::vector<std::string>& global_scripts);

    const std::string& label() const override { return label_; }
    Status show() override;
    Status focus() override;
    Status close() override;
    Status set_fullscreen(bool on) override;
    Status unmaximize() override;
    Status maximize() override;
    Status set_inner_size(Size logical) override;
    Status center() override;
    Status set_decorations(bool on) override;
    Status navigate(const weburl::Url& url) override;
    Status clear_browsing_data(std::function<void(Status)> done) override;
    Result<weburl::Url> current_url() override;
    Status on_window_event(std::function<void(const WindowEvent&)> handler) override;
    Status with_webview(std::function<void(NativeWebView&)> fn) override;
    Result<bool> is_maximized() override;
    Result<bool> is_fullscreen() override;
    Result<bool> is_visible() override;
    Result<bool> is_focused() override;
    Result<bool> is_decorated() override;
    Result<std::string> title() override;
    Result<Size> inner_size() override;

    // Event-loop thread only.
    GtkWidget* widget() const { return window_; }
    WebKitWebView* view() const { return view_; }
    bool gone() const { return gone_; }
    void toggle_maximize();
    void load_html(std::string_view html);

  private:
    friend class GtkNativeWebView;
    // Carries `op` to the event loop while the window lives.
    Status request(std::function<void(GtkWindowBackend&)> op);
    template <class T>
    Result<T> query(std::function<Result<T>(GtkWindowBackend&)> op);
    void emit_event(const WindowEvent& event);
    void unminimize();  // without asking for the focus
    // Moves the window with its frame to the middle of its monitor's work
    // area, for the size last asked for when the window has not reached it yet.
    void move_to_center();
    // After a configure event of `size`, while a centring may still move.
    void check_centring(std::pair<int, int> size);

    static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_load_failed_signal(WebKitWebView*, WebKitLoadEvent, gchar* uri,
                                          GError* error, gpointer self);
    static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);

    GtkApp& app_;
    std::string label_;
    std::atomic<bool> gone_{false};

    // Event-loop thread only.
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkNativeWebView native_{*this};
    std::vector<std::function<void(const WindowEvent&)>> event_handlers_;
    std::vector<std::function<void(const LoadFailure&)>> load_failed_handlers_;
    bool builtin_error_page_ = true;
    bool fullscreen_ = false;
    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    bool placed_ = false;
    // The size last asked for, until the window reports it.
    std::optional<std::pair<int, int>> asked_size_;
    // A centring asked for while the window was maximized or fullscreen,
    // done once it is neither.
    bool center_when_normal_ = false;
    // The last centring, until the window has its size in the frame it was
    // centred with.
    struct Centring {
        std::pair<int, int> size;
        std::pair<int, int> frame;
    };
    std::optional<Centring> centring_;
    Size default_size_{800, 600};
};

}  // namespace shell::gtk
