// The basic URL parser of the URL Standard, run with no base URL and no
// state override. Validation errors that are not failures are ignored.

#include <vector>

#include "internal.hpp"
#include "utf8/utf8.hpp"
#include "weburl/url.hpp"

namespace weburl {

namespace {

using namespace detail;

// Each round of the loop in parse() runs the case of the current state on one byte. A case that
// wants its successor to see the same byte steps the pointer back, which cancels the loop's
// increment.
enum class State {
    SchemeStart,
    Scheme,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    PathOrAuthority,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

// Bytes are widened from unsigned char to 0..255, so -1 cannot be mistaken for input, not even for
// a NUL byte.
constexpr int kEof = -1;

bool is_c0_or_space(unsigned char c) {
    return c <= 0x20;
}

// Trims leading and trailing C0 controls and spaces, removes every ASCII
// tab and newline, and replaces ill-formed UTF-8 with U+FFFD.
std::string preprocess(std::string_view input) {
    std::size_t begin = 0;
    std::size_t end = input.size();
    while (begin < end && is_c0_or_space(static_cast<unsigned char>(input[begin]))) {
        ++begin;
    }
    while (end > begin && is_c0_or_space(static_cast<unsigned char>(input[end - 1]))) {
        --end;
    }
    std::string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        const char c = input[i];
        if (c != '\t' && c != '\n' && c != '\r') {
            out.push_back(c);
        }
    }
    // Repair comes last, so a UTF-8 sequence that was split by a tab or newline is joined before
    // it is judged.
    return utf8::replace_invalid(out);
}

// Accepts "C:" and "C|"; the Path state rewrites the second form to the first.
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
           (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return is_windows_drive_letter(s) && s[1] == ':';
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Path text reaches these two tests with its '%' untouched, so an encoded dot in either case,
// "%2e" or "%2E", counts as a dot.
bool is_single_dot(std::string_view s) {
    return s == "." || iequals(s, "%2e");
}

bool is_double_dot(std::string_view s) {
    return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// The result together with the path still in pieces. ".." has to remove whole segments, so
// url.path is joined from `segments` only at the end, unless `opaque_path` says that it was
// written directly.
struct Parsing {
    Url url;
    std::vector<std::string> segments;
    bool opaque_path = false;

    void shorten_path() {
        if (url.scheme == "file" && segments.size() == 1 &&
            is_normalized_windows_drive_letter(segments[0])) {
            return;
        }
        if (!segments.empty()) {
            segments.pop_back();
        }
    }
};

}  // namespace

std::expected<Url, std::string> parse(std::string_view raw_input) {
    const std::string input = preprocess(raw_input);
    const std::size_t size = input.size();

    Parsing p;
    Url& url = p.url;
    State state = State::SchemeStart;
    // Text gathered for the current component. A state normally clears it before the next one
    // begins; a drive letter passed from FileHost to Path is the exception.
    std::string buffer;
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;
    bool special = false;
    unsigned port_value = 0;
    bool port_seen = false;

    auto char_at = [&](std::size_t i) -> int {
        return i < size ? static_cast<unsigned char>(input[i]) : kEof;
    };

    // The pointer may step back one place before the start ("decrease by
    // one"), so it is signed; it never goes further than one past the end.
    for (std::ptrdiff_t pointer = 0;; ++pointer) {
        const int c = pointer >= 0 ? char_at(static_cast<std::size_t>(pointer)) : kEof;
        auto remaining = [&](std::size_t k) {
            return char_at(static_cast<std::size_t>(pointer) + k);
        };

        switch (state) {
            case State::SchemeStart:
                if (c != kEof && is_ascii_alpha(static_cast<unsigned char>(c))) {
                    buffer.push_back(ascii_lower(static_cast<char>(c)));
                    state = State::Scheme;
                } else {
                    // Without a base URL there is nothing to resolve a relative reference against,
                    // so input that does not start with a scheme fails.
                    return std::unexpected("relative URL without a base");
                }
                break;

            case State::Scheme:
                if (c != kEof && (is_ascii_alnum(static_cast<unsigned char>(c)) || c == '+' ||
                                  c == '-' || c == '.')) {
                    buffer.push_back(ascii_lower(static_cast<char>(c)));
                } else if (c == ':') {
                    url.scheme = std::move(buffer);
                    // A moved-from string has an unspecified value, so it is cleared before it is
                    // used again.
                    buffer.clear();
                    special = is_special_scheme(url.scheme);
                    // "file" is also special, so it has to be picked out before the general test.
                    if (url.scheme == "file") {
                        state = State::File;
                    } else if (special) {
                        state = State::SpecialAuthoritySlashes;
                    } else if (remaining(1) == '/') {
                        state = State::PathOrAuthority;
                        ++pointer;
                    } else {
                        // No slash follows the colon, as in "mailto:x", so the rest is one opaque
                        // string without segments or dot handling.
                        p.opaque_path = true;
                        state = State::OpaquePath;
                    }
                } else {
                    return std::unexpected("relative URL without a base");
                }
                break;

            case State::SpecialAuthoritySlashes:
                if (c == '/' && remaining(1) == '/') {
                    state = State::SpecialAuthorityIgnoreSlashes;
                    ++pointer;
                } else {
                    state = State::SpecialAuthorityIgnoreSlashes;
                    --pointer;
                }
                break;

            case State::SpecialAuthorityIgnoreSlashes:
                // Skips a run of slashes and backslashes of any length before the authority.
                if (c != '/' && c != '\\') {
                    state = State::Authority;
                    --pointer;
                }
                break;

            case State::PathOrAuthority:
                if (c == '/') {
                    state = State::Authority;
                } else {
                    state = State::Path;
                    --pointer;
                }
                break;

            case State::Authority:
                if (c == '@') {
                    if (at_sign_seen) {
                        // An earlier '@' turned out to be part of the user info, so it is put back
                        // in encoded form. For "a@b@h" the first '@' stores "a", the second adds
                        // "%40b", and the username is "a%40b".
                        buffer.insert(0, "%40");
                    }
                    at_sign_seen = true;
                    for (char b : buffer) {
                        // Only the first colon separates username and password, and the flag
                        // carries over to later '@' signs. Further colons are encoded as "%3A"
                        // into the password.
                        if (b == ':' && !password_token_seen) {
                            password_token_seen = true;
                            continue;
                        }
                        append_encoded(password_token_seen ? url.password : url.username,
                                       static_cast<unsigned char>(b), EncodeSet::Userinfo);
                    }
                    buffer.clear();
                } else if (c == kEof || c == '/' || c == '?' || c == '#' ||
                           (special && c == '\\')) {
                    // User info with nothing after its last '@' has no host to belong to.
                    if (at_sign_seen && buffer.empty()) {
                        return std::unexpected("missing host");
                    }
                    pointer -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
                    buffer.clear();
                    state = State::Host;
                } else {
                    buffer.push_back(static_cast<char>(c));
                }
                break;

            case State::Host:
                // Colons inside brackets belong to an IPv6 address and do not start a port.
                if (c == ':' && !inside_brackets) {
                    if (buffer.empty()) {
                        return std::unexpected("missing host");
                    }
                    auto host = parse_host(buffer, !special);
                    if (!host) {
                        return std::unexpected(host.error());
                    }
                    url.host = std::move(*host);
                    buffer.clear();
                    state = State::Port;
                } else if (c == kEof || c == '/' || c == '?' || c == '#' ||
                           (special && c == '\\')) {
                    // The delimiter is left for PathStart, which decides between path, query and
                    // fragment.
                    --pointer;
                    if (special && buffer.empty()) {
                        return std::unexpected("missing host");
                    }
                    auto host = parse_host(buffer, !special);
                    if (!host) {
                        return std::unexpected(host.error());
                    }
                    url.host = std::move(*host);
                    buffer.clear();
                    state = State::PathStart;
                } else {
                    if (c == '[') {
                        inside_brackets = true;
                    } else if (c == ']') {
                        inside_brackets = false;
                    }
                    buffer.push_back(static_cast<char>(c));
                }
                break;

            case State::Port:
                if (c != kEof && is_ascii_digit(static_cast<unsigned char>(c))) {
                    port_value = port_value * 10 + static_cast<unsigned>(c - '0');
                    port_seen = true;
                    // Checked after every digit, so the value is at most 65535 before the next
                    // multiplication and cannot wrap, however many digits follow. Leading zeros do
                    // no harm.
                    if (port_value > 65535) {
                        return std::unexpected("port out of range");
                    }
                } else if (c == kEof || c == '/' || c == '?' || c == '#' ||
                           (special && c == '\\')) {
                    if (port_seen && static_cast<int>(port_value) != default_port(url.scheme)) {
                        url.port = static_cast<std::uint16_t>(port_value);
                    }
                    state = State::PathStart;
                    --pointer;
                } else {
                    return std::unexpected("invalid port");
                }
                break;

            case State::File:
                url.scheme = "file";
                // A file URL gets an empty host at once, which stays in place when the input goes
                // straight to a path, as in "file:/x".
                url.host = std::string();
                if (c == '/' || c == '\\') {
                    state = State::FileSlash;
                } else {
                    state = State::Path;
                    // The byte already belongs to the first segment: "file:x" gets the path "/x".
                    --pointer;
                }
                break;

            case State::FileSlash:
                if (c == '/' || c == '\\') {
                    state = State::FileHost;
                } else {
                    state = State::Path;
                    --pointer;
                }
                break;

            case State::FileHost:
                if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
                    --pointer;
                    if (is_windows_drive_letter(buffer)) {
                        // "file://C:/x": the drive letter starts the path and
                        // the buffer carries on into the path state.
                        state = State::Path;
                    } else if (buffer.empty()) {
                        url.host = std::string();
                        state = State::PathStart;
                    } else {
                        // "file" is special, so its host goes through the domain and IPv4 rules,
                        // not the opaque ones.
                        auto host = parse_host(buffer, false);
                        if (!host) {
                            return std::unexpected(host.error());
                        }
                        url.host = *host == "localhost" ? std::string() : std::move(*host);
                        buffer.clear();
                        state = State::PathStart;
                    }
                } else {
                    buffer.push_back(static_cast<char>(c));
                }
                break;

            case State::PathStart:
                if (special) {
                    state = State::Path;
                    if (c != '/' && c != '\\') {
                        --pointer;
                    }
                } else if (c == '?') {
                    url.query = std::string();
                    state = State::Query;
                } else if (c == '#') {
                    url.fragment = std::string();
                    state = State::Fragment;
                } else if (c != kEof) {
                    state = State::Path;
                    if (c != '/') {
                        --pointer;
                    }
                }
                break;

            case State::Path:
                if (c == kEof || c == '/' || (special && c == '\\') || c == '?' || c == '#') {
                    const bool slash = c == '/' || (special && c == '\\');
                    if (is_double_dot(buffer)) {
                        p.shorten_path();
                        // A ".." that ends the path leaves a trailing slash through an empty
                        // segment: "/a/b/.." drops "b" and becomes "/a/". When a slash follows,
                        // the next segment provides it.
                        if (!slash) {
                            p.segments.emplace_back();
                        }
                    } else if (is_single_dot(buffer) && !slash) {
                        // A final "." also leaves a trailing slash, so "/a/." becomes "/a/". A "."
                        // followed by a slash matches neither this branch nor the next and simply
                        // disappears.
                        p.segments.emplace_back();
                    } else if (!is_single_dot(buffer)) {
                        if (url.scheme == "file" && p.segments.empty() &&
                            is_windows_drive_letter(buffer)) {
                            buffer[1] = ':';
                        }
                        p.segments.push_back(std::move(buffer));
                    }
                    buffer.clear();
                    if (c == '?') {
                        url.query = std::string();
                        state = State::Query;
                    } else if (c == '#') {
                        url.fragment = std::string();
                        state = State::Fragment;
                    }
                } else {
                    // Encoding happens while the segment is gathered, so the buffer can be stored
                    // without further work. '.', '%', ':' and '|' are not in the Path set and
                    // reach the dot and drive letter tests unchanged.
                    append_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::Path);
                }
                break;

            case State::OpaquePath:
                if (c == '?') {
                    url.query = std::string();
                    state = State::Query;
                } else if (c == '#') {
                    url.fragment = std::string();
                    state = State::Fragment;
                } else if (c == ' ') {
                    const int next = remaining(1);
                    // Only a space directly before '?' or '#' is encoded. Spaces at the very end
                    // of the input were already trimmed by preprocess.
                    url.path += (next == '?' || next == '#') ? "%20" : " ";
                } else if (c != kEof) {
                    append_encoded(url.path, static_cast<unsigned char>(c), EncodeSet::C0Control);
                }
                break;

            case State::Query:
                if (c == '#' || c == kEof) {
                    // The query is gathered raw and encoded in one go at its end. Each transition
                    // into this state assigns url.query first, so there is a string to append to;
                    // url.fragment is prepared in the same way.
                    append_encoded(*url.query, buffer,
                                   special ? EncodeSet::SpecialQuery : EncodeSet::Query);
                    buffer.clear();
                    if (c == '#') {
                        url.fragment = std::string();
                        state = State::Fragment;
                    }
                } else {
                    buffer.push_back(static_cast<char>(c));
                }
                break;

            case State::Fragment:
                if (c != kEof) {
                    append_encoded(*url.fragment, static_cast<unsigned char>(c),
                                   EncodeSet::Fragment);
                }
                break;
        }

        // Tested after the state has run, so each state gets to see the end of input. One that
        // stepped back there leaves the pointer below `size`, and the next state is run on the end
        // of input too.
        if (pointer >= static_cast<std::ptrdiff_t>(size)) {
            break;
        }
    }

    // Every segment gets a slash in front: "a" and "" give "/a/", while no segments give an empty
    // path. An opaque path is already complete in url.path and must not be cleared.
    if (!p.opaque_path) {
        url.path.clear();
        for (const std::string& segment : p.segments) {
            url.path.push_back('/');
            url.path += segment;
        }
    }
    return url;
}

}  // namespace weburl
