// Page calls arriving from the web-process extension: the engine's message
// becomes a raw call for the core's admission, and the answer goes back as
// the message's reply.

#include <memory>
#include <utility>

#include "event_loop.hpp"
#include "gobject_ptr.hpp"
#include "gtk_app.hpp"
#include "gtk_window.hpp"
#include "ipc_protocol.hpp"
#include "shell/page_call.hpp"

namespace shell::gtk {
namespace {

using MessageRef = std::shared_ptr<WebKitUserMessage>;

// Shared, as a reply sink is copied.
MessageRef hold(WebKitUserMessage* message) {
    return ref_object(message);
}

// The reply travels back to the page on the event-loop thread, whichever
// thread answers the call.
Reply::Sink reply_sink(WebKitUserMessage* message) {
    return [held = hold(message)](bool ok, std::string body) mutable {
        if (!held)
            return;
        post([m = std::exchange(held, nullptr), ok, body = std::move(body)] {
            webkit_user_message_send_reply(
                m.get(), webkit_user_message_new(
                             ipc::kReply, g_variant_new(ipc::kReplyFormat, ok, body.c_str())));
        });
    };
}

}  // namespace

void GtkApp::handle_page_call(const std::shared_ptr<GtkWindowBackend>& window,
                              WebKitUserMessage* message) {
    GVariant* params = webkit_user_message_get_parameters(message);
    if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE(ipc::kInvokeFormat))) {
        Reply(std::string{}, reply_sink(message)).reject("malformed page call");
        return;
    }
    const char* command = nullptr;
    gboolean is_bytes = FALSE;
    g_autoptr(GVariant) body = nullptr;
    const char* url = nullptr;
    const char* origin = nullptr;
    guint64 frame_id = 0;
    const char* document = nullptr;
    g_variant_get(params, "(&sb@ay&s&st&s)", &command, &is_bytes, &body, &url, &origin, &frame_id,
                  &document);
    gsize n = 0;
    const auto* data =
        static_cast<const char*>(g_variant_get_fixed_array(body, &n, sizeof(std::uint8_t)));
    if (!data)
        n = 0;

    // The JSON text is read where the message holds it: `body` lives until
    // the call has been admitted, which happens before run_page_call returns.
    RawCall call{command, url, origin, JsonView{std::string_view(data ? data : "", n)}};
    if (is_bytes) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
        call.body = std::vector<std::uint8_t>(bytes, bytes + n);
    }
    Reply reply(call.command, reply_sink(message));
    run_page_call(AppHandle(shared_from_this()), *this, window,
                  PageCaller{window->label(), document, frame_id}, std::move(call),
                  std::move(reply), handler_);
}

Status GtkApp::toggle_maximize(std::string_view label) {
    auto w = find(label);
    if (!w || w->gone())
        return fail("the window is gone");
    w->toggle_maximize();
    return {};
}

}  // namespace shell::gtk
