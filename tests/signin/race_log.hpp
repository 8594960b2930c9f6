// The log of processes racing over a stale lock: each writes "stale <pid>"
// when it breaks a stale lock file, "enter <pid>" once it holds the lock and
// "leave <pid>" before it lets go. Never two holders at once, every round
// held, and most holds begun by breaking the file the holder before left.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

// Waits until the log has `rounds` holds, or `timeout` has passed.
inline void wait_for_holds(const std::filesystem::path& log, int rounds,
                           std::chrono::milliseconds timeout) {
    auto holds = [&] {
        std::ifstream in(log);
        int count = 0;
        for (std::string line; std::getline(in, line);)
            count += line.starts_with("enter ");
        return count;
    };
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (holds() < rounds && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

inline void expect_one_holder_at_a_time(const std::filesystem::path& log, int rounds) {
    std::ifstream in(log);
    std::string holder;  // the pid in its hold, empty when nobody holds
    bool after_stale = false;
    int holds = 0;
    int stale_breaks = 0;
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        ASSERT_NE(space, std::string::npos) << line;
        const std::string what = line.substr(0, space);
        const std::string pid = line.substr(space + 1);
        if (what == "enter") {
            ASSERT_EQ(holder, "") << "entered while " << holder << " holds: " << line;
            holder = pid;
            ++holds;
            stale_breaks += after_stale;
        } else if (what == "leave") {
            ASSERT_EQ(holder, pid) << line;
            holder.clear();
        }
        after_stale = what == "stale";
    }
    EXPECT_GE(holds, rounds);
    EXPECT_GE(stale_breaks, rounds / 2);
}
