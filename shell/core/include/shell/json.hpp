#pragma once
// The JSON of page calls, replies and events. Object members keep the order
// in which they were read or written.

#include <string>

#include <nlohmann/json.hpp>

namespace shell {

using Json = nlohmann::ordered_json;

// `value` as compact JSON text; a text that is not valid UTF-8 is written with
// U+FFFD in place of each bad sequence.
std::string dump_json(const Json& value);

}  // namespace shell
