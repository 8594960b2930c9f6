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

// How many forget-here commands of this process are between the start of
// their sign-out and their taking over of the marker it wrote. While one is,
// the sign-out check leaves a newer marker to it: that marker is this
// process's own sign-out, and the command resets its window itself.
extern std::atomic<int> own_sign_outs_running;

// Counts one such command in `own_sign_outs_running` for its lifetime.
class OwnSignOut {
  public:
    OwnSignOut() { own_sign_outs_running.fetch_add(1); }
    ~OwnSignOut() { own_sign_outs_running.fetch_sub(1); }
    OwnSignOut(const OwnSignOut&) = delete;
    OwnSignOut& operator=(const OwnSignOut&) = delete;
};

}  // namespace vemra::app_signin
