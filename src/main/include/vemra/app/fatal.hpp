#pragma once

#include <string_view>

namespace vemra::app {

// Writes `message` and a line end to standard error and ends the process
// abnormally. Nothing catches it.
[[noreturn]] void fatal(std::string_view message);

}  // namespace vemra::app
