#include "vemra/config/permissions.hpp"

#include "vemra/build_settings.hpp"

namespace vemra::config {

std::string permission_id(std::string_view prefix, std::string_view command) {
    std::string id(prefix);
    for (char c : command) {
        id += c == '_' ? '-' : c;
    }
    return id;
}

shell::PermissionManifest app_manifest() {
    shell::PermissionManifest manifest;
    for (std::string_view command : kCommandNames) {
        shell::Permission allow;
        allow.identifier = permission_id("allow-", command);
        allow.allowed_commands = {std::string(command)};
        shell::Permission deny;
        deny.identifier = permission_id("deny-", command);
        deny.denied_commands = {std::string(command)};
        manifest.permissions.emplace(allow.identifier, std::move(allow));
        manifest.permissions.emplace(deny.identifier, std::move(deny));
    }
    return manifest;
}

shell::Capability app_capability() {
    shell::Capability capability;
    capability.windows = {"main", "vemra-battle-*", "private-*"};
    capability.local = true;
    capability.remote = {
        std::string(build::kWebOrigin),
        std::string(build::kSiblingOrigin),
        "https://*." + std::string(build::kPlatformDomain),
    };
    capability.permissions.emplace_back(shell::kBuiltinDefaultPermission);
    for (std::string_view command : kCommandNames) {
        capability.permissions.push_back(permission_id("allow-", command));
    }
    return capability;
}

}  // namespace vemra::config
