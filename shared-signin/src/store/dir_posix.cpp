#include "vemra/signin/dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "dir_system.hpp"

namespace vemra::signin {

namespace dir_system {

std::optional<std::filesystem::path> env_path(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

std::optional<std::string> home() {
    const char* value = std::getenv("HOME");
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::filesystem::path temp_dir() {
    std::error_code ec;
    auto path = std::filesystem::temp_directory_path(ec);
    if (ec || path.empty()) {
        return "/tmp";
    }
    return path;
}

}  // namespace dir_system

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
