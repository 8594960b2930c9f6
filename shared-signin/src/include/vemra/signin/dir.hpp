#pragma once
// The sign-in directory shared by all the vendor's desktop apps of one user.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vemra::signin {

// "vemra-signin-" and the low 32 bits of the 64-bit FNV-1a hash of the UTF-8
// bytes of HOME, as 8 lower-case hex digits. No HOME (or a HOME that is not
// valid UTF-8) hashes as zero bytes.
std::string signin_dir_name(std::optional<std::string_view> home);

// VEMRA_SIGNIN_DIR when set and not empty; else XDG_RUNTIME_DIR (or the
// temporary directory) joined with signin_dir_name(HOME). Touches no file.
std::filesystem::path signin_dir();

// Creates the directory and its missing parents, each new one owner-only.
// Returns the system's message on failure, and a failure too when the
// directory is not private (see is_private_signin_dir).
std::optional<std::string> create_signin_dir(const std::filesystem::path& dir);

// True when `dir` is a directory of the current user that no other user can
// write to. In a temporary directory shared by all users, anyone could make
// the predictable directory first and hold the lock or move the marker; such
// a directory is not used.
bool is_private_signin_dir(const std::filesystem::path& dir);

}  // namespace vemra::signin
