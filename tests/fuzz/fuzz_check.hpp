#pragma once
// A property of a fuzz target that does not hold: what failed and the texts
// involved go to standard error (bytes outside printable ASCII as \xNN), then
// abort(), which the fuzzer reports with the input that caused it.

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

namespace fuzz_check {

inline std::string printable(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

[[noreturn]] inline void fail(std::string_view what,
                              std::initializer_list<std::string_view> texts = {}) {
    std::fprintf(stderr, "fuzz property failed: %.*s\n", static_cast<int>(what.size()),
                 what.data());
    for (std::string_view t : texts)
        std::fprintf(stderr, "  \"%s\"\n", printable(t).c_str());
    std::abort();
}

inline void require(bool ok, std::string_view what,
                    std::initializer_list<std::string_view> texts = {}) {
    if (!ok)
        fail(what, texts);
}

}  // namespace fuzz_check
