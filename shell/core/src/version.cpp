// Semantic version numbers "1.2.3[-pre][+build]".

#include <cctype>
#include <charconv>

#include "shell/context.hpp"

namespace shell {
namespace {

// Parses and prints version numbers. Version::parse peels the text from its end, first the build
// part, then the pre-release, and splits the rest into three numbers; the first part that breaks a
// rule makes the whole result empty. A number may not be empty, have a leading zero, carry other
// characters or overflow 64 bits. to_string joins the parts in the same order, so a parsed text
// prints back unchanged.
std::optional<std::uint64_t> number(std::string_view s) {
    if (s.empty() || (s.size() > 1 && s[0] == '0'))
        return std::nullopt;
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

// Dot-separated non-empty identifiers of [0-9A-Za-z-]; numeric ones of a
// pre-release may not have leading zeros.
bool identifiers(std::string_view s, bool pre_release) {
    if (s.empty())
        return false;
    for (std::size_t start = 0;;) {
        auto dot = s.find('.', start);
        std::string_view id = s.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (id.empty())
            return false;
        bool digits = true;
        for (unsigned char c : id) {
            if (!std::isalnum(c) && c != '-')
                return false;
            if (!std::isdigit(c))
                digits = false;
        }
        // "1.0.0-01" is refused, while "-0", "-01a" and the build "+001" pass.
        if (pre_release && digits && id.size() > 1 && id[0] == '0')
            return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

}  // namespace

std::optional<Version> Version::parse(std::string_view text) {
    Version v;
    // The build is cut off first because it may contain hyphens: "1.0.0+a-b" has no pre-release.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        v.build = std::string(text.substr(plus + 1));
        if (!identifiers(v.build, false))
            return std::nullopt;
        text = text.substr(0, plus);
    }
    // The first hyphen splits, so "1.0.0-a-b" has the pre-release "a-b".
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        v.pre = std::string(text.substr(dash + 1));
        if (!identifiers(v.pre, true))
            return std::nullopt;
        text = text.substr(0, dash);
    }
    auto d1 = text.find('.');
    if (d1 == std::string_view::npos)
        return std::nullopt;
    auto d2 = text.find('.', d1 + 1);
    if (d2 == std::string_view::npos)
        return std::nullopt;
    auto major = number(text.substr(0, d1));
    auto minor = number(text.substr(d1 + 1, d2 - d1 - 1));
    auto patch = number(text.substr(d2 + 1));
    if (!major || !minor || !patch)
        return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

std::string Version::to_string() const {
    std::string out =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre.empty())
        out += "-" + pre;
    if (!build.empty())
        out += "+" + build;
    return out;
}

}  // namespace shell
