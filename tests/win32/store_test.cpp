// The sign-in directory, the device lock, the sign-out marker and the clock in
// their Windows form, on Wine's file system and between real processes.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../signin/lock_age.hpp"
#include "../signin/race_log.hpp"
#include "child.hpp"
#include "vemra/signin/clock.hpp"
#include "vemra/signin/dir.hpp"
#include "vemra/signin/lock.hpp"
#include "vemra/signin/marker.hpp"

namespace fs = std::filesystem;
using namespace std::chrono;
using namespace vemra::signin;
using lock_test::read_file;
using win32_test::Child;
using win32_test::helper;

namespace {

// Sets environment variables (nullptr: unset) and puts them back afterwards.
class EnvGuard {
  public:
    void set(const wchar_t* name, const wchar_t* value) {
        // The old value is copied before the change, since the pointer from _wgetenv may no longer
        // hold once the environment is modified.
        const wchar_t* old = _wgetenv(name);
        saved_.emplace_back(name, old ? std::optional<std::wstring>(old) : std::nullopt);
        // _wputenv_s removes a variable that is given an empty value, so nullptr and L"" have the
        // same effect here.
        _wputenv_s(name, value ? value : L"");
    }
    ~EnvGuard() {
        // Undone in reverse, so that a variable set more than once ends with its first saved
        // value. XDG_RUNTIME_DIR is set three times in one test below; going forwards would leave
        // it as it was before the third.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            _wputenv_s(it->first.c_str(), it->second ? it->second->c_str() : L"");
    }

  private:
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved_;
};

// The Unix epoch itself gives 116444736000000000, and one second later gives 10,000,000 more.
std::uint64_t file_time(system_clock::time_point at) {
    // 100-ns units since 1601: the Unix epoch is 11,644,473,600 s later.
    return static_cast<std::uint64_t>(duration_cast<nanoseconds>(at.time_since_epoch()).count() /
                                      100) +
           116444736000000000ull;
}

// Asks only for the right to write attributes, which SetFileTime needs, and shares everything so
// that it doesn't get in the way of other handles.
void set_modified(const fs::path& path, system_clock::time_point at) {
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::uint64_t units = file_time(at);
    // FILETIME takes the low 32 bits first, then the high ones.
    FILETIME time{static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)};
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
}

class Store : public ::testing::Test {
  protected:
    // Only the root is created. The sign-in directory is left out on purpose of the setup: the
    // lock tests pass it on as a path that doesn't exist yet, and the marker tests make it
    // themselves.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() / ("store-" + std::string(info->name()) + "-" +
                                             std::to_string(GetCurrentProcessId()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        dir_ = root_ / "signin";
    }
    // The error code form doesn't throw, so a file that is still open can't turn the clean-up into
    // a failure.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path lock_file() const { return dir_ / "device.lock"; }

    fs::path root_;
    fs::path dir_;
};

}  // namespace

TEST(SigninDir, TemporaryDirectoryIsTheBaseWithoutXdgRuntimeDir) {
    // The destructor restores the environment even when an ASSERT leaves the test early.
    EnvGuard env;
    env.set(L"VEMRA_SIGNIN_DIR", nullptr);
    env.set(L"XDG_RUNTIME_DIR", nullptr);
    env.set(L"HOME", nullptr);
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    // GetTempPathW returns the length without the terminating zero, or 0 on failure.
    ASSERT_GT(n, 0u);
    EXPECT_EQ(signin_dir(), fs::path(std::wstring(temp, n)) / "vemra-signin-84222325");

    // An empty value counts as unset; a set one is the base.
    env.set(L"XDG_RUNTIME_DIR", L"");
    EXPECT_EQ(signin_dir(), fs::path(std::wstring(temp, n)) / "vemra-signin-84222325");
    env.set(L"XDG_RUNTIME_DIR", L"C:\\run");
    env.set(L"HOME", L"/home/u");
    EXPECT_EQ(signin_dir(), fs::path(L"C:\\run") / signin_dir_name("/home/u"));
    // This variable wins over the other two and is used as it stands: no folder name is added and
    // a relative path stays relative.
    env.set(L"VEMRA_SIGNIN_DIR", L"relative\\dir");
    EXPECT_EQ(signin_dir(), fs::path(L"relative\\dir"));
}

TEST(Clock, PreciseFileTimeInUnixMilliseconds) {
    constexpr std::uint64_t kEpoch = 116444736000000000ull;
    // Fractions are cut off, not rounded: 9,000 units are 0.9 ms and give 0, and 12,345,000 units
    // are 1,234.5 ms and give 1234. Times before 1970 give 0, where a plain unsigned subtraction
    // would wrap to a huge number.
    EXPECT_EQ(unix_ms_of_file_time(kEpoch + 9000), 0);         // 00:00:00.0009
    EXPECT_EQ(unix_ms_of_file_time(kEpoch + 12345000), 1234);  // 00:00:01.2345
    EXPECT_EQ(unix_ms_of_file_time(kEpoch - 1), 0);            // before 1970
    EXPECT_EQ(unix_ms_of_file_time(0), 0);

    // The reading must fall between two of the system clock, with 1 ms to spare on both sides for
    // differences between the clocks.
    const std::int64_t before = unix_ms(system_clock::now());
    const std::int64_t now = now_ms();
    const std::int64_t after = unix_ms(system_clock::now());
    EXPECT_GE(now, before - 1);
    EXPECT_LE(now, after + 1);
}

TEST_F(Store, LockTakenAndReleased) {
    {
        auto lock = acquire_lock(dir_, seconds(3));
        ASSERT_TRUE(lock.has_value()) << lock.error().text;
        EXPECT_EQ(read_file(lock_file()), std::to_string(GetCurrentProcessId()) + "\n");
        // No handle stays open: the file can be opened without any sharing.
        HANDLE file = CreateFileW(lock_file().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        // Closed before the next attempt, since this handle shares nothing and would block others
        // from the file.
        CloseHandle(file);

        // The lock doesn't nest: a second attempt is busy even in the process that holds it, and a
        // time-out of 0 doesn't wait for it.
        auto second = acquire_lock(dir_, milliseconds(0));
        ASSERT_FALSE(second.has_value());
        EXPECT_EQ(second.error().kind, LockError::Kind::Busy);
    }
    // The guard went out of scope at the brace above, and that alone removes the file.
    EXPECT_FALSE(fs::exists(lock_file()));
}

TEST_F(Store, LockFileByItsAge) {
    // The callback takes the current time when it is called, so the file has the wanted age at
    // that moment and not at the start of the test.
    lock_test::expect_lock_by_age(
        lock_test::age_cases(milliseconds(300), milliseconds(290)), dir_,
        [this](seconds age) { set_modified(lock_file(), system_clock::now() - age); },
        std::to_string(GetCurrentProcessId()));
}

TEST_F(Store, LockInAPathNamingAFileIsIoWithoutWaiting) {
    // A plain file now stands where the directory should be, so the directory can't be made.
    std::ofstream(dir_) << "not a directory";
    const auto start = steady_clock::now();
    auto lock = acquire_lock(dir_, seconds(3));
    ASSERT_FALSE(lock.has_value());
    EXPECT_EQ(lock.error().kind, LockError::Kind::Io);
    EXPECT_FALSE(lock.error().text.empty());
    // Well under the 3 s allowed: waiting can't cure this error, so it must come back at once
    // instead of being retried like a busy lock.
    EXPECT_LT(steady_clock::now() - start, milliseconds(1000));
}

TEST_F(Store, ExactlyOneOfRacingProcessesWins) {
    const int kRacers = 6;
    const fs::path go = root_ / "go";
    const fs::path release = root_ / "release";
    std::vector<std::unique_ptr<Child>> racers;
    std::vector<fs::path> outs;
    for (int i = 0; i < kRacers; ++i) {
        outs.push_back(root_ / ("racer" + std::to_string(i)));
        racers.push_back(std::make_unique<Child>(
            helper(), std::vector<std::string>{"race", dir_.string(), go.string(), release.string(),
                                               outs.back().string()}));
        // When this fails, the test returns and the Child destructors end the racers already
        // started, which would otherwise wait for the go file forever.
        ASSERT_TRUE(racers.back()->started());
    }
    // The 30 s are shared by all racers, not granted to each. The suffix ".ready" waits for the
    // racers to stand at the gate, an empty one for their results.
    auto all_there = [&](const char* suffix) {
        const auto deadline = steady_clock::now() + seconds(30);
        for (const fs::path& out : outs) {
            while (!fs::exists(out.string() + suffix)) {
                if (steady_clock::now() > deadline)
                    return false;
                std::this_thread::sleep_for(milliseconds(5));
            }
        }
        return true;
    };
    ASSERT_TRUE(all_there(".ready"));
    // Created only once all racers are polling for it, so that they try the lock as close together
    // as possible.
    std::ofstream(go).close();
    // Every result must be in before the release file appears. Otherwise the winner could let go
    // early and a slower racer would rightly take the lock too, giving two winners.
    ASSERT_TRUE(all_there(""));
    int winners = 0;
    int busy = 0;
    for (const fs::path& out : outs) {
        const std::string word = read_file(out);
        // A comparison adds 0 or 1. The word "io" counts in neither sum and so fails the checks
        // below.
        winners += word == "ok";
        busy += word == "busy";
    }
    // Checked while the winner still holds the lock, as it waits for the release file.
    EXPECT_TRUE(fs::exists(lock_file()));
    std::ofstream(release).close();
    EXPECT_EQ(winners, 1);
    EXPECT_EQ(busy, kRacers - 1);
    // Only the end of each process is checked, since the exit codes differ: 0 for the winner, 1
    // for a busy racer.
    for (auto& racer : racers)
        EXPECT_TRUE(racer->wait(seconds(10)).has_value());
    EXPECT_FALSE(fs::exists(lock_file()));
}

// Racers that keep finding a stale lock file: whoever breaks one must never
// delete the fresh file another racer has just made.
TEST_F(Store, BreakingAStaleLockNeverRemovesALiveOne) {
    const int kRacers = 4;
    const int kRounds = 200;
    const fs::path log = root_ / "holds.log";
    const fs::path stop = root_ / "stop";
    std::vector<std::unique_ptr<Child>> racers;
    for (int i = 0; i < kRacers; ++i) {
        racers.push_back(std::make_unique<Child>(
            helper(),
            std::vector<std::string>{"stale-race", dir_.string(), log.string(), stop.string()}));
        ASSERT_TRUE(racers.back()->started());
    }
    wait_for_holds(log, kRounds, seconds(120));
    // From here a racer that holds the lock deletes its file instead of leaving it stale. One that
    // has just left a stale file makes another attempt of up to 200 ms, which can still break and
    // remove it.
    std::ofstream(stop).close();
    // A racer still running after 20 s gives no value, which doesn't equal 0 and so fails as well.
    for (auto& racer : racers)
        EXPECT_EQ(racer->wait(seconds(20)), 0u);
    EXPECT_FALSE(fs::exists(lock_file())) << "a lock file is left";

    // Read after all racers have ended, so no line is still being added.
    expect_one_holder_at_a_time(log, kRounds);
}

TEST_F(Store, MarkerWrittenAndRead) {
    // Writing the marker doesn't create its directory, as the test below shows with a missing one.
    fs::create_directories(dir_);
    EXPECT_EQ(read_signed_out_at(dir_), 0);  // missing
    ASSERT_TRUE(write_signed_out_at(dir_, 1700000000000).has_value());
    EXPECT_EQ(read_file(dir_ / "signed-out-at"), "1700000000000\n");
    EXPECT_EQ(read_signed_out_at(dir_), 1700000000000);
    // A shorter value replaces the whole of a longer one.
    ASSERT_TRUE(write_signed_out_at(dir_, 42).has_value());
    // Writing over the old text without cutting it off would leave the tail of the 13 digits
    // behind.
    EXPECT_EQ(read_file(dir_ / "signed-out-at"), "42\n");
    EXPECT_EQ(read_signed_out_at(dir_), 42);

    // Written by another app with a carriage return, or damaged.
    for (const auto& [text, value] : std::vector<std::pair<std::string, std::int64_t>>{
             {"1700000000000\r\n", 1700000000000}, {"+7", 7}, {"12a", 0}, {"", 0}}) {
        // Binary mode keeps the bytes as given; text mode would turn "\r\n" into "\r\r\n". A plus
        // sign is accepted, but "12a" gives 0 and not 12: trailing letters spoil the whole value.
        std::ofstream(dir_ / "signed-out-at", std::ios::binary) << text;
        EXPECT_EQ(read_signed_out_at(dir_), value) << text;
    }
    // Open elsewhere while it is rewritten: every access shares.
    HANDLE reader = CreateFileW((dir_ / "signed-out-at").c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // The reader's handle is still open here and shares reading, writing and deleting, so the
    // write has to succeed beside it.
    EXPECT_TRUE(write_signed_out_at(dir_, 5).has_value());
    CloseHandle(reader);
    EXPECT_EQ(read_signed_out_at(dir_), 5);
}

TEST_F(Store, DirectoryInThePlaceOfTheMarker) {
    // Makes the sign-in directory and, inside it, a directory with the marker's name.
    fs::create_directories(dir_ / "signed-out-at");
    EXPECT_EQ(read_signed_out_at(dir_), 0);
    auto written = write_signed_out_at(dir_, 42);
    ASSERT_FALSE(written.has_value());
    // Told apart from a general failure, and the directory in the way is left alone. Reading it
    // gives 0, the same as a missing marker.
    EXPECT_EQ(written.error(), MarkerWriteError::NotRegular);
    EXPECT_TRUE(fs::is_directory(dir_ / "signed-out-at"));

    // No directory at all: a failure, not a crash.
    auto nowhere = write_signed_out_at(root_ / "missing", 42);
    ASSERT_FALSE(nowhere.has_value());
    EXPECT_EQ(nowhere.error(), MarkerWriteError::Failed);
    EXPECT_EQ(read_signed_out_at(root_ / "missing"), 0);
}
