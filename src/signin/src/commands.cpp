#include "vemra/app_signin/commands.hpp"

#include <utility>

#include "shell/runtime.hpp"
#include "vemra/app_signin/app_signin.hpp"
#include "vemra/app_signin/context.hpp"
#include "vemra/app_signin/reset.hpp"
#include "vemra/app_signin/sign_out_state.hpp"
#include "vemra/build_settings.hpp"
#include "vemra/signin/dir.hpp"
#include "vemra/signin/marker.hpp"

namespace vemra::app_signin {
namespace {

// Runs `job` on the blocking pool; a job that ended without a result gives
// "worker".
template <class Job>
asio::awaitable<JobResult> on_pool(Job job) {
    std::expected<JobResult, shell::runtime::JoinError> joined =
        co_await shell::runtime::run_blocking(std::move(job));
    if (!joined)
        co_return std::unexpected(std::string("worker"));
    co_return std::move(*joined);
}

CommandResult answer(JobResult result) {
    if (!result)
        return shell::fail(std::move(result).error());
    return shell::Json(*result);
}

const char* const kNotOwnPage = "no";

}  // namespace

// Each job below is a named local and each awaited result a variable of its
// own: g++ 12 destroys a temporary of a co_await expression twice.

// Mint and share: the own-page check, the switch, then `Job` with the
// directory of this moment and the page's secret text.
template <JobResult (*Job)(std::filesystem::path, std::string)>
asio::awaitable<CommandResult> store_command(OwnPageCheck own_page, shell::Window window,
                                             std::string secret) {
    if (!own_page(window))
        co_return shell::fail(kNotOwnPage);
    if (!shared_signin_enabled())
        co_return shell::Json(false);
    auto job = [dir = signin::signin_dir(), secret = std::move(secret)]() mutable {
        return Job(std::move(dir), std::move(secret));
    };
    JobResult result = co_await on_pool(std::move(job));
    co_return answer(std::move(result));
}

asio::awaitable<CommandResult> signin_mint(OwnPageCheck own_page, shell::Window window,
                                           std::string access) {
    return store_command<&mint_shared_record>(own_page, std::move(window), std::move(access));
}

asio::awaitable<CommandResult> signin_share(OwnPageCheck own_page, shell::Window window,
                                            std::string ticket) {
    return store_command<&adopt_shared_ticket>(own_page, std::move(window), std::move(ticket));
}

asio::awaitable<JobResult> forget_in_background() {
    if (!shared_signin_enabled())
        co_return false;
    auto job = [dir = signin::signin_dir()]() mutable {
        return forget_shared_record(std::move(dir));
    };
    JobResult result = co_await on_pool(std::move(job));
    co_return result;
}

asio::awaitable<CommandResult> signin_forget() {
    JobResult result = co_await forget_in_background();
    co_return answer(std::move(result));
}

asio::awaitable<CommandResult> signin_forget_here(OwnPageCheck own_page, shell::Window window) {
    if (!own_page(window))
        co_return shell::fail(kNotOwnPage);
    JobResult result;
    {
        // The marker the job writes is this process's own sign-out: the
        // sign-out check must not react to it, neither before it is taken
        // over here nor after.
        OwnSignOut own;
        result = co_await forget_in_background();
        if (result)
            last_seen_sign_out.exchange(signin::read_signed_out_at(signin::signin_dir()));
    }
    if (!result)
        co_return answer(std::move(result));
    log_line("forget: this app clears its cookies now");
    (void)reset_window(window, build::kPanelAddress);
    co_return answer(std::move(result));
}

CommandResult signin_state(OwnPageCheck own_page, shell::Window window) {
    if (!own_page(window))
        return shell::fail(kNotOwnPage);
    bool signed_in = false;
    if (shared_signin_enabled()) {
        signin::SigninContext context = new_signin_context();
        auto record = signin::read_shared_record(context.credential);
        signed_in = record && record->has_value();
    }
    return shell::Json{{"signed_in", signed_in}};
}

}  // namespace vemra::app_signin
