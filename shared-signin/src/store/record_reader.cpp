// The strict reader of a stored record text, on nlohmann's SAX interface: the
// default parser keeps the last of two members with the same name, while a
// repeated member must make the text unparsable here.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "vemra/signin/record.hpp"

namespace vemra::signin {

namespace {

enum class Field : unsigned { V, UserId, RefreshToken, UpdatedAt, Unknown };

// A value directly inside the top-level object or array.
struct TopValue {
    enum class Kind { String, Integer, Other };
    Kind kind = Kind::Other;
    std::string text;
    bool negative = false;
    std::int64_t signed_value = 0;     // when negative
    std::uint64_t unsigned_value = 0;  // when not negative
};

class RecordSax {
  public:
    using json = nlohmann::json;

    bool null() { return leaf({}); }
    bool boolean(bool) { return leaf({}); }
    bool number_integer(json::number_integer_t n) {
        TopValue v;
        v.kind = TopValue::Kind::Integer;
        v.negative = n < 0;
        v.signed_value = n;
        v.unsigned_value = n < 0 ? 0 : static_cast<std::uint64_t>(n);
        return leaf(std::move(v));
    }
    bool number_unsigned(json::number_unsigned_t n) {
        TopValue v;
        v.kind = TopValue::Kind::Integer;
        v.unsigned_value = n;
        return leaf(std::move(v));
    }
    // A fraction or an exponent is never an integer here.
    bool number_float(json::number_float_t, const json::string_t&) { return leaf({}); }
    bool string(json::string_t& s) {
        TopValue v;
        v.kind = TopValue::Kind::String;
        if (depth_ == 1) {
            v.text = std::move(s);
        }
        return leaf(std::move(v));
    }
    bool binary(json::binary_t&) { return false; }

    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(json::string_t& k) {
        if (depth_ != 1) {
            return true;  // inside a skipped member
        }
        key_ = Field::Unknown;
        if (k == "v") {
            key_ = Field::V;
        } else if (k == "user_id") {
            key_ = Field::UserId;
        } else if (k == "refresh_token") {
            key_ = Field::RefreshToken;
        } else if (k == "updated_at") {
            key_ = Field::UpdatedAt;
        }
        if (key_ != Field::Unknown && seen(key_)) {
            return false;  // a member that occurs twice
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

    std::optional<SharedRecord> result() const {
        if (!done_ || !seen(Field::V) || !seen(Field::UserId) || !seen(Field::RefreshToken)) {
            return std::nullopt;
        }
        return record_;
    }

  private:
    bool seen(Field f) const { return (seen_ & (1u << static_cast<unsigned>(f))) != 0; }

    bool leaf(TopValue v) {
        if (depth_ == 0) {
            return false;  // the text is not an object or an array
        }
        if (depth_ > 1) {
            return true;  // inside a skipped member
        }
        return take(std::move(v));
    }

    bool open(bool object) {
        if (depth_ == 0) {
            in_object_ = object;
            depth_ = 1;
            return true;
        }
        if (depth_ == 1 && !take({})) {
            return false;
        }
        ++depth_;
        return true;
    }

    bool close() {
        --depth_;
        if (depth_ > 0) {
            return true;
        }
        if (!in_object_ && (index_ < 3 || index_ > 4)) {
            return false;
        }
        done_ = true;
        return true;
    }

    Field next_field() {
        if (in_object_) {
            return key_;
        }
        switch (index_++) {
            case 0:
                return Field::V;
            case 1:
                return Field::UserId;
            case 2:
                return Field::RefreshToken;
            case 3:
                return Field::UpdatedAt;
            default:
                return Field::Unknown;
        }
    }

    bool take(TopValue v) {
        Field f = next_field();
        if (f == Field::Unknown) {
            return in_object_;  // unknown members are skipped; a fifth element is not
        }
        seen_ |= 1u << static_cast<unsigned>(f);
        switch (f) {
            case Field::V:
                if (v.kind != TopValue::Kind::Integer || v.negative || v.unsigned_value > 255) {
                    return false;
                }
                record_.v = static_cast<std::uint8_t>(v.unsigned_value);
                return true;
            case Field::UserId:
            case Field::RefreshToken:
                if (v.kind != TopValue::Kind::String) {
                    return false;
                }
                (f == Field::UserId ? record_.user_id : record_.refresh_token) = std::move(v.text);
                return true;
            case Field::UpdatedAt:
                if (v.kind != TopValue::Kind::Integer) {
                    return false;
                }
                if (v.negative) {
                    record_.updated_at = v.signed_value;
                    return true;
                }
                if (v.unsigned_value >
                    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                    return false;
                }
                record_.updated_at = static_cast<std::int64_t>(v.unsigned_value);
                return true;
            case Field::Unknown:
                break;
        }
        return false;
    }

    SharedRecord record_{0, {}, {}, 0};
    int depth_ = 0;
    bool in_object_ = false;
    bool done_ = false;
    Field key_ = Field::Unknown;
    unsigned seen_ = 0;
    std::size_t index_ = 0;
};

}  // namespace

std::optional<SharedRecord> parse_shared_record(std::string_view text) {
    // The JSON reader skips a byte-order mark; a stored text must not have one.
    if (text.starts_with("\xEF\xBB\xBF")) {
        return std::nullopt;
    }
    RecordSax sax;
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text, &sax, nlohmann::json::input_format_t::json, true,
                                       false);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        return std::nullopt;
    }
    auto record = sax.result();
    if (!record || !record->valid()) {
        return std::nullopt;
    }
    return record;
}

}  // namespace vemra::signin
