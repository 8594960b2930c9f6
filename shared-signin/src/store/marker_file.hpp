#pragma once
// The marker file's operations, one form per operating system; what the
// marker holds and where it lies are in marker.cpp.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vemra/signin/marker.hpp"

namespace vemra::signin::marker_file {

// The content of the regular file at `path`, opened without waiting: nothing
// when it is missing, something other than a regular file, or unreadable.
std::optional<std::string> read_regular(const std::filesystem::path& path);

// Makes `text` the content of the file at `path`, creating it owner-only. It
// is opened without waiting and emptied only once it is known to be a regular
// file; anything else in its place is NotRegular and left alone.
std::expected<void, MarkerWriteError> write_regular(const std::filesystem::path& path,
                                                    std::string_view text);

}  // namespace vemra::signin::marker_file
