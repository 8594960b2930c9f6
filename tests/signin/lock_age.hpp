#pragma once
// The device lock against lock files of given ages, for the Linux and the
// Windows lock tests, each setting a file's age its own way.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "vemra/signin/lock.hpp"

namespace lock_test {

// The whole content of a file; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct AgeCase {
    const char* what;
    std::chrono::seconds age;  // negative: a modification time in the future
    std::chrono::milliseconds timeout;
    bool taken;
    // Bounds on the time from planting the file to the outcome.
    std::chrono::milliseconds at_least;
    std::chrono::milliseconds below;
};

// The four ages; the fresh one (12 s old) is waited for `fresh_timeout`,
// which takes at least `fresh_at_least`.
inline std::vector<AgeCase> age_cases(std::chrono::milliseconds fresh_timeout,
                                      std::chrono::milliseconds fresh_at_least) {
    using namespace std::chrono;
    const auto none = milliseconds::max();
    return {
        // Still fresh when the time-out has passed: busy, and left in place.
        {"12 s old", seconds(12), fresh_timeout, false, fresh_at_least, none},
        // The waiter keeps polling and takes it once it is past 20 s.
        {"19 s old, waited past 20 s", seconds(19), seconds(3), true, milliseconds(950), none},
        {"21 s old, stale", seconds(21), seconds(3), true, milliseconds(0), milliseconds(1000)},
        {"an hour in the future", seconds(-3600), milliseconds(300), false, milliseconds(290),
         none},
    };
}

// Each case in the Sign-in directory `dir`: a lock file "1\n" is left there,
// `set_age` gives it the case's age, and the lock is tried with the case's
// time-out, within its bounds. A taken lock's file holds `pid`; a busy one
// leaves the planted file in place.
inline void expect_lock_by_age(const std::vector<AgeCase>& cases, const std::filesystem::path& dir,
                               const std::function<void(std::chrono::seconds)>& set_age,
                               const std::string& pid) {
    using namespace std::chrono;
    namespace signin = vemra::signin;
    const std::filesystem::path file = dir / "device.lock";
    for (const AgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = steady_clock::now();
        std::filesystem::create_directories(dir);
        std::ofstream(file, std::ios::binary) << "1\n";
        set_age(c.age);
        auto lock = signin::acquire_lock(dir, c.timeout);
        const auto took = duration_cast<milliseconds>(steady_clock::now() - start);
        EXPECT_GE(took, c.at_least);
        EXPECT_LT(took, c.below);
        if (c.taken) {
            ASSERT_TRUE(lock.has_value());
            EXPECT_EQ(read_file(file), pid + "\n");
            signin::release_lock(*lock);
        } else {
            ASSERT_FALSE(lock.has_value());
            EXPECT_EQ(lock.error().kind, signin::LockError::Kind::Busy);
            EXPECT_EQ(read_file(file), "1\n");  // left in place
            std::filesystem::remove(file);
        }
    }
}

}  // namespace lock_test
