#include "vemra/signin/dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace vemra::signin {

namespace {

const char* env_value(const char* name) {
    const char* value = std::getenv(name);
    return (value != nullptr && *value != '\0') ? value : nullptr;
}

std::filesystem::path temp_dir() {
    std::error_code ec;
    auto path = std::filesystem::temp_directory_path(ec);
    if (ec || path.empty()) {
        return "/tmp";
    }
    return path;
}

}  // namespace

std::filesystem::path signin_dir() {
    if (const char* dir = env_value("VEMRA_SIGNIN_DIR")) {
        return std::filesystem::path(dir);
    }
    std::filesystem::path base;
    if (const char* runtime = env_value("XDG_RUNTIME_DIR")) {
        base = runtime;
    } else {
        base = temp_dir();
    }
    const char* home = std::getenv("HOME");
    return base / signin_dir_name(home ? std::optional<std::string_view>(home) : std::nullopt);
}

std::optional<std::string> create_signin_dir(const std::filesystem::path& dir) {
    if (dir.empty()) {
        return std::string("empty directory path");
    }
    // Walk down from the first existing ancestor, making each missing part
    // owner-only: the directory may lie in a temporary directory shared by all
    // users.
    std::filesystem::path partial;
    for (const auto& part : dir) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) == 0) {
            continue;
        }
        int err = errno;
        struct stat st {};
        if (err == EEXIST && ::stat(partial.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            continue;
        }
        if (err == EEXIST) {
            err = ENOTDIR;
        }
        return std::system_category().message(err);
    }
    if (!is_private_signin_dir(dir)) {
        return std::string("the sign-in directory belongs to another user or is open to others");
    }
    return std::nullopt;
}

bool is_private_signin_dir(const std::filesystem::path& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    return st.st_uid == ::geteuid() && (st.st_mode & S_IWOTH) == 0;
}

}  // namespace vemra::signin
