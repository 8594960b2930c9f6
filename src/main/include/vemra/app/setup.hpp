#pragma once
// The set-up step: the program's start-of-life work, run once by the shell
// before any window exists.

#include <optional>
#include <string>
#include <string_view>

#include "shell/app.hpp"

namespace vemra::app {

// What the set-up step owns, handed over by value by main.
struct SetupState {
    std::string title;          // the main window's title
    std::string start_address;  // the Start address, unchanged for the whole run
};

// The main window's Init script: the two page globals, then the Page script.
std::string main_init_script(std::string_view start_address,
                             const std::optional<std::string>& boot_language);

// Builds the main window and everything that belongs to it. Gives the shell's
// error when the window cannot be built.
shell::Status setup_shell(shell::AppHandle& app, SetupState state);

}  // namespace vemra::app
