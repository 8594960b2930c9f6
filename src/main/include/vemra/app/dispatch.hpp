#pragma once
// The program's command handler.

#include "shell/invoke.hpp"

namespace vemra::app {

// Runs the page command of `inv` when its name is one of the program's
// commands and gives true; the command answers the page itself, at once or
// from its task. False for every other name: the shell answers
// "Command <name> not found".
bool dispatch_command(shell::Invocation& inv);

}  // namespace vemra::app
