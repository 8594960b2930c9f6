#include "vemra/signin/clock.hpp"

namespace vemra::signin {

std::int64_t now_ms() {
    return unix_ms(std::chrono::system_clock::now());
}

}  // namespace vemra::signin
