// The device lock between real processes and against lock files of given ages.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "lock_age.hpp"
#include "race_log.hpp"
#include "vemra/signin/clock.hpp"
#include "vemra/signin/lock.hpp"

namespace fs = std::filesystem;
using namespace std::chrono;
using namespace vemra::signin;
using lock_test::read_file;
using signin_test::Child;

namespace {

// Gives each test a path of its own, built from the test name and the process id. dir_ is the
// "signin" directory inside it and does not exist at the start, so acquire_lock has to create it.
// Setup and cleanup remove the parent, which also takes the helper files some tests put beside
// dir_.
class DeviceLock : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(::testing::TempDir()) /
               ("lock-" + std::string(info->name()) + "-" + std::to_string(::getpid())) / "signin";
        fs::remove_all(dir_.parent_path());
    }
    void TearDown() override { fs::remove_all(dir_.parent_path()); }

    fs::path lock_file() const { return dir_ / "device.lock"; }

    // Sets the lock file's modification time age in the past (a negative
    // age: in the future).
    void set_age(seconds age) {
        auto when = system_clock::now() - age;
        // The time is split because utimensat wants tv_nsec below one second: 1700000000500000000
        // ns becomes 1700000000 s and 500000000 ns. Access and modification time get the same
        // value.
        auto ns = duration_cast<nanoseconds>(when.time_since_epoch()).count();
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = ns / 1000000000;
        times[0].tv_nsec = times[1].tv_nsec = ns % 1000000000;
        ASSERT_EQ(::utimensat(AT_FDCWD, lock_file().c_str(), times, 0), 0);
    }

    fs::path dir_;
};

}  // namespace

TEST_F(DeviceLock, TakenAndReleasedWithGuard) {
    {
        auto lock = acquire_lock(dir_, seconds(3));
        ASSERT_TRUE(lock.has_value());
        EXPECT_EQ(read_file(lock_file()), std::to_string(::getpid()) + "\n");
        // The mask leaves out the set-id and sticky bits, so only the 0700 part is compared; the
        // lock file is held to 0600 in the same way.
        EXPECT_EQ(fs::status(dir_).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(fs::status(lock_file()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);

        // The same process is excluded too: there is no in-process lock.
        auto second = acquire_lock(dir_, milliseconds(0));
        ASSERT_FALSE(second.has_value());
        EXPECT_EQ(second.error().kind, LockError::Kind::Busy);

        // Moving hands over the duty to remove the file. The old guard is disarmed, so the file is
        // removed once, when moved goes out of scope, and the move itself must leave it in place.
        LockGuard moved = std::move(*lock);
        EXPECT_FALSE(lock->armed());
        EXPECT_TRUE(fs::exists(lock_file()));
    }
    EXPECT_FALSE(fs::exists(lock_file()));

    auto again = acquire_lock(dir_, seconds(3));
    ASSERT_TRUE(again.has_value());
    release_lock(*again);
    EXPECT_FALSE(again->armed());
    EXPECT_FALSE(fs::exists(lock_file()));
    // A second release does nothing, even when someone else holds the lock now.
    auto other = acquire_lock(dir_, seconds(3));
    ASSERT_TRUE(other.has_value());
    // again was disarmed by its first release. If it still acted on the path, it would delete the
    // file that now belongs to other.
    release_lock(*again);
    EXPECT_TRUE(fs::exists(lock_file()));
}

TEST_F(DeviceLock, LockFileByItsAge) {
    // The 12 s old file is about 15 s old when the 3 s time-out ends, still short of the 20 s
    // limit, so the result must be busy. The lower bound of 2900 ms leaves 100 ms for timer
    // inaccuracy.
    lock_test::expect_lock_by_age(
        lock_test::age_cases(seconds(3), milliseconds(2900)), dir_,
        [this](seconds age) { set_age(age); }, std::to_string(::getpid()));
}

TEST_F(DeviceLock, PathNamingAFileIsIoWithoutWaiting) {
    // Only the parent is made, so that dir_ itself can be created as a plain file.
    fs::create_directories(dir_.parent_path());
    std::ofstream(dir_) << "not a directory";
    auto start = steady_clock::now();
    auto lock = acquire_lock(dir_, seconds(3));
    ASSERT_FALSE(lock.has_value());
    EXPECT_EQ(lock.error().kind, LockError::Kind::Io);
    EXPECT_FALSE(lock.error().text.empty());
    // Waiting cannot cure this error, so it must come well before the 3 s time-out is used up.
    EXPECT_LT(steady_clock::now() - start, milliseconds(1000));

    // A file inside the path is just as unusable.
    auto deeper = acquire_lock(dir_ / "below", seconds(3));
    ASSERT_FALSE(deeper.has_value());
    EXPECT_EQ(deeper.error().kind, LockError::Kind::Io);
}

TEST_F(DeviceLock, ExactlyOneOfRacingProcessesWins) {
    // The racers go together once all are ready, and the winner holds the
    // lock until every racer has told its outcome.
    const int kRacers = 6;
    fs::create_directories(dir_.parent_path());
    // The signal files lie beside dir_, not in it, so they cannot disturb the directory under
    // test.
    const fs::path go = dir_.parent_path() / "go";
    const fs::path release = dir_.parent_path() / "release";
    std::vector<std::unique_ptr<Child>> racers;
    for (int i = 0; i < kRacers; ++i) {
        racers.push_back(std::make_unique<Child>(
            std::vector<std::string>{"race", dir_.string(), go.string(), release.string()}));
        ASSERT_TRUE(racers.back()->started());
    }
    for (auto& racer : racers) {
        ASSERT_EQ(racer->read_line(seconds(10)), "ready");
    }
    std::ofstream(go).close();
    int winners = 0;
    int busy = 0;
    for (auto& racer : racers) {
        auto line = racer->read_line(seconds(10));
        ASSERT_TRUE(line.has_value());
        // Each comparison adds 0 or 1. Any other line counts for neither, so totals of 1 and 5
        // also show that no racer reported something else.
        winners += *line == "ok";
        busy += *line == "busy";
    }
    // Checked before the release file is made, while the winner must still be holding the lock.
    EXPECT_TRUE(fs::exists(lock_file()));
    std::ofstream(release).close();
    EXPECT_EQ(winners, 1);
    EXPECT_EQ(busy, kRacers - 1);
    for (auto& racer : racers) {
        EXPECT_TRUE(racer->wait(seconds(10)).has_value());
    }
    EXPECT_FALSE(fs::exists(lock_file()));
}

// Racers that keep finding a stale lock file: whoever breaks one must never
// delete the fresh file another racer has just made, so no two ever hold the
// lock at once.
TEST_F(DeviceLock, BreakingAStaleLockNeverRemovesALiveOne) {
    const int kRacers = 6;
    const int kRounds = 500;
    fs::create_directories(dir_.parent_path());
    const fs::path log = dir_.parent_path() / "holds.log";
    const fs::path stop = dir_.parent_path() / "stop";
    std::vector<std::unique_ptr<Child>> racers;
    for (int i = 0; i < kRacers; ++i) {
        racers.push_back(std::make_unique<Child>(
            std::vector<std::string>{"stale-race", dir_.string(), log.string(), stop.string()}));
        ASSERT_TRUE(racers.back()->started());
    }
    for (auto& racer : racers) {
        ASSERT_EQ(racer->read_line(seconds(10)), "ready");
    }
    // The racers run until the log shows 500 holds or 60 s have passed, and only then are told to
    // stop. The log is judged after all of them have ended, when nothing can be added to it.
    wait_for_holds(log, kRounds, seconds(60));
    std::ofstream(stop).close();
    for (auto& racer : racers) {
        EXPECT_EQ(racer->wait(seconds(10)), 0);
    }
    EXPECT_FALSE(fs::exists(lock_file())) << "a lock file is left";

    expect_one_holder_at_a_time(log, kRounds);
}

TEST_F(DeviceLock, WaiterGetsTheLockWhenTheHolderReleases) {
    Child holder({"acquire", dir_.string(), "0", "600"});
    ASSERT_EQ(holder.read_line(seconds(5)), "ok");
    // The holder has reported the lock as its own, so this call has to wait. Its file is only
    // moments old and cannot reach 20 s within the 3 s time-out, so success must come from the
    // release.
    auto lock = acquire_lock(dir_, seconds(3));
    EXPECT_TRUE(lock.has_value());
}

TEST_F(DeviceLock, KilledHolderLeavesALockThatGoesStale) {
    Child holder({"hold", dir_.string()});
    ASSERT_EQ(holder.read_line(seconds(5)), "held");
    // A killed process runs no cleanup, so its file stays behind with its pid in it.
    holder.kill_now();
    ASSERT_TRUE(fs::exists(lock_file()));
    EXPECT_EQ(read_file(lock_file()), std::to_string(holder.pid()) + "\n");

    // The holder is dead, yet the lock is still busy: the age of the file decides, not whether the
    // process lives.
    auto fresh = acquire_lock(dir_, milliseconds(200));
    ASSERT_FALSE(fresh.has_value());
    EXPECT_EQ(fresh.error().kind, LockError::Kind::Busy);

    // Twenty seconds later (set back instead of waited for).
    set_age(seconds(21));
    auto start = steady_clock::now();
    auto lock = acquire_lock(dir_, seconds(3));
    ASSERT_TRUE(lock.has_value());
    // An age of 21 s is already past the limit, so the lock must be taken at once and not near the
    // end of the 3 s.
    EXPECT_LT(steady_clock::now() - start, milliseconds(1000));
}
