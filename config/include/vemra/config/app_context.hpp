#pragma once
// The program's compiled identity and everything the window shell needs to
// build the application from it. Every value is fixed when the program is
// built; nothing here reads a file or the environment.

#include "shell/assets.hpp"
#include "shell/context.hpp"

namespace vemra::config {

// Product name, version, identifier and the packaging settings.
shell::Config app_config();

// What the shell reports to pages that ask for the application's name and
// version. A version text that does not parse is a fatal stop.
shell::PackageInfo package_info();

// The 16 x 16 RGBA image of the first entry of desktop-icons/icon.ico, taken
// from the icon file at build time; the pixels are constant data.
shell::Icon default_window_icon();

// The embedded page table: "/index.html", the placeholder page of dist-stub/,
// Brotli-compressed. Made by main and handed to build_app_context.
shell::Assets embedded_assets();

// The access table: the program's manifest and the shell's built-in ones,
// with the capability resolved against them; as the program has a manifest of
// its own, every call is checked. A capability that does not resolve is a
// fatal stop.
shell::AccessTable access_table();

// The complete context: configuration, the given assets (moved in unchanged),
// the default window icon, the package information, the access table and the
// shell's page API script.
shell::ApplicationContext build_app_context(shell::Assets embedded);

}  // namespace vemra::config
