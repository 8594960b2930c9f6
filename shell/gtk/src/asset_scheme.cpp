// The shell's asset scheme.

#include "asset_scheme.hpp"

#include <string>

namespace shell::gtk {
namespace {

// Answers WebKit's requests for the asset scheme from the embedded assets. register_asset_scheme
// hands serve to the web context with a bare pointer to the assets; serve checks the address,
// decodes the path and looks it up, and finish sends the contents or an empty 404 body with its
// type.
void finish(WebKitURISchemeRequest* request, int status, const char* reason, GBytes* body,
            std::string_view mime) {
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(body);
    g_autoptr(WebKitURISchemeResponse) response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_status(response, status, reason);
    std::string type(mime);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    // Pages see the type in the response headers too.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
    const auto& assets = *static_cast<const Assets*>(data);
    // Only "shell://localhost/..." is served.
    g_autoptr(GUri) uri =
        g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
    bool local =
        uri && g_strcmp0(g_uri_get_host(uri), "localhost") == 0 && g_uri_get_port(uri) == -1;
    std::string path;
    if (uri) {
        // Decoded once; an escaped "/" or NUL names no asset.
        g_autofree gchar* decoded = g_uri_unescape_string(g_uri_get_path(uri), "/");
        // Unescaping gives null for a malformed escape or a forbidden one such as "%2F", and the
        // request then ends in the 404 below.
        if (decoded)
            path = decoded;
        else
            local = false;
    }
    // Only the root falls back to the index page; "/docs/" is looked up as it stands.
    if (path.empty() || path == "/")
        path = "/index.html";
    std::optional<std::string> contents;
    if (local)
        contents = assets.get(path);
    if (!contents) {
        g_autoptr(GBytes) empty = g_bytes_new_static("", 0);
        finish(request, 404, "Not Found", empty, "text/plain");
        return;
    }
    // g_bytes_new copies the contents, so the body stays valid after this function returns.
    g_autoptr(GBytes) body = g_bytes_new(contents->data(), contents->size());
    finish(request, 200, "OK", body, mime_type_for(path));
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const Assets& assets) {
    std::string scheme(kAssetScheme);
    // The cast only fits the untyped user data; serve reads it as const again. With no destroy
    // function, the context never frees the assets.
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve,
                                           const_cast<Assets*>(&assets), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace shell::gtk
