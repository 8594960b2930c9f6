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

std::int64_t now_ms() {
    return unix_ms(std::chrono::system_clock::now());
}

}  // namespace vemra::signin
