// The process-wide runtime: detached tasks and awaited blocking jobs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <stdexcept>

#include "shell/runtime.hpp"

namespace {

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

asio::awaitable<void> check_resumed_on_worker(std::promise<bool>& on_worker) {
    co_await rt::run_blocking([] { return 0; });
    on_worker.set_value(rt::workers().get_executor().running_in_this_thread());
}

asio::awaitable<void> wait_for_release(std::latch& release, std::atomic<int>& done, int jobs,
                                       std::promise<void>& all_done) {
    auto r = co_await rt::run_blocking([&release] {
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

asio::awaitable<void> releaser(std::latch& release, std::promise<void>& worker_ran) {
    worker_ran.set_value();
    release.count_down();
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

TEST(Runtime, TaskResumesOnAWorker) {
    std::promise<bool> on_worker;
    rt::spawn(check_resumed_on_worker(on_worker));
    auto f = on_worker.get_future();
    ASSERT_EQ(f.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(f.get());
}

// More blocking jobs than there are threads in either pool, all stuck until a
// later task releases them: the awaiting tasks must not hold the workers.
TEST(Runtime, BlockedJobsDoNotStarveWorkers) {
    constexpr int kJobs = 16;
    std::latch release(1);
    std::atomic<int> done{0};
    std::promise<void> all_done;
    for (int i = 0; i < kJobs; ++i)
        rt::spawn(wait_for_release(release, done, kJobs, all_done));
    std::promise<void> worker_ran;
    rt::spawn(releaser(release, worker_ran));
    auto ran = worker_ran.get_future();
    ASSERT_EQ(ran.wait_for(30s), std::future_status::ready) << "a worker was starved";
    auto f = all_done.get_future();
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
