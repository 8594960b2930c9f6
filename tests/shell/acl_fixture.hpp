#pragma once
// A small program manifest and the capability of the program's windows and
// pages, for the access table tests.

#include <map>
#include <string>
#include <vector>

#include "shell/acl.hpp"

namespace acl_fixture {

inline shell::Permission allow(const std::string& command) {
    std::string id = command;
    for (char& c : id)
        if (c == '_')
            c = '-';
    return {"allow-" + id, std::nullopt, {command}, {}};
}

inline shell::Permission deny(const std::string& command) {
    std::string id = command;
    for (char& c : id)
        if (c == '_')
            c = '-';
    return {"deny-" + id, std::nullopt, {}, {command}};
}

// The shell's built-in manifests and a program manifest: three commands with
// allow and deny permissions, and one set.
inline std::map<std::string, shell::PermissionManifest> manifests() {
    shell::PermissionManifest app;
    for (const char* command : {"tts_speak", "tts_stop", "vemra_window_ctl"}) {
        auto a = allow(command);
        auto d = deny(command);
        app.permissions.emplace(a.identifier, a);
        app.permissions.emplace(d.identifier, d);
    }
    app.sets.emplace(
        "speech", shell::PermissionSet{"speech", "speech", {"allow-tts-speak", "allow-tts-stop"}});
    auto all = shell::builtin_manifests();
    all.emplace(std::string(shell::kAppManifestKey), std::move(app));
    return all;
}

// `permissions` for the program's windows, on its own pages and on https
// pages of the platform.
inline shell::Capability capability(std::vector<std::string> permissions) {
    shell::Capability c;
    c.windows = {"main", "vemra-battle-*", "private-*"};
    c.local = true;
    c.remote = {"https://app.vemra.test", "https://yelk.vemra.test", "https://*.vemra.test"};
    c.permissions = std::move(permissions);
    return c;
}

}  // namespace acl_fixture
