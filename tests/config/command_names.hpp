#pragma once
// The program's page commands as the page knows them: the manifest's contract
// with the page, written out here once so that a misspelt or missing name in
// the program's own list shows.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace vemra::config::test {

inline constexpr std::array<std::string_view, 20> kPageCommands = {
    "tts_available",
    "tts_speak",
    "tts_stop",
    "vemra_app_ready",
    "vemra_gate_open",
    "vemra_gate_show",
    "vemra_open_app_window",
    "vemra_open_window",
    "vemra_signin_forget",
    "vemra_signin_forget_here",
    "vemra_signin_mint",
    "vemra_signin_share",
    "vemra_signin_state",
    "vemra_update_begin",
    "vemra_update_chunk",
    "vemra_update_install",
    "vemra_window_ctl",
    "yelk_devtools",
    "yelk_private_window",
    "yelk_set_options",
};

// "allow-" or "deny-" and the command with dashes for underscores.
inline std::string permission_name(std::string_view prefix, std::string_view command) {
    std::string name = std::string(prefix) + std::string(command);
    std::ranges::replace(name, '_', '-');
    return name;
}

}  // namespace vemra::config::test
