#pragma once
// The quick path of reading page-call JSON (json_parse.cpp).

#include <optional>
#include <string_view>

#include "shell/json.hpp"

namespace shell {

// The value of `text` where the quick path can read it: the same value as the
// general path gives. None where the general path has to read the text. Call
// it with the "C" locale, as the general reader.
std::optional<Json> read_json_quickly(std::string_view text);

}  // namespace shell
