// Fuzz target: the strict reader of the shared record.
//
// - It accepts exactly what nlohmann's own reader, with a check for repeated
//   members of the top level, makes of the rule: an object with v, user_id
//   and refresh_token (updated_at 0 when absent, other members skipped) or an
//   array of three or four in that order; integers, strings of the right
//   kind; a valid record.
// - A record it accepts is valid, its to_json reads back as the same record
//   and is the text a compact writer makes of it.

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "vemra/signin/record.hpp"

namespace {

using fuzz_check::require;
using nlohmann::json;
using vemra::signin::SharedRecord;

std::optional<std::int64_t> int64_of(const json& j) {
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (j.is_number_integer())
        return j.get<std::int64_t>();
    return std::nullopt;
}

// The rule, with nlohmann's DOM reader.
std::optional<SharedRecord> model_read(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        return std::nullopt;
    // The DOM keeps the last of two members with the same name: a record
    // member that occurs twice is found on the way.
    bool repeated = false;
    std::set<std::string> seen;
    json::parser_callback_t note_keys = [&](int depth, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::key && depth == 1) {
            const std::string key = parsed.get<std::string>();
            const bool known =
                key == "v" || key == "user_id" || key == "refresh_token" || key == "updated_at";
            if (known && !seen.insert(key).second)
                repeated = true;
        }
        return true;
    };
    const json doc = json::parse(text, note_keys, /*allow_exceptions=*/false);
    if (doc.is_discarded())
        return std::nullopt;

    const json *v = nullptr, *user_id = nullptr, *token = nullptr, *updated_at = nullptr;
    if (doc.is_object()) {
        if (repeated)
            return std::nullopt;
        auto member = [&](const char* key) { return doc.contains(key) ? &doc.at(key) : nullptr; };
        v = member("v");
        user_id = member("user_id");
        token = member("refresh_token");
        updated_at = member("updated_at");
    } else if (doc.is_array() && (doc.size() == 3 || doc.size() == 4)) {
        v = &doc[0];
        user_id = &doc[1];
        token = &doc[2];
        updated_at = doc.size() == 4 ? &doc[3] : nullptr;
    } else {
        return std::nullopt;
    }
    if (!v || !user_id || !token)
        return std::nullopt;
    SharedRecord r;
    const auto version = int64_of(*v);
    if (!version || *version < 0 || *version > 255 || !user_id->is_string() || !token->is_string())
        return std::nullopt;
    r.v = static_cast<std::uint8_t>(*version);
    r.user_id = user_id->get<std::string>();
    r.refresh_token = token->get<std::string>();
    r.updated_at = 0;
    if (updated_at) {
        const auto at = int64_of(*updated_at);
        if (!at)
            return std::nullopt;
        r.updated_at = *at;
    }
    if (!r.valid())
        return std::nullopt;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto record = vemra::signin::parse_shared_record(text);
    const auto model = model_read(text);
    require(
        record.has_value() == model.has_value(), "the strict reader and the rule disagree",
        {text, record ? record->to_json() : "(refused)", model ? model->to_json() : "(refused)"});
    if (!record)
        return 0;
    require(*record == *model, "the strict reader reads other values",
            {text, record->to_json(), model->to_json()});
    require(record->valid(), "an invalid record accepted", {text});

    const std::string out = record->to_json();
    const json compact = {{"v", record->v},
                          {"user_id", record->user_id},
                          {"refresh_token", record->refresh_token},
                          {"updated_at", record->updated_at}};
    // nlohmann sorts the members; the record keeps its field order.
    const std::string expected = "{\"v\":" + compact["v"].dump() +
                                 ",\"user_id\":" + compact["user_id"].dump() +
                                 ",\"refresh_token\":" + compact["refresh_token"].dump() +
                                 ",\"updated_at\":" + compact["updated_at"].dump() + "}";
    require(out == expected, "to_json is not the compact text", {text, out, expected});
    const auto back = vemra::signin::parse_shared_record(out);
    require(back && *back == *record, "to_json does not read back as the record", {text, out});
    return 0;
}
