// The bilingual offline page the main window shows when it cannot load a page.

#include <string>
#include <string_view>

#include "vemra/pages/pages.hpp"
#include "vemra_page_texts.hpp"

namespace vemra::pages {
namespace {

std::string_view offline_template() {
    const auto bytes = embedded::offline_html;
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::string error_code_text(long long error_code) {
    return "کدِ خطا · error " + std::to_string(error_code);
}

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string script_literal(std::string_view text) {
    const std::string quoted = quoted_literal(text);
    std::string out;
    out.reserve(quoted.size());
    for (const char c : quoted) {
        if (c == '<') {
            out += "\\u{3c}";
        } else {
            out += c;
        }
    }
    return out;
}

std::string offline_page_html(std::string_view title, long long error_code,
                              std::string_view retry_address) {
    const std::string escaped_title = html_escape(title);
    const std::string escaped_error = html_escape(error_code_text(error_code));
    const std::string retry = script_literal(retry_address);

    // One pass over the page template; filled-in values are never searched
    // for placeholders again.
    const std::string_view page = offline_template();
    std::string out;
    out.reserve(page.size() + 2 * escaped_title.size() + escaped_error.size() + retry.size());
    std::size_t pos = 0;
    while (pos < page.size()) {
        const std::size_t open = page.find("{{", pos);
        if (open == std::string_view::npos) {
            break;
        }
        const std::size_t close = page.find("}}", open + 2);
        if (close == std::string_view::npos) {
            break;
        }
        const std::string_view name = page.substr(open + 2, close - open - 2);
        const std::string* value = nullptr;
        if (name == "title") {
            value = &escaped_title;
        } else if (name == "error_code") {
            value = &escaped_error;
        } else if (name == "retry_address") {
            value = &retry;
        }
        out.append(page.substr(pos, open - pos));
        if (value != nullptr) {
            out += *value;
        } else {
            out.append(page.substr(open, close + 2 - open));
        }
        pos = close + 2;
    }
    out.append(page.substr(pos));
    return out;
}

}  // namespace vemra::pages
