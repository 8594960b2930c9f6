/*
 * Holds the process-wide atomics that the start-up sign-in and sign-out check share.
 */
#include "vemra/app_signin/sign_out_state.hpp"

namespace vemra::app_signin {

std::atomic<std::int64_t> last_seen_sign_out{0};
std::atomic<int> own_sign_outs_running{0};

}  // namespace vemra::app_signin
