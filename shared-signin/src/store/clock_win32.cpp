// The clock on Windows: the precise system file time.

#include <windows.h>

#include "vemra/signin/clock.hpp"

namespace vemra::signin {

std::int64_t now_ms() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return unix_ms_of_file_time((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) |
                                now.dwLowDateTime);
}

}  // namespace vemra::signin
