// Reading one value out of an application/x-www-form-urlencoded query.

#include "internal.hpp"
#include "utf8/utf8.hpp"
#include "weburl/url.hpp"

namespace weburl {

namespace {

std::string form_decode(std::string_view text) {
    std::string plus_replaced(text);
    for (char& c : plus_replaced) {
        if (c == '+') {
            c = ' ';
        }
    }
    return utf8::replace_invalid(detail::percent_decode(plus_replaced));
}

}  // namespace

std::optional<std::string> query_value(const Url& url, std::string_view key) {
    if (!url.query) {
        return std::nullopt;
    }
    std::string_view rest = *url.query;
    while (true) {
        const std::size_t amp = rest.find('&');
        const std::string_view sequence = rest.substr(0, amp);
        if (!sequence.empty()) {
            const std::size_t eq = sequence.find('=');
            const std::string_view name = sequence.substr(0, eq);
            const std::string_view value =
                eq == std::string_view::npos ? std::string_view{} : sequence.substr(eq + 1);
            if (form_decode(name) == key) {
                return form_decode(value);
            }
        }
        if (amp == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(amp + 1);
    }
}

}  // namespace weburl
