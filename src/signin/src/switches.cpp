// The sign-in command-line switches: print the state of the shared sign-in,
// or sign out of it, and end without a window.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>

#include "vemra/app_signin/app_signin.hpp"
#include "vemra/app_signin/context.hpp"

namespace vemra::app_signin {
namespace {

// One whole line on the stream; a stream that is closed or cannot be written
// loses the line, and the exit code still tells the outcome.
void write_line(std::FILE* stream, const std::string& line) {
    std::string text = line + "\n";
    (void)std::fwrite(text.data(), 1, text.size(), stream);
    (void)std::fflush(stream);
}

int run_state(const signin::SigninContext& context) {
    auto record = signin::read_shared_record(context.credential);
    bool signed_in = record.has_value() && record->has_value();
    write_line(stdout, std::string("shared sign-in: ") + (signed_in ? "signed in" : "signed out"));
    return 0;
}

int run_sign_out(const signin::SigninContext& context) {
    auto result = signin::sign_out_shared(context);
    if (!result) {
        write_line(stderr, "shared sign-in: sign-out failed (" + result.error().word() + ")");
        return 2;
    }
    write_line(stdout, std::string("shared sign-in: signed out (") +
                           (*result ? "record removed" : "no record") + ")");
    return 0;
}

}  // namespace

std::optional<SigninSwitch> find_signin_switch(std::span<const std::string> args) {
    auto has = [&](std::string_view name) { return std::ranges::find(args, name) != args.end(); };
    if (has("--vemra-signin-state"))
        return SigninSwitch::State;
    if (has("--vemra-signout"))
        return SigninSwitch::SignOut;
    return std::nullopt;
}

std::optional<int> run_signin_switch(std::span<const std::string> args) {
    auto which = find_signin_switch(args);
    if (!which)
        return std::nullopt;
    // A reader that has gone away must not end the process before its exit
    // code: the write fails instead.
    (void)std::signal(SIGPIPE, SIG_IGN);
    const signin::SigninContext context = new_signin_context();
    return *which == SigninSwitch::State ? run_state(context) : run_sign_out(context);
}

}  // namespace vemra::app_signin
