// Admission of page calls: the origin check, the access check and the
// arguments' JSON, then the call handed to the shell's own commands or the
// program's handler.

#include "shell/page_call.hpp"

#include <utility>

#include "shell/assets.hpp"

namespace shell {

std::string address_origin(const weburl::Url& url) {
    if (url.scheme == kAssetScheme)
        return url.host_text() == "localhost" && !url.port ? std::string(kAssetOrigin) : "null";
    return url.origin();
}

Result<AdmittedCall> admit_call(const AccessTable& table, std::string_view window_label,
                                std::string_view webview_label, const RawCall& call) {
    auto refused = [&] { return fail("Command " + call.command + " not allowed by ACL"); };
    auto url = weburl::parse(call.frame_url);
    if (!url)
        return refused();
    // The engine's origin of a sandboxed frame or an opaque document is
    // "null" whatever its address, and such a document never matches.
    std::string expected = address_origin(*url);
    if (expected == "null" || expected != call.origin)
        return refused();
    CallOrigin origin{url->scheme == kAssetScheme, *url};
    auto granted = check_call(table, call.command, window_label, webview_label, origin);
    if (!granted)
        return fail(granted.error());

    AdmittedCall admitted;
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&call.body)) {
        admitted.body = *bytes;
    } else {
        const auto* view = std::get_if<JsonView>(&call.body);
        auto value =
            parse_json(view ? view->text : std::string_view(std::get<std::string>(call.body)));
        if (!value)
            return fail("the arguments of command " + call.command + " are not JSON");
        admitted.body = std::move(*value);
    }
    for (const CommandGrant* g : *granted)
        admitted.grants.push_back(*g);
    return admitted;
}

void run_page_call(AppHandle app, BuiltinHost& host, const std::shared_ptr<WindowBackend>& window,
                   const PageCaller& caller, RawCall call, Reply reply,
                   const CommandHandler& handler) {
    const std::string& label = window->label();
    auto admitted = admit_call(app.context().access, label, label, call);
    if (!admitted) {
        reply.reject(admitted.error());
        return;
    }
    // The arguments are read: their text (a megabyte for an installer chunk)
    // is let go before the command runs.
    call.body = std::string();
    Invocation inv{std::move(app),
                   Window(window),
                   label,
                   call.command,
                   std::move(admitted->body),
                   std::move(call.origin),
                   std::move(admitted->grants),
                   std::move(reply)};
    if (inv.command.starts_with("plugin:")) {
        answer_builtin(host, *window, caller, inv);
        return;
    }
    if (!handler || !handler(inv)) {
        if (!inv.reply.answered())
            inv.reply.reject("Command " + inv.command + " not found");
    }
}

}  // namespace shell
