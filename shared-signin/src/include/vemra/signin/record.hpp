#pragma once
// The shared sign-in record: the platform's user id and a refresh token.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vemra::signin {

// ASCII letters, digits and "+/=._~-"; true for an empty text.
bool is_token_text(std::string_view text);

// 1 to 64 bytes, each an ASCII letter, digit, "_" or "-".
bool is_user_id(std::string_view text);

// 16 to 4096 token characters.
bool is_refresh_token(std::string_view text);

struct SharedRecord {
    std::uint8_t v = 1;
    std::string user_id;
    std::string refresh_token;
    std::int64_t updated_at = 0;

    // A record with v 1 and updated_at now_ms(), or nothing when the user id
    // or the refresh token fails validation.
    static std::optional<SharedRecord> make(std::string_view user_id,
                                            std::string_view refresh_token);

    // {"v":1,"user_id":"…","refresh_token":"…","updated_at":…}, compact.
    std::string to_json() const;

    // v is 1 and the user id and refresh token pass validation.
    bool valid() const;

    bool operator==(const SharedRecord&) const = default;
};

// Reads a stored text strictly: an object with the four members in any order
// (unknown members skipped, a repeated member rejected, v, user_id and
// refresh_token required, updated_at 0 when absent) or an array of 3 or 4
// elements in field order; integers only; nothing after the value but white
// space. Nothing when the text is unparsable or the record is not valid.
std::optional<SharedRecord> parse_shared_record(std::string_view text);

}  // namespace vemra::signin
