// The manifests of the shell's built-in page interface.

#include <initializer_list>

#include "shell/acl.hpp"

namespace shell {
namespace {

// "plugin:window|is_maximized" → "is-maximized"
std::string permission_stem(std::string_view command) {
    // Without a '|' find gives npos, and npos + 1 wraps to 0, so the whole command is kept.
    std::string stem(command.substr(command.find('|') + 1));
    for (char& c : stem)
        if (c == '_')
            c = '-';
    return stem;
}

// Makes an allow and a deny permission for each command. The allow identifier also joins the
// default list unless the command is in `not_default`, which is compared with the full command,
// prefix included.
PermissionManifest area(std::initializer_list<std::string_view> commands,
                        std::initializer_list<std::string_view> not_default = {}) {
    PermissionManifest m;
    // The list has to exist even if it stays empty: the resolver reports "not found" for the
    // default of a manifest that has none.
    m.default_permissions.emplace();
    for (std::string_view command : commands) {
        std::string stem = permission_stem(command);
        Permission allow{"allow-" + stem,
                         "Enables the " + stem + " command without any pre-configured scope.",
                         {std::string(command)},
                         {}};
        Permission deny{"deny-" + stem,
                        "Denies the " + stem + " command without any pre-configured scope.",
                        {},
                        {std::string(command)}};
        bool in_default = true;
        for (std::string_view excluded : not_default)
            if (excluded == command)
                in_default = false;
        // The identifier is copied here, before the emplace below moves `allow` away.
        if (in_default)
            m.default_permissions->push_back(allow.identifier);
        m.permissions.emplace(allow.identifier, std::move(allow));
        m.permissions.emplace(deny.identifier, std::move(deny));
    }
    return m;
}

}  // namespace

std::map<std::string, PermissionManifest> builtin_manifests() {
    std::map<std::string, PermissionManifest> out;
    out.emplace("core:app",
                area({"plugin:app|name", "plugin:app|version", "plugin:app|identifier"}));
    out.emplace("core:event", area({"plugin:event|listen", "plugin:event|unlisten",
                                    "plugin:event|emit", "plugin:event|emit_to"}));
    // Closing is left out of the default set, so a capability has to name
    // "core:window:allow-close" to get it.
    out.emplace(
        "core:window",
        area({"plugin:window|title", "plugin:window|inner_size", "plugin:window|is_maximized",
              "plugin:window|is_fullscreen", "plugin:window|is_visible", "plugin:window|is_focused",
              "plugin:window|is_decorated", "plugin:window|toggle_maximize", "plugin:window|close"},
             {"plugin:window|close"}));
    // This manifest has no permissions of its own. Its members contain colons, so the resolver
    // looks them up in the other manifests: "core:app:default" leads to the default list of
    // "core:app".
    PermissionManifest combined;
    combined.default_permissions =
        std::vector<std::string>{"core:app:default", "core:event:default", "core:window:default"};
    out.emplace(std::string(kBuiltinDefaultPermission), std::move(combined));
    return out;
}

}  // namespace shell
