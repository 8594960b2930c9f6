#pragma once
// The sign-in jobs: the work of the sign-in commands that touches the
// network, the credential store or the device lock. Each runs on the
// runtime's blocking pool, owns its inputs, builds its own sign-in context
// and writes one log line once its work is done.

#include <expected>
#include <filesystem>
#include <string>

#include "vemra/signin/signin.hpp"

namespace vemra::app_signin {

// What a job gives: its flag, or the status word of its failure.
using JobResult = std::expected<bool, std::string>;

// The page's access token for a ticket, the ticket for a client session,
// and the session's user id and refresh token stored as a new shared record
// under the device lock. True, or "bad-token" for a blank token (no lock, no
// request), "busy", "refused", "unavailable", "bad-reply" or "no-vault". The
// token is sent as the page gave it, untrimmed.
JobResult mint_shared_record(std::filesystem::path dir, std::string access);

// The same from a ticket that the page already holds: "bad-ticket" for a
// blank one, and no ticket call.
JobResult adopt_shared_ticket(std::filesystem::path dir, std::string ticket);

// The shared sign-out: whether a record was removed, or "busy" or
// "no-vault".
JobResult forget_shared_record(std::filesystem::path dir);

}  // namespace vemra::app_signin
