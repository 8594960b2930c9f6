#pragma once
// The sign-out marker: "signed-out-at" in the sign-in directory, the Unix
// milliseconds of the last shared sign-out followed by "\n".

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>

namespace vemra::signin {

inline constexpr std::string_view kMarkerFileName = "signed-out-at";
inline constexpr std::string_view kLockFileName = "device.lock";

// The marker's value; 0 when the content is not valid UTF-8 or, once trimmed
// of white space, not a signed 64-bit decimal integer.
std::int64_t parse_signed_out_at(std::string_view content);

// parse_signed_out_at of the marker file; 0 when it is missing or unreadable.
// Never fails; takes no lock.
std::int64_t read_signed_out_at(const std::filesystem::path& dir);

enum class MarkerWriteError {
    // Something other than a regular file (a FIFO, a directory, a socket)
    // stands in its place; it is left alone, and nothing waits for it.
    NotRegular,
    // It could not be created, truncated or written.
    Failed,
};

// Creates or truncates the marker file (owner-only) and writes value and "\n".
// Never blocks: the file is opened without waiting and used only when it is a
// regular file.
std::expected<void, MarkerWriteError> write_signed_out_at(const std::filesystem::path& dir,
                                                          std::int64_t value);

}  // namespace vemra::signin
