// URL patterns given as constructor strings ("https://*.example.com"), as far
// as the shell's capabilities use them: literal components with '*'
// wildcards.

#include <algorithm>
#include <cctype>
#include <string>

#include "shell/acl.hpp"
#include "wildcard.hpp"

namespace shell {
namespace {

// Compiles a constructor string into one wildcard pattern per URL component and tests parsed URLs
// against them. compile cuts the text at its delimiters, passes the hostname through
// normalise_hostname and gives most omitted parts the pattern "*"; matches then needs each
// component to agree. CallContext::remote wraps a compiled pattern and hands on compile's error.
// The placeholder stands for '*' while the URL parser reads a host; it is all lower-case letters,
// so the parser's lower-casing leaves it findable.
constexpr std::string_view kPlaceholder = "shellwildcardq";

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// compile uses this to write a scheme's own port as the empty pattern, the form in which matches
// sees a URL without a port.
std::optional<std::string_view> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws")
        return "80";
    if (scheme == "https" || scheme == "wss")
        return "443";
    if (scheme == "ftp")
        return "21";
    return std::nullopt;
}

// The comparison is with the literal text, so a protocol holding a wildcard, such as "http*", is
// not special and its host is kept as written.
bool is_special(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
           scheme == "ftp" || scheme == "file";
}

std::size_t count_of(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (auto pos = text.find(what); pos != std::string_view::npos;
         pos = text.find(what, pos + what.size()))
        ++n;
    return n;
}

// The hostname pattern in the URL parser's form (lower case, punycode), the
// wildcards kept where they were.
Result<std::string> normalise_hostname(std::string_view scheme, std::string_view host) {
    if (!is_special(scheme))
        return std::string(host);
    std::string probe;
    std::size_t stars = 0;
    for (char c : host) {
        if (c == '*') {
            probe += kPlaceholder;
            ++stars;
        } else {
            probe += c;
        }
    }
    // "*.Example.com" is parsed as "shellwildcardq.Example.com", comes back in lower case and ends
    // as "*.example.com".
    auto parsed = weburl::parse(std::string(scheme) + "://" + probe + "/");
    if (!parsed)
        return fail(parsed.error());
    std::string out = parsed->host_text();
    if (out.empty())
        return fail("empty host");
    // Each placeholder found must stem from one star, or the loop below would restore the wrong
    // number. A host that itself contains the placeholder text, such as "shellwildcardq.com",
    // counts 1 against 0 stars and is refused.
    if (count_of(out, kPlaceholder) != stars)
        return fail("wildcard inside an encoded label");
    std::string result;
    for (std::size_t pos = 0;;) {
        auto next = out.find(kPlaceholder, pos);
        result.append(out, pos, next == std::string::npos ? std::string::npos : next - pos);
        if (next == std::string::npos)
            break;
        result += '*';
        pos = next + kPlaceholder.size();
    }
    return result;
}

}  // namespace

// The whole value has to match: "*.example.com" accepts "a.example.com" but not "example.com",
// since the dot stands for itself.
bool UrlPattern::Component::matches(std::string_view value) const {
    return detail::wildcard_match(pattern, value);
}

Result<UrlPattern> UrlPattern::compile(std::string_view constructor) {
    auto error = [&](std::string_view why) {
        return fail("invalid URL pattern `" + std::string(constructor) + "`: " + std::string(why));
    };
    UrlPattern p;
    p.text_ = std::string(constructor);

    auto colon = constructor.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return error("missing protocol");
    std::string protocol = lower_ascii(constructor.substr(0, colon));
    if (!std::all_of(protocol.begin(), protocol.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '+' || c == '-' || c == '.' || c == '*';
        }))
        return error("invalid protocol");
    std::string_view rest = constructor.substr(colon + 1);
    if (!rest.starts_with("//"))
        return error("missing authority");
    rest.remove_prefix(2);

    // Authority, then path, search and hash.
    auto auth_end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, auth_end);
    rest = auth_end == std::string_view::npos ? std::string_view{} : rest.substr(auth_end);
    std::optional<std::string_view> path, search, hash;
    // The fragment is cut off before the query, because a '?' after '#' belongs to the fragment:
    // "/a#b?c" gives the path "/a" and the hash "b?c".
    if (auto h = rest.find('#'); h != std::string_view::npos) {
        hash = rest.substr(h + 1);
        rest = rest.substr(0, h);
    }
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        search = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    if (!rest.empty())
        path = rest;

    std::optional<std::string_view> username, password, port;
    // The last '@' ends the user information, so an earlier one stays part of it and not of the
    // host.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        std::string_view userinfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        if (auto c = userinfo.find(':'); c != std::string_view::npos) {
            username = userinfo.substr(0, c);
            password = userinfo.substr(c + 1);
        } else {
            username = userinfo;
        }
    }
    std::string_view host = authority;
    // The colons inside brackets are no port separators: "[::1]:8080" gives the host "[::1]" and
    // the port "8080".
    if (host.starts_with('[')) {
        auto close = host.find(']');
        if (close == std::string_view::npos)
            return error("unterminated IPv6 host");
        if (close + 1 < host.size()) {
            if (host[close + 1] != ':')
                return error("invalid host");
            port = host.substr(close + 2);
        }
        host = host.substr(0, close + 1);
    } else if (auto c = host.rfind(':'); c != std::string_view::npos) {
        port = host.substr(c + 1);
        host = host.substr(0, c);
    }
    if (host.empty())
        return error("missing hostname");

    auto hostname = normalise_hostname(protocol, host);
    if (!hostname)
        return error(hostname.error());

    // An omitted port matches any port, not just the scheme's default.
    std::string port_pattern = "*";
    // A port is "*" or one to five digits up to 65535; "host:" with nothing after the colon is
    // refused. The length is tested before std::stoul runs, so the conversion cannot overflow.
    if (port) {
        if (*port == "*") {
        } else if (port->empty() ||
                   !std::all_of(port->begin(), port->end(),
                                [](unsigned char c) { return std::isdigit(c); }) ||
                   port->size() > 5 || std::stoul(std::string(*port)) > 65535) {
            return error("invalid port");
        } else {
            std::string digits(*port);
            // "0080" becomes "80". For "000" no other digit is found, and the std::min keeps the
            // last zero, giving "0".
            digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
            auto def = default_port(protocol);
            // For https, "443" becomes the empty pattern, which matches only a URL whose port is
            // absent; "8443" stays as it is.
            port_pattern = def && digits == *def ? std::string() : digits;
        }
    }

    p.protocol_.pattern = protocol;
    // A username that is given but empty stays empty and matches only an empty one; just an
    // omitted one becomes "*". The password follows the same rule.
    p.username_.pattern = username ? std::string(*username) : "*";
    p.password_.pattern = password ? std::string(*password) : "*";
    p.hostname_.pattern = *hostname;
    p.port_.pattern = port_pattern;
    p.pathname_.pattern = !path || path->empty() || *path == "/" ? "*" : std::string(*path);
    p.search_.pattern = !search || search->empty() ? "*" : std::string(*search);
    p.hash_.pattern = !hash || hash->empty() ? "*" : std::string(*hash);
    return p;
}

// An absent port, query or fragment is compared as empty text, which "*" accepts too.
bool UrlPattern::matches(const weburl::Url& url) const {
    return protocol_.matches(url.scheme) && username_.matches(url.username) &&
           password_.matches(url.password) && hostname_.matches(url.host_text()) &&
           port_.matches(url.port ? std::to_string(*url.port) : std::string()) &&
           pathname_.matches(url.path) && search_.matches(url.query.value_or(std::string())) &&
           hash_.matches(url.fragment.value_or(std::string()));
}

Result<CallContext> CallContext::remote(std::string_view pattern_text) {
    auto pattern = UrlPattern::compile(pattern_text);
    if (!pattern)
        return fail(pattern.error());
    CallContext c;
    c.kind = Kind::Remote;
    c.pattern = std::move(*pattern);
    c.text = std::string(pattern_text);
    return c;
}

}  // namespace shell
