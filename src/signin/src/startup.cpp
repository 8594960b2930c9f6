// The start-up sign-in. Every failure ends in one status word; no token,
// ticket or record text is ever written anywhere but to the platform and the
// credential entry.

#include "vemra/app_signin/app_signin.hpp"
#include "vemra/app_signin/context.hpp"
#include "vemra/app_signin/sign_out_state.hpp"
#include "vemra/app_signin/start_signin.hpp"
#include "vemra/signin/handoff.hpp"
#include "vemra/signin/lock.hpp"
#include "vemra/signin/marker.hpp"

namespace vemra::app_signin {

using signin::NetFail;

std::string_view status_word(StartSigninStatus status) {
    switch (status) {
        case StartSigninStatus::NoRecord:
            return "no-record";
        case StartSigninStatus::Refused:
            return "refused";
        case StartSigninStatus::Offline:
            return "offline";
        case StartSigninStatus::Busy:
            return "busy";
        case StartSigninStatus::NoVault:
            return "no-vault";
    }
    return "offline";
}

std::expected<std::string, StartSigninStatus> sign_in_at_start(const signin::SigninContext& context,
                                                               std::string_view start_address) {
    // A marker written before this start is never acted on by the sign-out check.
    last_seen_sign_out.exchange(signin::read_signed_out_at(context.dir));

    auto lock = signin::acquire_lock(context.dir, context.lock_timeout);
    if (!lock)
        return std::unexpected(StartSigninStatus::Busy);
    // The guard releases the lock on every path out of here.

    auto stored = signin::read_shared_record(context.credential);
    if (!stored)
        return std::unexpected(StartSigninStatus::NoVault);
    if (!stored->has_value())
        return std::unexpected(StartSigninStatus::NoRecord);
    const signin::SharedRecord& record = **stored;

    // A refused call ends the shared record; any other failure keeps it.
    auto net_failure = [&](NetFail fail) {
        if (fail == NetFail::Refused) {
            (void)signin::vault_delete(context.credential);
            return std::unexpected(StartSigninStatus::Refused);
        }
        return std::unexpected(StartSigninStatus::Offline);
    };

    auto renewed = signin::auth_refresh(context.client, record.refresh_token);
    if (!renewed)
        return net_failure(renewed.error());
    if (!signin::write_shared_record(context.credential, record.user_id, renewed->refresh_token))
        return std::unexpected(StartSigninStatus::NoVault);

    auto ticket = signin::sso_ticket(context.client, renewed->token);
    if (!ticket)
        return net_failure(ticket.error());

    return signin::session_url(context.client.config().web_origin, *ticket,
                               signin::next_path(start_address));
}

std::optional<std::string> start_signin_with(const signin::SigninContext& context,
                                             std::string_view start_address,
                                             void (*log)(std::string_view)) {
    auto outcome = sign_in_at_start(context, start_address);
    if (!outcome) {
        log("start: own sign-in (" + std::string(status_word(outcome.error())) + ")");
        return std::nullopt;
    }
    log("start: shared session \u2192 ticket hand-off");
    return std::move(*outcome);
}

void prepare_start_signin() {
    signin::warm_up_credential_store();
}

std::optional<std::string> start_signin(std::string_view start_address) {
    const signin::SigninContext context = new_signin_context();
    return start_signin_with(context, start_address, &signin::log_line);
}

}  // namespace vemra::app_signin
