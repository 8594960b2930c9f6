#pragma once

#include <string_view>

namespace vemra::config {

// Writes `message` to standard error and ends the process abnormally.
[[noreturn]] void fatal(std::string_view message);

}  // namespace vemra::config
