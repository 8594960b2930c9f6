#include <algorithm>

#include "vemra/app_signin/app_signin.hpp"

namespace vemra::app_signin {
namespace {

// The path of one switch: its exit code. Not wired yet: none, so the window
// opens.
std::optional<int> run_switch_path(SigninSwitch /*which*/) {
    return std::nullopt;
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
    return run_switch_path(*which);
}

}  // namespace vemra::app_signin
