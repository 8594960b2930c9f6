#pragma once
// The page's sign-in commands. Mint, share, forget and forget-here run as
// tasks of the shell's runtime and hand their work to a job on its blocking
// pool; the state query answers at once, on the event-loop thread.
//
// Answers: the job's flag, or its status word as the error text; "worker"
// when the job ended without a result; "no" when a command that checks its
// caller was not called from the own page.

#include <string>

#include <asio/awaitable.hpp>
#include "shell/json.hpp"
#include "shell/result.hpp"
#include "shell/window.hpp"
#include "vemra/app_signin/jobs.hpp"

namespace vemra::app_signin {

using CommandResult = shell::Result<shell::Json>;

// Whether a window is the main window showing a page of the panel's host.
using OwnPageCheck = bool (*)(const shell::Window&);

// vemra_signin_mint: the page's access token turned into a stored record.
// False without a job while the shared sign-in is off.
asio::awaitable<CommandResult> signin_mint(OwnPageCheck own_page, shell::Window window,
                                           std::string access);

// vemra_signin_share: a ticket the page holds turned into a stored record.
asio::awaitable<CommandResult> signin_share(OwnPageCheck own_page, shell::Window window,
                                            std::string ticket);

// The forget job on the blocking pool, for the Sign-in directory of this
// moment; false at once, without a job, while the shared sign-in is off.
asio::awaitable<JobResult> forget_in_background();

// vemra_signin_forget: the shared sign-out, for any caller; the page is left
// as it is.
asio::awaitable<CommandResult> signin_forget();

// vemra_signin_forget_here: the shared sign-out, then, when it gave a flag
// (also the false of a switched-off sign-in), this process takes the new
// sign-out marker over, clears the calling window's browsing data and loads
// the Panel address there.
asio::awaitable<CommandResult> signin_forget_here(OwnPageCheck own_page, shell::Window window);

// vemra_signin_state: {"signed_in":true} when a valid shared record is
// stored; no store read while the shared sign-in is off.
CommandResult signin_state(OwnPageCheck own_page, shell::Window window);

}  // namespace vemra::app_signin
