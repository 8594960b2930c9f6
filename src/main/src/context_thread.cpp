/*
 * Runs the context build on a thread with a larger stack and blocks the caller until it is done.
 * Assets go in and the context comes out through one job object on the caller's stack, which needs
 * no lock because the caller touches it again only after the join.
 */
#include <pthread.h>

#include <cstring>
#include <optional>
#include <string>

#include "vemra/fatal.hpp"
#include "vemra/app/startup.hpp"
#include "vemra/config/app_context.hpp"

namespace vemra::app {
namespace {

struct ContextJob {
    shell::Assets assets;
    std::optional<shell::ApplicationContext> context;
};

void* build(void* raw) {
    auto* job = static_cast<ContextJob*>(raw);
    job->context.emplace(config::build_app_context(std::move(job->assets)));
    return nullptr;
}

[[noreturn]] void no_thread(int error) {
    fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
}

}  // namespace

shell::ApplicationContext build_context_on_own_thread(shell::Assets assets) {
    ContextJob job{std::move(assets), std::nullopt};
    pthread_attr_t attr;
    if (int e = pthread_attr_init(&attr))
        no_thread(e);
    if (int e = pthread_attr_setstacksize(&attr, kContextStackBytes))
        no_thread(e);
    pthread_t thread;
    int e = pthread_create(&thread, &attr, &build, &job);
    pthread_attr_destroy(&attr);
    if (e)
        no_thread(e);
    // The join keeps `job` alive for the thread and guarantees that `context` is filled before it
    // is moved out.
    pthread_join(thread, nullptr);
    return std::move(*job.context);
}

}  // namespace vemra::app
