#include "vemra/signin/lock.hpp"

#include <string>
#include <thread>

#include "lock_file.hpp"
#include "vemra/signin/dir.hpp"
#include "vemra/signin/marker.hpp"

namespace vemra::signin {

LockGuard::LockGuard(LockGuard&& other) noexcept
    : path_(std::move(other.path_)), armed_(other.armed_) {
    other.armed_ = false;
}

LockGuard& LockGuard::operator=(LockGuard&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        armed_ = other.armed_;
        other.armed_ = false;
    }
    return *this;
}

void LockGuard::release() noexcept {
    if (armed_) {
        lock_file::remove(path_);
        armed_ = false;
    }
}

std::expected<LockGuard, LockError> acquire_lock(const std::filesystem::path& dir,
                                                 std::chrono::nanoseconds timeout) {
    if (auto error = create_signin_dir(dir)) {
        return std::unexpected(LockError::io(std::move(*error)));
    }
    const auto path = dir / kLockFileName;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        std::string error;
        switch (lock_file::try_create(path, error)) {
            case lock_file::Attempt::Taken:
                return LockGuard(path);
            case lock_file::Attempt::Failed:
                return std::unexpected(LockError::io(std::move(error)));
            case lock_file::Attempt::Exists:
                if (lock_file::break_stale(path)) {
                    continue;  // retry at once
                }
                break;
        }
        if (std::chrono::steady_clock::now() - start >= timeout) {
            return std::unexpected(LockError::busy());
        }
        std::this_thread::sleep_for(kLockPoll);
    }
}

}  // namespace vemra::signin
