#pragma once
// The process-wide asynchronous runtime: worker threads for detached command
// tasks (C++20 coroutines on asio) and a pool for blocking work. Created on
// first use; lives as long as the process.

#include <exception>
#include <expected>
#include <optional>
#include <type_traits>
#include <utility>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

namespace shell::runtime {

asio::thread_pool& workers();   // runs command tasks
asio::thread_pool& blocking();  // runs blocking jobs

// Starts `task` on the workers, detached: nobody waits for it or cancels it.
void spawn(asio::awaitable<void> task);

// A blocking job ended without a result (it threw).
struct JoinError {};

// Runs `job` on the blocking pool and resumes the awaiting task on a worker
// when it is done; no worker is held while the job runs.
template <class F>
asio::awaitable<std::expected<std::invoke_result_t<F>, JoinError>> run_blocking(F job) {
    using R = std::invoke_result_t<F>;
    co_await asio::post(blocking().get_executor(), asio::use_awaitable);
    std::optional<std::expected<R, JoinError>> out;
    try {
        out.emplace(job());
    } catch (...) {
        out.emplace(std::unexpected(JoinError{}));
    }
    co_await asio::post(workers().get_executor(), asio::use_awaitable);
    co_return std::move(*out);
}

}  // namespace shell::runtime
