// The process-wide runtime: detached tasks and awaited blocking jobs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "shell/runtime.hpp"

namespace {

// A gate that opens once and lets every waiter through. (Not std::latch: the
// Windows build's standard library can leave one of its waiters asleep.)
class Gate {
  public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

using namespace std::chrono_literals;
namespace rt = shell::runtime;

// Coroutines take what they use as parameters: a capturing lambda would be
// gone before its coroutine resumes.
asio::awaitable<void> fetch_value(std::promise<int>& result) {
    auto r = co_await rt::run_blocking([] { return 41 + 1; });
    result.set_value(r ? *r : -1);
}

asio::awaitable<void> fetch_throwing(std::promise<bool>& joined) {
    auto r = co_await rt::run_blocking([]() -> int { throw std::runtime_error("boom"); });
    joined.set_value(!r.has_value());
}

asio::awaitable<void> check_threads(std::promise<std::pair<bool, bool>>& threads) {
    auto r = co_await rt::run_blocking(
        [] { return rt::blocking().get_executor().running_in_this_thread(); });
    threads.set_value({r && *r, rt::workers().get_executor().running_in_this_thread()});
}

asio::awaitable<void> wait_for_release(Gate& release, std::atomic<int>& started,
                                       std::atomic<int>& done, int jobs,
                                       std::promise<void>& all_done) {
    auto r = co_await rt::run_blocking([&release, &started] {
        started.fetch_add(1);
        release.wait();
        return true;
    });
    if (r && done.fetch_add(1) + 1 == jobs)
        all_done.set_value();
}

asio::awaitable<void> throw_then_nothing() {
    co_await rt::run_blocking([] { return 0; });
    throw std::runtime_error("task failed");
}

// Opens the gate once, whoever comes first.
void release_once(Gate& release, std::atomic<bool>& released) {
    if (!released.exchange(true))
        release.open();
}

asio::awaitable<void> releaser(Gate& release, std::atomic<bool>& released,
                               std::promise<void>& worker_ran) {
    worker_ran.set_value();
    release_once(release, released);
    co_return;
}

TEST(Runtime, TaskGetsTheBlockingJobsValue) {
    std::promise<int> result;
    rt::spawn(fetch_value(result));
    auto f = result.get_future();
    ASSERT_EQ(f.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(f.get(), 42);
}

TEST(Runtime, ThrowingJobGivesJoinError) {
    std::promise<bool> joined;
    rt::spawn(fetch_throwing(joined));
    auto f = joined.get_future();
    ASSERT_EQ(f.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(f.get());
}

TEST(Runtime, JobRunsOnTheBlockingPoolAndTaskResumesOnAWorker) {
    std::promise<std::pair<bool, bool>> threads;
    rt::spawn(check_threads(threads));
    auto f = threads.get_future();
    ASSERT_EQ(f.wait_for(30s), std::future_status::ready);
    auto [job_on_blocking, resumed_on_worker] = f.get();
    EXPECT_TRUE(job_on_blocking);
    EXPECT_TRUE(resumed_on_worker);
}

// More blocking jobs than there are workers, all stuck until a later task
// releases them: every blocking thread takes one, and the awaiting tasks must
// not hold the workers.
TEST(Runtime, BlockedJobsDoNotStarveWorkers) {
    constexpr int kJobs = 16;
    constexpr int kBlockingThreads = 8;
    Gate release;
    std::atomic<int> started{0};
    std::atomic<int> done{0};
    std::promise<void> all_done;
    for (int i = 0; i < kJobs; ++i)
        rt::spawn(wait_for_release(release, started, done, kJobs, all_done));
    // Waiting until the blocking pool is full puts the releaser behind jobs
    // that would hold every worker if they ran there.
    for (auto until = std::chrono::steady_clock::now() + 30s;
         started.load() < kBlockingThreads && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(started.load(), kBlockingThreads);
    std::atomic<bool> released{false};
    std::promise<void> worker_ran;
    rt::spawn(releaser(release, released, worker_ran));
    auto ran = worker_ran.get_future();
    auto f = all_done.get_future();
    if (ran.wait_for(30s) != std::future_status::ready) {
        // Let the stuck jobs and the releaser end before the test does.
        release_once(release, released);
        ran.wait();
        f.wait();
        FAIL() << "a worker was starved";
    }
    ASSERT_EQ(f.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(done.load(), kJobs);
}

// A detached task that throws ends quietly; the workers go on.
TEST(Runtime, ThrowingTaskLeavesWorkersRunning) {
    for (int i = 0; i < 8; ++i)
        rt::spawn(throw_then_nothing());
    std::promise<int> result;
    rt::spawn(fetch_value(result));
    auto f = result.get_future();
    ASSERT_EQ(f.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(f.get(), 42);
}

TEST(Runtime, PoolsAreCreatedOnce) {
    EXPECT_EQ(&rt::workers(), &rt::workers());
    EXPECT_EQ(&rt::blocking(), &rt::blocking());
    EXPECT_NE(static_cast<void*>(&rt::workers()), static_cast<void*>(&rt::blocking()));
}

}  // namespace
