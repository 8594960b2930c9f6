#pragma once
// The device lock: "device.lock" in the sign-in directory, taken with
// create-new. The only exclusion between processes (and apps) for every
// operation on the shared record. A lock file more than 20 s old is stale.

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

namespace vemra::signin {

// The held device lock; the lock file is removed when the guard goes out of
// scope (or on release_lock), on every path.
class LockGuard {
  public:
    explicit LockGuard(std::filesystem::path path) : path_(std::move(path)), armed_(true) {}
    LockGuard(LockGuard&& other) noexcept;
    LockGuard& operator=(LockGuard&& other) noexcept;
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;
    ~LockGuard() { release(); }

    // Deletes the lock file if armed (a failure is ignored), then disarms.
    void release() noexcept;

    const std::filesystem::path& path() const { return path_; }
    bool armed() const { return armed_; }

  private:
    std::filesystem::path path_;
    bool armed_;
};

struct LockError {
    enum class Kind { Busy, Io };
    Kind kind;
    std::string text;  // the system's message for Io; empty for Busy

    static LockError busy() { return {Kind::Busy, {}}; }
    static LockError io(std::string text) { return {Kind::Io, std::move(text)}; }
};

// How old a lock file must be (strictly more) before anyone may delete it.
inline constexpr std::chrono::seconds kStaleLockAge{20};
// The pause between two attempts.
inline constexpr std::chrono::milliseconds kLockPoll{40};
// What every caller passes as the time-out.
inline constexpr std::chrono::seconds kLockTimeout{3};

// Creates dir (with parents), then tries to create dir/"device.lock" every
// 40 ms until the time-out has passed. Blocks the calling thread.
std::expected<LockGuard, LockError> acquire_lock(const std::filesystem::path& dir,
                                                 std::chrono::nanoseconds timeout);

inline void release_lock(LockGuard& guard) noexcept {
    guard.release();
}

}  // namespace vemra::signin
