#pragma once
// The Boot language: the language the installer recorded, for the page's
// first paint.

#include <optional>
#include <string>

#include "shell/app.hpp"

namespace vemra::app {

// "fa", "en" or "ar", or none. Not wired yet: always none, so the page gets
// the empty text.
std::optional<std::string> read_boot_language(const shell::AppHandle& app);

}  // namespace vemra::app
