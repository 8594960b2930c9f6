#pragma once
// The Offline page of the main window.

#include <string>

#include "shell/window.hpp"

namespace vemra::app {

// Turns the engine's own error page off and shows the Offline page (with
// `title` and a retry of `start_address`) for every failed main-frame
// navigation that was not cancelled. The handler owns both texts for the
// life of the web view.
void install_offline_page(shell::NativeWebView& view, std::string title, std::string start_address);

// The handler's work for one failed navigation.
void show_offline_page(shell::NativeWebView& view, const shell::LoadFailure& failure,
                       std::string_view title, std::string_view start_address);

}  // namespace vemra::app
