#include <string>

#include "vemra/fatal.hpp"
#include "vemra/config/app_context.hpp"
#include "window_icon.hpp"

namespace vemra::config {

namespace {

constexpr std::string_view kProductName = "Vemra-inbox";
// The application version; the panel address carries its own "sv=" number.
constexpr std::string_view kVersion = "1.0.0";

}  // namespace

shell::Config app_config() {
    shell::Config config;
    config.product_name = kProductName;
    config.version = kVersion;
    // Its second dot-separated part names the maker in the boot-language key.
    config.identifier = "io.vemra.desktop.inbox";
    config.publisher = std::nullopt;
    // Relative to config/; only there because the shell wants a local frontend.
    config.frontend_dist = "../dist-stub";
    config.bundle_icons = {
        "desktop-icons/32x32.png", "desktop-icons/128x128.png", "desktop-icons/128x128@2x.png",
        "desktop-icons/icon.png",  "desktop-icons/icon.ico",
    };
    config.global_page_api = true;
    return config;
}

shell::PackageInfo package_info() {
    auto version = shell::Version::parse(kVersion);
    if (!version) {
        fatal("invalid application version \"" + std::string(kVersion) + "\"");
    }
    shell::PackageInfo info;
    info.name = kProductName;
    info.version = std::move(*version);
    info.authors = "Vemra";
    info.description = "Vemra desktop standalone \u2014 inbox";
    info.package_name = "vemra_inbox";
    return info;
}

shell::Icon default_window_icon() {
    return shell::Icon{
        .rgba = generated::kWindowIconRgba,
        .width = generated::kWindowIconWidth,
        .height = generated::kWindowIconHeight,
    };
}

}  // namespace vemra::config
