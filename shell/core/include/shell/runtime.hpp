#pragma once
// The process-wide asynchronous runtime: worker threads for detached command
// tasks (C++20 coroutines on asio) and a pool for blocking work. Created on
// first use; lives as long as the process.

#include <exception>
#include <expected>
#include <optional>
#include <type_traits>
#include <utility>

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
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
    using Out = std::expected<std::invoke_result_t<F>, JoinError>;
    // The job is posted as a plain function, so it runs on a thread of the
    // blocking pool; the awaiting task's handler carries the task's own
    // executor and is posted back to it with the result.
    co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Out)>(
        [](auto handler, F job) {
            asio::post(blocking(), [handler = std::move(handler), job = std::move(job)]() mutable {
                std::optional<Out> out;
                try {
                    out.emplace(job());
                } catch (...) {
                    out.emplace(std::unexpected(JoinError{}));
                }
                auto executor = asio::get_associated_executor(handler, workers().get_executor());
                asio::post(executor,
                           [handler = std::move(handler), out = std::move(*out)]() mutable {
                               std::move(handler)(std::move(out));
                           });
            });
        },
        asio::use_awaitable, std::move(job));
}

}  // namespace shell::runtime
