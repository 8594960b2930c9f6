#pragma once
// Carrying work to the GTK event loop from any thread.
//
// The thread that runs the application's event loop is the only one that
// touches GTK and WebKit. Work asked for on that thread runs in place; work
// from another thread is queued on the default main context. Once the loop
// has ended nothing can be delivered any more, and waiting callers fail
// instead of waiting for ever.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "shell/result.hpp"

namespace shell::gtk {

// Makes the calling thread the event-loop thread.
void claim_loop_thread();
bool on_loop_thread();
// Whether the event loop still delivers queued work.
void set_loop_alive(bool alive);
bool loop_alive();

inline constexpr const char* kLoopGone = "the event loop has ended";

// Runs `fn` on the event-loop thread: in place there, queued elsewhere.
// False when it cannot be delivered (the loop has ended).
bool post(std::function<void()> fn);

// Queues `fn` on the event loop even when called on the loop thread.
bool post_later(std::function<void()> fn);

// Runs `fn` on the event-loop thread and gives its result: in place there,
// else waits for the loop. `R` is a `Result<T>` or a `Status`.
template <class R>
R call(std::function<R()> fn) {
    if (on_loop_thread())
        return fn();
    struct Waiter {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<R> value;
    };
    auto waiter = std::make_shared<Waiter>();
    bool queued = post([waiter, fn = std::move(fn)] {
        R result = fn();
        std::lock_guard lock(waiter->mutex);
        waiter->value.emplace(std::move(result));
        waiter->done.notify_all();
    });
    if (!queued)
        return fail(kLoopGone);
    std::unique_lock lock(waiter->mutex);
    while (!waiter->value) {
        if (!loop_alive())
            return fail(kLoopGone);
        waiter->done.wait_for(lock, std::chrono::milliseconds(20));
    }
    return std::move(*waiter->value);
}

}  // namespace shell::gtk
