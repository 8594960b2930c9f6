#pragma once
// The start-up sign-in: the stored shared record renewed at the platform and
// turned into a one-time ticket for the main window's hand-off.

#include <expected>
#include <string>
#include <string_view>

#include "vemra/signin/signin.hpp"

namespace vemra::app_signin {

// Why no Hand-off URL was made.
enum class StartSigninStatus { NoRecord, Refused, Offline, Busy, NoVault };

// "no-record", "refused", "offline", "busy" or "no-vault".
std::string_view status_word(StartSigninStatus status);

// Takes the sign-out marker into last_seen_sign_out, then, under the device
// lock: reads the record, renews it (auth_refresh), stores the renewed record,
// asks for a ticket with the new access token and builds the Hand-off URL
// with next_path(start_address). The lock is released before this returns.
std::expected<std::string, StartSigninStatus> sign_in_at_start(const signin::SigninContext& context,
                                                               std::string_view start_address);

// sign_in_at_start, then its one line through `log` (the lock already
// released): "start: shared session → ticket hand-off" or
// "start: own sign-in (<word>)".
std::optional<std::string> start_signin_with(const signin::SigninContext& context,
                                             std::string_view start_address,
                                             void (*log)(std::string_view));

}  // namespace vemra::app_signin
