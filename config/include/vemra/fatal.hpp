#pragma once
// The program's one fatal stop.

#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace vemra {

// Writes `message` and a line end to standard error and ends the process
// abnormally. Nothing catches it.
[[noreturn]] void fatal(std::string_view message);

// Starts a thread that is never joined (the process ends without waiting for
// it); a thread that cannot be started is the fatal stop.
template <class F, class... Args>
void start_detached_thread(F&& f, Args&&... args) {
    try {
        std::thread(std::forward<F>(f), std::forward<Args>(args)...).detach();
    } catch (const std::system_error& e) {
        fatal(std::string("failed to spawn thread: ") + e.what());
    }
}

}  // namespace vemra
