#include <algorithm>
#include <limits>

#include "vemra/signin/clock.hpp"
#include "vemra/signin/dir.hpp"
#include "vemra/signin/lock.hpp"
#include "vemra/signin/marker.hpp"
#include "vemra/signin/signin.hpp"

namespace vemra::signin {

namespace {

// At least one more than the old marker, so that every sign-out is noticed
// even when the clock stands still or goes back; a marker already at the
// largest value cannot grow, and then the current time is written.
std::int64_t next_marker(std::int64_t now, std::int64_t old) {
    if (old == std::numeric_limits<std::int64_t>::max()) {
        return now;
    }
    return std::max(now, old + 1);
}

}  // namespace

std::expected<bool, SigninFail> sign_out_shared(const SigninContext& context) {
    auto lock = acquire_lock(context.dir, context.lock_timeout);
    if (!lock) {
        return std::unexpected(SigninFail::busy());
    }
    // The guard releases the lock on every path below, after all the steps.
    auto record = read_shared_record(context.credential);
    if (!record) {
        return std::unexpected(SigninFail::no_vault());
    }
    const bool had_record = record->has_value();
    if (had_record) {
        auth_logout(context.client, (*record)->refresh_token);
    }
    if (!vault_delete(context.credential)) {
        return std::unexpected(SigninFail::no_vault());
    }
    (void)create_signin_dir(context.dir);
    std::int64_t value = next_marker(now_ms(), read_signed_out_at(context.dir));
    // A marker that cannot be written is not reported (the other apps just do
    // not notice this sign-out), but something other than a regular file in
    // its place is: nothing would ever write the marker there.
    auto written = write_signed_out_at(context.dir, value);
    lock->release();
    if (!written && written.error() == MarkerWriteError::NotRegular) {
        return std::unexpected(SigninFail::other("io"));
    }
    return had_record;
}

}  // namespace vemra::signin
