#pragma once
// The program's page commands, the permission manifest that names an allow and
// a deny permission for each, and the capability through which pages may call
// them.

#include <array>
#include <string>
#include <string_view>

#include "shell/acl.hpp"

namespace vemra::config {

// Every command a page may call on the program, in byte order: each has an
// allow and a deny permission. The dispatcher checks at build time that it
// handles every one of them but those of kGrantedWithoutHandler.
inline constexpr std::array<std::string_view, 20> kCommandNames = {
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

// Commands that are granted but that no code handles, by design: a call
// passes the access check and is answered as a command not found.
inline constexpr std::array<std::string_view, 3> kGrantedWithoutHandler = {
    "yelk_devtools",
    "yelk_private_window",
    "yelk_set_options",
};

// "allow-" or "deny-" (the `prefix`) followed by `command` with every '_'
// written as '-': "allow-vemra-signin-forget-here".
std::string permission_id(std::string_view prefix, std::string_view command);

// The program's own manifest (key shell::kAppManifestKey): one allow and one
// deny permission per command, 40 in all, no default set, no sets.
shell::PermissionManifest app_manifest();

// The single capability: windows "main", "vemra-battle-*" and "private-*";
// local pages and https pages of the web origin, the sibling origin and every
// subdomain of the platform's domain; the shell's built-in default set and the
// allow permission of every command.
shell::Capability app_capability();

}  // namespace vemra::config
