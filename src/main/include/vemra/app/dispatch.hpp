#pragma once
// The program's command handler.

#include <array>
#include <string_view>

#include "shell/invoke.hpp"

namespace vemra::app {

// Runs the page command of `inv` when its name is one of the program's
// commands and gives true; the command answers the page itself, at once or
// from its task. False for every other name: the shell answers
// "Command <name> not found".
bool dispatch_command(shell::Invocation& inv);

// Commands of the permission manifest that the dispatcher does not handle
// yet; each leaves this list as its line joins the command table. A name
// that is in neither, or in both, fails the build (dispatch.cpp).
inline constexpr std::array<std::string_view, 0> kNotYetHandled{};

}  // namespace vemra::app
