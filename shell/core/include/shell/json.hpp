#pragma once
// The JSON of page calls, replies and events. Object members keep the order
// in which they were read or written, and numbers are read and written with
// "." as the decimal point whatever the process's locale.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"

namespace shell {

using Json = nlohmann::ordered_json;

// Reads the JSON text of a page call. A \u escape of a surrogate that is not
// half of a pair (in a key or a value) reads as U+FFFD, as a page's
// JSON.stringify writes such a surrogate and the text would otherwise be
// refused. Fails with the reader's text when the text is not JSON.
Result<Json> parse_json(std::string_view text);

// `value` as compact JSON text; a text that is not valid UTF-8 is written with
// U+FFFD in place of each bad sequence.
std::string dump_json(const Json& value);

// `text` with each \u escape of an unpaired surrogate inside a JSON string
// replaced by \uFFFD; everything else is copied unchanged.
std::string mend_lone_surrogates(std::string_view text);

}  // namespace shell
