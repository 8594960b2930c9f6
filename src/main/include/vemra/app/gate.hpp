#pragma once
// The gate, ready and new-instance commands.

#include <string>

#include "shell/json.hpp"
#include "shell/result.hpp"
#include "shell/window.hpp"

namespace vemra::app {

// vemra_gate_open and vemra_gate_show: show the calling window when it is the
// own page (no focus request).
shell::Result<shell::Json> gate_open(shell::Window window);

// vemra_app_ready: null when the calling window is the own page.
shell::Result<shell::Json> app_ready(shell::Window window);

// The address a new instance gets for `url`: the parser's serialisation when
// `url` is an absolute https address on the panel's host.
shell::Result<std::string> app_window_address(std::string_view url);

// vemra_open_app_window: starts the running program again with the one
// argument app_window_address(url); not waited for.
shell::Result<shell::Json> open_app_window(std::string url);

}  // namespace vemra::app
