#include "vemra/signin/record.hpp"

#include "../common/json_text.hpp"
#include "vemra/signin/clock.hpp"

namespace vemra::signin {

namespace {

bool is_ascii_alnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool is_token_text(std::string_view text) {
    for (char c : text) {
        if (!is_ascii_alnum(c) && c != '+' && c != '/' && c != '=' && c != '.' && c != '_' &&
            c != '~' && c != '-') {
            return false;
        }
    }
    return true;
}

bool is_user_id(std::string_view text) {
    if (text.empty() || text.size() > 64) {
        return false;
    }
    for (char c : text) {
        if (!is_ascii_alnum(c) && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

bool is_refresh_token(std::string_view text) {
    return text.size() >= 16 && text.size() <= 4096 && is_token_text(text);
}

std::optional<SharedRecord> SharedRecord::make(std::string_view user_id,
                                               std::string_view refresh_token) {
    if (!is_user_id(user_id) || !is_refresh_token(refresh_token)) {
        return std::nullopt;
    }
    return SharedRecord{1, std::string(user_id), std::string(refresh_token), now_ms()};
}

bool SharedRecord::valid() const {
    return v == 1 && is_user_id(user_id) && is_refresh_token(refresh_token);
}

std::string SharedRecord::to_json() const {
    std::string out;
    out.reserve(53 + user_id.size() + refresh_token.size() + 20);
    out += "{\"v\":";
    out += std::to_string(v);
    out += ",\"user_id\":";
    detail::append_json_string(out, user_id);
    out += ",\"refresh_token\":";
    detail::append_json_string(out, refresh_token);
    out += ",\"updated_at\":";
    out += std::to_string(updated_at);
    out += "}";
    return out;
}

}  // namespace vemra::signin
