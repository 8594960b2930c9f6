#pragma once
// Windows file times: 100-nanosecond units since 1601-01-01 00:00 UTC.

#include <windows.h>

#include <cstdint>

namespace vemra::signin::win32 {

inline std::uint64_t file_time_units(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The precise system time.
inline std::uint64_t now_file_time_units() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return file_time_units(now);
}

}  // namespace vemra::signin::win32
