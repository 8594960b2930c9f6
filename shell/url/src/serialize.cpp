// The URL serialiser and the origin of a URL.

#include "internal.hpp"
#include "weburl/url.hpp"

namespace weburl {

bool Url::is_special() const {
    return detail::is_special_scheme(scheme);
}

std::string Url::serialize(bool exclude_fragment) const {
    std::string out = scheme;
    out.push_back(':');
    if (host) {
        out += "//";
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty()) {
                out.push_back(':');
                out += password;
            }
            out.push_back('@');
        }
        out += *host;
        if (port) {
            out.push_back(':');
            out += std::to_string(*port);
        }
    } else if (path.starts_with("//")) {
        // A path whose first segment is empty would otherwise read back as
        // a host.
        out += "/.";
    }
    out += path;
    if (query) {
        out.push_back('?');
        out += *query;
    }
    if (!exclude_fragment && fragment) {
        out.push_back('#');
        out += *fragment;
    }
    return out;
}

std::string Url::origin() const {
    if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
        scheme == "ftp") {
        std::string out = scheme + "://" + host_text();
        if (port) {
            out.push_back(':');
            out += std::to_string(*port);
        }
        return out;
    }
    if (scheme == "blob") {
        // The origin of a blob: URL is that of the http(s) URL in its path.
        auto inner = parse(path);
        if (inner && (inner->scheme == "http" || inner->scheme == "https")) {
            return inner->origin();
        }
    }
    return "null";
}

}  // namespace weburl
