#pragma once
// The sign-out marker value this process last took over or acted on.

#include <atomic>
#include <cstdint>

namespace vemra::app_signin {

// Process-wide, 0 at process start and never reset. Read with plain atomic
// loads; written with atomic exchanges whose old value is not used, by the
// start-up sign-in (on every start with the shared sign-in on, before the
// device lock), by the sign-out check when it finds a newer marker, and by the
// forget-here command after its sign-out.
extern std::atomic<std::int64_t> last_seen_sign_out;

}  // namespace vemra::app_signin
