// The quick path of reading page-call JSON. The general reader spends most of
// its time on long strings, one character at a time; an installer chunk is a
// string of more than a megabyte. So the structure, the literals and the
// strings of plain ASCII without escapes are read here; each number and each
// string with escapes or other characters is read by the general reader (a
// string's lone surrogate escapes mended first), and anything malformed or
// nested very deeply is left to the general path as a whole: the values read
// are the same either way.

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "json_quick.hpp"

namespace shell {
namespace {

constexpr int kMaxDepth = 256;

// Bytes that a plain string may hold: printable ASCII but the quote and the
// backslash.
constexpr std::array<bool, 256> plain_table() {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x80; ++c)
        t[c] = c != '"' && c != '\\';
    return t;
}
constexpr std::array<bool, 256> kPlain = plain_table();

// Whether any of the eight bytes of `w` cannot be in a plain string: a
// control character, a quote, a backslash or a byte outside ASCII.
constexpr bool has_special_byte(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    auto has_zero = [](std::uint64_t v) { return ((v - ones) & ~v & highs) != 0; };
    const bool control = ((w - ones * 0x20) & ~w & highs) != 0;
    return (w & highs) != 0 || control || has_zero(w ^ (ones * '"')) || has_zero(w ^ (ones * '\\'));
}

bool is_number_char(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

class Reader {
  public:
    explicit Reader(std::string_view text) : s_(text) {}

    // The document, or none where the general reader has to decide.
    std::optional<Json> document() {
        Json out;
        skip_space();
        if (!value(out, 0))
            return std::nullopt;
        skip_space();
        if (at_ != s_.size())
            return std::nullopt;
        return out;
    }

  private:
    void skip_space() {
        while (at_ < s_.size() &&
               (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r'))
            ++at_;
    }

    bool literal(std::string_view word, Json&& v, Json& out) {
        if (s_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        out = std::move(v);
        return true;
    }

    // A token read by the general reader, which must take all of it.
    bool general(std::size_t begin, Json& out, bool mend = false) {
        const std::string_view token = s_.substr(begin, at_ - begin);
        Json v = mend ? Json::parse(mend_lone_surrogates(token), nullptr, false)
                      : Json::parse(token.begin(), token.end(), nullptr, false);
        if (v.is_discarded())
            return false;
        out = std::move(v);
        return true;
    }

    bool string(Json& out) {
        const std::size_t begin = at_++;
        const auto* data = reinterpret_cast<const unsigned char*>(s_.data());
        while (at_ + 8 <= s_.size()) {
            std::uint64_t w;
            std::memcpy(&w, data + at_, sizeof w);
            if (has_special_byte(w))
                break;
            at_ += 8;
        }
        while (at_ < s_.size() && kPlain[data[at_]])
            ++at_;
        if (at_ < s_.size() && s_[at_] == '"') {
            out = std::string(s_.substr(begin + 1, at_ - begin - 1));
            ++at_;
            return true;
        }
        // An escape or another byte: find the closing quote, then read the
        // whole token generally.
        while (at_ < s_.size() && s_[at_] != '"') {
            if (s_[at_] == '\\')
                ++at_;
            ++at_;
        }
        if (at_ >= s_.size())
            return false;
        ++at_;
        return general(begin, out, true) && out.is_string();
    }

    bool number(Json& out) {
        const std::size_t begin = at_;
        while (at_ < s_.size() && is_number_char(s_[at_]))
            ++at_;
        return general(begin, out) && out.is_number();
    }

    bool value(Json& out, int depth) {
        if (at_ >= s_.size())
            return false;
        switch (s_[at_]) {
            case '{':
                return depth < kMaxDepth && object(out, depth + 1);
            case '[':
                return depth < kMaxDepth && array(out, depth + 1);
            case '"':
                return string(out);
            case 't':
                return literal("true", Json(true), out);
            case 'f':
                return literal("false", Json(false), out);
            case 'n':
                return literal("null", Json(nullptr), out);
            default:
                return is_number_char(s_[at_]) && number(out);
        }
    }

    bool object(Json& out, int depth) {
        ++at_;  // {
        out = Json::object();
        skip_space();
        if (at_ < s_.size() && s_[at_] == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            skip_space();
            Json key;
            if (at_ >= s_.size() || s_[at_] != '"' || !string(key))
                return false;
            skip_space();
            if (at_ >= s_.size() || s_[at_] != ':')
                return false;
            ++at_;
            skip_space();
            Json v;
            if (!value(v, depth))
                return false;
            // A repeated key keeps its first place and takes the last value,
            // as the general reader does.
            out[key.get_ref<const std::string&>()] = std::move(v);
            skip_space();
            if (at_ < s_.size() && s_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < s_.size() && s_[at_] == '}') {
                ++at_;
                return true;
            }
            return false;
        }
    }

    bool array(Json& out, int depth) {
        ++at_;  // [
        out = Json::array();
        skip_space();
        if (at_ < s_.size() && s_[at_] == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            skip_space();
            Json v;
            if (!value(v, depth))
                return false;
            out.push_back(std::move(v));
            skip_space();
            if (at_ < s_.size() && s_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < s_.size() && s_[at_] == ']') {
                ++at_;
                return true;
            }
            return false;
        }
    }

    std::string_view s_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<Json> read_json_quickly(std::string_view text) {
    return Reader(text).document();
}

}  // namespace shell
