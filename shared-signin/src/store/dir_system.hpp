#pragma once
// What the sign-in directory's place is made of, read from the system, one
// form per operating system; the rule that joins them is in dir.cpp.

#include <filesystem>
#include <optional>
#include <string>

namespace vemra::signin::dir_system {

// The environment variable (an ASCII name) as a path, when it is set and not
// empty.
std::optional<std::filesystem::path> env_path(const char* name);

// HOME as it is set (on Windows in UTF-8, nothing when it does not convert).
std::optional<std::string> home();

// The system's temporary directory.
std::filesystem::path temp_dir();

}  // namespace vemra::signin::dir_system
