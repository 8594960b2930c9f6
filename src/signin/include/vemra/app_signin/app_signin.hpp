#pragma once
// The program's side of the shared sign-in.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/window.hpp"
#include "vemra/signin/signin.hpp"

namespace vemra::app_signin {

// The switch of the shared sign-in, read from VEMRA_SHARED_SIGNIN at every
// call: off only when the value, trimmed of Unicode white space, is exactly
// "0". Unset, empty or not valid UTF-8: on.
bool shared_signin_enabled();

// "[vemra-signin] " + message + "\n" on standard error: the shared library's line.
using signin::log_line;

// The sign-in command-line switches, whole arguments anywhere on the command
// line, the program path's place included; "--vemra-signin-state" wins over "--vemra-signout".
enum class SigninSwitch { State, SignOut };
std::optional<SigninSwitch> find_signin_switch(std::span<const std::string> args);

// The switch test of start-up: when a switch is given, runs its path (the
// state line, or the sign-out and its line) and gives the exit code with which
// the process must end (0; 2 for a failed sign-out); none when the window
// opens. VEMRA_SHARED_SIGNIN plays no part.
std::optional<int> run_signin_switch(std::span<const std::string> args);

// Starts connecting the credential store in the background, so that the
// start-up sign-in's first read does not wait for it. Called by the main
// function, after the environment is set, while the shared sign-in is on.
void prepare_start_signin();

// The start-up sign-in, run by the set-up step while the shared sign-in is
// on: the Hand-off URL for the main window's first load, or none (then the
// window opens on the Start address). Writes its one log line either way.
std::optional<std::string> start_signin(std::string_view start_address);

// Starts the two drivers of the sign-out check for the main window (the
// focus hook first, then the watcher thread), each with its own window handle
// and copy of the Start address. Called by the set-up step only while the
// shared sign-in is on. The watcher thread is never joined: it ends once a
// check finds the main window's web view gone, or with the process.
void start_sign_out_drivers(const shell::Window& main_window, std::string_view start_address);

}  // namespace vemra::app_signin
