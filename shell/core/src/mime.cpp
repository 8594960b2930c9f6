// MIME types of served assets, by file extension.

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "shell/assets.hpp"

namespace shell {

// Maps an asset path to a MIME type: it drops a query or fragment, isolates the last segment,
// lower-cases what follows its last dot and looks that up in a fixed table. A missing or unlisted
// extension gives application/octet-stream. The returned views point at string literals, so they
// stay valid after the call.
std::string_view mime_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 28> kTypes{{
        {"html", "text/html"},
        {"htm", "text/html"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"css", "text/css"},
        {"json", "application/json"},
        {"map", "application/json"},
        {"txt", "text/plain"},
        {"xml", "application/xml"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"avif", "image/avif"},
        {"ico", "image/vnd.microsoft.icon"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"wasm", "application/wasm"},
        {"pdf", "application/pdf"},
        {"mp3", "audio/mpeg"},
        {"wav", "audio/wav"},
        {"ogg", "audio/ogg"},
        {"mp4", "video/mp4"},
        {"webm", "video/webm"},
    }};
    // Only the last path segment has the extension; a query or fragment does not.
    path = path.substr(0, path.find_first_of("?#"));
    auto slash = path.rfind('/');
    // Without this cut a dot in a directory would count: "/v1.2/readme" leaves "readme", which has
    // no dot and gets the fallback type.
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return "application/octet-stream";
    // "app.min.JS" ends up as "js". A name ending in a dot gives an empty extension, which matches
    // no entry.
    std::string ext(name.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [e, type] : kTypes)
        if (e == ext)
            return type;
    return "application/octet-stream";
}

}  // namespace shell
