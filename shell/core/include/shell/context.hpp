#pragma once
// Everything compiled in that the shell needs to build an application.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/acl.hpp"
#include "shell/assets.hpp"

namespace shell {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;
    std::string build;
    // Semantic version text "1.2.3[-pre][+build]"; none when it does not parse.
    static std::optional<Version> parse(std::string_view text);
    std::string to_string() const;
    bool operator==(const Version&) const = default;
};

struct Config {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::optional<std::string> publisher;
    std::string frontend_dist;              // directory of the local frontend, for packaging
    std::vector<std::string> bundle_icons;  // file names, for packaging
    bool global_page_api = true;            // inject the page API script into every page
};

struct PackageInfo {
    std::string name;
    Version version;
    std::string authors;
    std::string description;
    std::string package_name;
};

// RGBA pixels, rows from the top, borrowed from constant data.
struct Icon {
    std::span<const std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct ApplicationContext {
    Config config;
    Assets assets;
    Icon default_window_icon;
    PackageInfo package;
    AccessTable access;
    std::vector<std::string> global_page_scripts;  // injected into every document of every window
};

// The shell's own page API script (defines window.__SHELL__).
std::string page_api_script();

}  // namespace shell
