#pragma once
// The program's one fatal stop.

#include <string_view>

namespace vemra {

// Writes `message` and a line end to standard error and ends the process
// abnormally. Nothing catches it.
[[noreturn]] void fatal(std::string_view message);

}  // namespace vemra
