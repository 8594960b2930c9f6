#include "vemra/app_signin/jobs.hpp"

#include <string_view>
#include <utility>

#include "utf8/utf8.hpp"
#include "vemra/app_signin/context.hpp"
#include "vemra/signin/lock.hpp"

namespace vemra::app_signin {
namespace {

using signin::SigninFail;
using Steps = std::expected<void, SigninFail>;

// One job's context, for the directory its command computed just before the
// job started.
signin::SigninContext job_context(std::filesystem::path dir) {
    return signin::make_signin_context(build_signin_settings(), std::move(dir));
}

bool blank(std::string_view text) {
    return utf8::trim_white_space(text).empty();
}

// The failure of a job for a failed web call: Refused for 401/403, Other
// "unavailable" or "bad-reply".
SigninFail net_fail_status(signin::NetFail fail) {
    switch (fail) {
        case signin::NetFail::Refused:
            return SigninFail::refused();
        case signin::NetFail::Unavailable:
            return SigninFail::other("unavailable");
        case signin::NetFail::BadReply:
            break;
    }
    return SigninFail::other("bad-reply");
}

// The client session for the ticket, stored as a new shared record. Only the
// session's user id and refresh token are kept.
Steps store_session(const signin::SigninContext& context, std::string_view ticket) {
    auto session = signin::sso_client_session(context.client, ticket);
    if (!session)
        return std::unexpected(net_fail_status(session.error()));
    if (!signin::write_shared_record(context.credential, session->user_id, session->refresh_token))
        return std::unexpected(SigninFail::no_vault());
    return {};
}

Steps mint_steps(const signin::SigninContext& context, std::string_view access) {
    if (blank(access))
        return std::unexpected(SigninFail::other("bad-token"));
    // The lock is held from before the ticket call until after the store.
    auto lock = signin::acquire_lock(context.dir, context.lock_timeout);
    if (!lock)
        return std::unexpected(SigninFail::busy());
    auto ticket = signin::sso_ticket(context.client, access);
    if (!ticket)
        return std::unexpected(net_fail_status(ticket.error()));
    return store_session(context, *ticket);
}

Steps adopt_steps(const signin::SigninContext& context, std::string_view ticket) {
    if (blank(ticket))
        return std::unexpected(SigninFail::other("bad-ticket"));
    auto lock = signin::acquire_lock(context.dir, context.lock_timeout);
    if (!lock)
        return std::unexpected(SigninFail::busy());
    return store_session(context, ticket);
}

// The log line and the result of a failed job: the failure's word.
JobResult failed(std::string_view prefix, const SigninFail& fail) {
    std::string word = fail.word();
    signin::log_line(std::string(prefix) + word);
    return std::unexpected(std::move(word));
}

// The log line and the result of a mint or adopt job whose lock, context and
// secret text are gone.
JobResult finish_store(std::string_view prefix, const Steps& steps) {
    if (!steps)
        return failed(prefix, steps.error());
    signin::log_line(std::string(prefix) + "shared record written");
    return true;
}

// Runs `steps` with the job's context and secret, both dropped before the
// job's log line.
template <class StepsFn>
JobResult store_job(std::string_view prefix, StepsFn steps, std::filesystem::path dir,
                    std::string secret) {
    Steps outcome = [&] {
        signin::SigninContext context = job_context(std::move(dir));
        std::string owned = std::move(secret);
        return steps(context, owned);
    }();
    return finish_store(prefix, outcome);
}

}  // namespace

JobResult mint_shared_record(std::filesystem::path dir, std::string access) {
    return store_job("mint: ", mint_steps, std::move(dir), std::move(access));
}

JobResult adopt_shared_ticket(std::filesystem::path dir, std::string ticket) {
    return store_job("adopt: ", adopt_steps, std::move(dir), std::move(ticket));
}

JobResult forget_shared_record(std::filesystem::path dir) {
    auto outcome = [&] {
        signin::SigninContext context = job_context(std::move(dir));
        return signin::sign_out_shared(context);
    }();
    if (!outcome)
        return failed("forget: ", outcome.error());
    signin::log_line(*outcome ? "forget: record removed" : "forget: no record");
    return *outcome;
}

}  // namespace vemra::app_signin
