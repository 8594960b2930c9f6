#pragma once
// Resetting a window after a sign-out: its browsing data cleared, then an
// address loaded.

#include <optional>
#include <string_view>

#include "shell/window.hpp"

namespace vemra::app_signin {

// Asks the window shell to clear all browsing data of the window's web view
// and, once the clear has finished (or failed), to load `address` in the
// window, so that the new page never sees the old cookies. When the address
// does not parse, only the clear is asked for and the result is none.
// Otherwise the result tells whether the reset was delivered: the clear
// request, or, when that could not be delivered, a load asked for at once.
std::optional<bool> reset_window(const shell::Window& window, std::string_view address);

}  // namespace vemra::app_signin
