#pragma once
// Wall-clock time of the shared sign-in: whole Unix milliseconds, 0 for no time.

#include <chrono>
#include <cstdint>

namespace vemra::signin {

// Whole milliseconds since 1970 (the sub-millisecond part truncated), 0 for a
// time before 1970.
std::int64_t unix_ms(std::chrono::system_clock::time_point at);

// unix_ms of a Windows file time: 100-nanosecond units since 1601-01-01
// 00:00 UTC.
std::int64_t unix_ms_of_file_time(std::uint64_t units_since_1601);

// unix_ms of the current time (on Windows the precise file time).
std::int64_t now_ms();

}  // namespace vemra::signin
