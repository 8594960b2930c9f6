#pragma once
// The sign-out check and its two drivers: a watcher thread that runs it every
// 1.5 seconds and a hook that runs it whenever the main window gains focus.

#include <chrono>
#include <string>
#include <string_view>

#include "shell/window.hpp"

namespace vemra::app_signin {

// What each driver owns: its own handle of the main window and its own copy
// of the Start address (never the Hand-off URL).
struct WatchState {
    shell::Window window;
    std::string start_address;
};

// The pause before each of the watcher's checks; the check's own time comes
// on top of it.
inline constexpr std::chrono::milliseconds kWatchPause{1500};

// When the sign-out marker is newer than the last one this process took
// over: takes it over, logs the line, clears the window's browsing data and
// then loads `address`. True while the window's web view still answers:
// after a reset, whether the reset was delivered; otherwise (or when the
// address does not parse) whether its current address can be had.
bool check_signed_out_elsewhere(const shell::Window& window, std::string_view address);

// The watcher thread's body: a pause, then a check, until a check gives false.
void watch_shared_sign_out(WatchState state);

// A check for a focus gain; every other event, focus lost included, does
// nothing.
void window_focus_hook(const WatchState& state, const shell::WindowEvent& event);

}  // namespace vemra::app_signin
