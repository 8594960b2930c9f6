#pragma once
// The download folder and file. The folder sits in a temporary directory that
// other users share, under a name anyone can guess: it is made for its owner
// only, and one that is a symbolic link, not a directory, not this user's own
// or open to other users' writes is refused rather than written into. The
// file is never opened through a symbolic link.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "shell/result.hpp"

namespace vemra::app::update::files {

// Creates `folder` (mode 0700, its parents as needed) or checks the one that
// is there, then creates `name` in it, or truncates it. Gives the file's path;
// the errors are the system's texts or say why the folder is refused.
shell::Result<std::filesystem::path> create_download_file(const std::filesystem::path& folder,
                                                          std::string_view name);

// Appends all of `bytes` to the existing file `path`.
shell::Status append(const std::filesystem::path& path, std::string_view bytes);

// The length of the regular file `path`.
shell::Result<std::uint64_t> length(const std::filesystem::path& path);

// Adds execute permission for the file's owner.
shell::Status make_owner_executable(const std::filesystem::path& path);

}  // namespace vemra::app::update::files
