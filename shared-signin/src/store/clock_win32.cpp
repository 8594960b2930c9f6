// The clock on Windows: the precise system file time.

#include "../common/win32_time.hpp"
#include "vemra/signin/clock.hpp"

namespace vemra::signin {

std::int64_t now_ms() {
    return unix_ms_of_file_time(win32::now_file_time_units());
}

}  // namespace vemra::signin
