#pragma once
// WHATWG URL parsing of absolute addresses (no base URL).
//
// `parse` follows the URL Standard's basic URL parser with no base: special
// and non-special schemes, hosts (domain to ASCII through IDNA/UTS #46,
// IPv4 and IPv6 hosts, opaque hosts), ports with their scheme default
// removed, path normalisation, percent-encode sets for path, query and
// fragment. The parsed form keeps every component as the standard's
// serialiser writes it.
//
// Non-ASCII domains (and "xn--" labels) go through libidn2, which adds the
// IDNA2008 rules to UTS #46: symbols and emoji (U+2603, U+1F4A9) and
// non-ASCII labels with a leading or trailing hyphen or "--" in the third
// and fourth place are refused, where UTS #46 alone would accept them.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace weburl {

struct Url {
    std::string scheme;    // lower case, without ':'
    std::string username;  // percent-encoded, may be empty
    std::string password;  // percent-encoded, may be empty
    std::optional<std::string> host;  // serialised host: ASCII domain, IPv4, "[v6]" or opaque
    std::optional<std::uint16_t> port;  // absent when none or the scheme's default
    std::string path;                   // serialised path ("/a/b", or the opaque path)
    std::optional<std::string> query;     // without '?'
    std::optional<std::string> fragment;  // without '#'

    // The href: the standard's URL serialiser.
    std::string serialize(bool exclude_fragment = false) const;
    // scheme "://" host [":" port], or "null" for an opaque origin.
    std::string origin() const;
    bool is_special() const;
    // Text of the host as the standard writes it, empty when there is none.
    std::string host_text() const { return host.value_or(std::string{}); }
};

// Parses `input` as an absolute URL. The error is a short text naming why it
// failed ("relative URL without a base", "invalid domain character", ...).
std::expected<Url, std::string> parse(std::string_view input);

// The application/x-www-form-urlencoded value of the first query parameter
// named `key`, decoded; none when the query has no such key.
std::optional<std::string> query_value(const Url& url, std::string_view key);

}  // namespace weburl
