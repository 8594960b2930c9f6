#include <map>
#include <string>

#include "vemra/config/app_context.hpp"
#include "vemra/config/permissions.hpp"
#include "vemra/fatal.hpp"

namespace vemra::config {

namespace {

// The program's manifest first, then the shell's built-in ones.
std::map<std::string, shell::PermissionManifest> permission_manifests() {
    std::map<std::string, shell::PermissionManifest> manifests;
    manifests.emplace(std::string(shell::kAppManifestKey), app_manifest());
    manifests.merge(shell::builtin_manifests());
    return manifests;
}

}  // namespace

shell::AccessTable access_table() {
    auto table = shell::resolve_capability(permission_manifests(), app_capability());
    if (!table) {
        fatal("invalid capability: " + table.error());
    }
    // The program has its own manifest, so every call is checked, its own
    // commands from local pages included.
    table->has_app_manifest = true;
    return std::move(*table);
}

shell::ApplicationContext build_app_context(shell::Assets embedded) {
    shell::Config config = app_config();
    shell::AccessTable access = access_table();
    shell::PackageInfo package = package_info();
    return shell::ApplicationContext{
        .config = std::move(config),
        .assets = std::move(embedded),
        .default_window_icon = default_window_icon(),
        .package = std::move(package),
        .access = std::move(access),
        .global_page_scripts = {shell::page_api_script()},
    };
}

}  // namespace vemra::config
