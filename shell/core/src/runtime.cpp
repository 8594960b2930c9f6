// The process-wide runtime. Both pools are created on first use and never
// destroyed: their threads are not joined when the process exits, so a task
// that is still running at exit cannot hold the exit up.

#include "shell/runtime.hpp"

namespace shell::runtime {

asio::thread_pool& workers() {
    static asio::thread_pool* pool = new asio::thread_pool(4);
    return *pool;
}

asio::thread_pool& blocking() {
    static asio::thread_pool* pool = new asio::thread_pool(8);
    return *pool;
}

void spawn(asio::awaitable<void> task) {
    asio::co_spawn(workers(), std::move(task), asio::detached);
}

}  // namespace shell::runtime
