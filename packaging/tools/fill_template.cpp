#include "fill_template.hpp"

#include <algorithm>
#include <span>

namespace vemra::packaging {
namespace {

struct Replacement {
    char c;
    std::string_view with;
};

// Desktop entry values: backslash escapes for what a line cannot hold (and a
// leading space, below).
constexpr Replacement kDesktop[] = {{'\\', "\\\\"}, {'\n', "\\n"}, {'\t', "\\t"}, {'\r', "\\r"}};
constexpr Replacement kXml[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&apos;"}};
// Inside "...": no variable reference, no list separator, no line break.
constexpr Replacement kCmake[] = {
    {'\\', "\\\\"}, {'"', "\\\""}, {'$', "\\$"}, {';', "\\;"}, {'\n', "\\n"}};

std::string replaced(std::string_view value, std::span<const Replacement> table) {
    std::string out;
    for (char c : value) {
        auto it = std::ranges::find(table, c, &Replacement::c);
        if (it == table.end())
            out += c;
        else
            out += it->with;
    }
    return out;
}

std::string escape(std::string_view value, Syntax syntax) {
    switch (syntax) {
        case Syntax::desktop:
            if (value.starts_with(' '))
                return "\\s" + replaced(value.substr(1), kDesktop);
            return replaced(value, kDesktop);
        case Syntax::xml:
            return replaced(value, kXml);
        case Syntax::cmake:
            return replaced(value, kCmake);
    }
    return {};
}

}  // namespace

std::expected<std::string, std::string> fill_template(
    std::string_view text, const std::map<std::string, std::string, std::less<>>& values,
    Syntax syntax) {
    std::string out;
    std::size_t pos = 0;
    while (true) {
        std::size_t open = text.find('@', pos);
        if (open == std::string_view::npos) {
            out.append(text.substr(pos));
            return out;
        }
        std::size_t close = text.find('@', open + 1);
        if (close == std::string_view::npos)
            return std::unexpected("an '@' without its closing '@' at offset " +
                                   std::to_string(open));
        std::string_view key = text.substr(open + 1, close - open - 1);
        auto it = values.find(key);
        if (it == values.end())
            return std::unexpected("no value for @" + std::string(key) + "@");
        out.append(text.substr(pos, open - pos));
        out += escape(it->second, syntax);
        pos = close + 1;
    }
}

}  // namespace vemra::packaging
