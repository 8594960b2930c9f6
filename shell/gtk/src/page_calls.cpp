// Page calls arriving from the web-process extension: the origin check, the
// access check, then the shell's own commands or the program's handler.

#include <cstring>
#include <utility>

#include "event_loop.hpp"
#include "gtk_app.hpp"
#include "gtk_window.hpp"
#include "ipc_protocol.hpp"

namespace shell::gtk {
namespace {

// The reply travels back to the page on the event-loop thread, whichever
// thread answers the call.
Reply::Sink reply_sink(WebKitUserMessage* message) {
    auto* held = WEBKIT_USER_MESSAGE(g_object_ref(message));
    return [held](bool ok, std::string body) mutable {
        WebKitUserMessage* m = std::exchange(held, nullptr);
        if (!m)
            return;
        post([m, ok, body = std::move(body)] {
            webkit_user_message_send_reply(
                m, webkit_user_message_new(ipc::kReply,
                                           g_variant_new(ipc::kReplyFormat, ok, body.c_str())));
            g_object_unref(m);
        });
    };
}

// The origin that the calling document's address gives, to be compared with
// the one the engine reports: a document whose address does not carry its
// origin (about:blank, srcdoc, a sandboxed frame) has no match.
std::string address_origin(const weburl::Url& url) {
    if (url.scheme == kAssetScheme)
        return url.host_text() == "localhost" && !url.port ? std::string(kAssetOrigin) : "null";
    return url.origin();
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
    const char* json = nullptr;
    GVariant* bytes = nullptr;
    const char* url = nullptr;
    const char* origin = nullptr;
    guint64 frame_id = 0;
    const char* document = nullptr;
    g_variant_get(params, "(&sb&s@ay&s&st&s)", &command, &is_bytes, &json, &bytes, &url, &origin,
                  &frame_id, &document);
    std::string name = command;
    Reply reply(name, reply_sink(message));
    auto refuse = [&] { reply.reject("Command " + name + " not allowed by ACL"); };

    std::vector<std::uint8_t> raw;
    if (is_bytes) {
        gsize n = 0;
        auto* data = static_cast<const std::uint8_t*>(
            g_variant_get_fixed_array(bytes, &n, sizeof(std::uint8_t)));
        raw.assign(data, data + n);
    }
    g_variant_unref(bytes);

    const std::string& label = window->label();
    auto parsed = weburl::parse(url);
    if (!parsed) {
        refuse();
        return;
    }
    std::string expected = address_origin(*parsed);
    if (expected == "null" || expected != origin) {
        refuse();
        return;
    }
    CallOrigin call_origin{parsed->scheme == kAssetScheme, *parsed};
    auto granted = check_call(context_.access, name, label, label, call_origin);
    if (!granted) {
        reply.reject(granted.error());
        return;
    }

    std::variant<Json, std::vector<std::uint8_t>> body;
    if (is_bytes) {
        body = std::move(raw);
    } else {
        auto value = parse_json(json);
        if (!value) {
            reply.reject("the arguments of command " + name + " are not JSON");
            return;
        }
        body = std::move(*value);
    }
    std::vector<CommandGrant> grants;
    for (const CommandGrant* g : *granted)
        grants.push_back(*g);

    Invocation inv{AppHandle(shared_from_this()),
                   Window(window),
                   label,
                   name,
                   std::move(body),
                   origin,
                   std::move(grants),
                   std::move(reply)};
    if (name.starts_with("plugin:")) {
        handle_builtin(*this, *window, PageCaller{label, document, frame_id}, inv);
        return;
    }
    if (!handler_ || !handler_(inv)) {
        if (!inv.reply.answered())
            inv.reply.reject("Command " + name + " not found");
    }
}

}  // namespace shell::gtk
