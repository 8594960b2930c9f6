/*
 * Turns system clock times and 1601-based counts into Unix milliseconds, with 0 for anything
 * before 1970.
 */
#include "vemra/signin/clock.hpp"

namespace vemra::signin {

std::int64_t unix_ms(std::chrono::system_clock::time_point at) {
    auto since = at.time_since_epoch();
    if (since < std::chrono::system_clock::duration::zero()) {
        return 0;
    }
    // Truncates the sub-millisecond part.
    return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

std::int64_t unix_ms_of_file_time(std::uint64_t units_since_1601) {
    // 1601-01-01 to 1970-01-01: 11,644,473,600 s.
    constexpr std::uint64_t kUnixEpoch = 116444736000000000u;
    // Tested before the unsigned subtraction, which would otherwise wrap to a huge value.
    if (units_since_1601 < kUnixEpoch) {
        return 0;
    }
    // 10000 units make a millisecond: kUnixEpoch + 25000 gives 2.
    return static_cast<std::int64_t>((units_since_1601 - kUnixEpoch) / 10000);
}

}  // namespace vemra::signin
