/*
 * Binds each command name to its handler and to the typed arguments taken from the call, then
 * checks at compile time that this table and the permission manifest agree. Handlers that return a
 * result directly are entered with `now`, those that return an awaitable with `task`. The small
 * functions ahead of the table adapt handlers of other modules to one of these two shapes. The
 * three update commands share one UpdateState through the parameter name "slot".
 */
#include "vemra/app/dispatch.hpp"

#include <algorithm>

#include "vemra/app/command_table.hpp"
#include "vemra/app/gate.hpp"
#include "vemra/app/own_page.hpp"
#include "vemra/app/speech.hpp"
#include "vemra/app/update.hpp"
#include "vemra/app/window_commands.hpp"
#include "vemra/app_signin/commands.hpp"
#include "vemra/config/permissions.hpp"

namespace vemra::app {
namespace {

using namespace param;

CommandResult speak(std::string text, std::optional<std::string> lang, std::optional<float> rate) {
    return speech::tts_speak(std::move(text), std::move(lang), rate);
}
// tts_available is overloaded, so its bare address would not name one function for the table; this
// wrapper settles on the overload without a cache parameter.
CommandResult available() {
    return speech::tts_available();
}

// The parameters are taken by value because an awaitable starts running after the call that made
// it: the copies live in the coroutine frame, and window_ctl's view of `op` points into that
// frame.
asio::awaitable<CommandResult> window_ctl_task(shell::Window window, std::string op,
                                               std::optional<double> width,
                                               std::optional<double> height) {
    co_return window_ctl(window, op, width, height);
}
// panel_url() gives a reference to a function-local static, so it stays valid for as long as the
// task exists. The braces fill OpenWindowArgs by position, so their order must follow the order of
// its fields.
asio::awaitable<CommandResult> open_window_task(shell::AppHandle app, std::string url,
                                                std::optional<double> width,
                                                std::optional<double> height,
                                                std::optional<std::string> label,
                                                std::optional<std::string> title) {
    co_return open_window(app, panel_url(),
                          {std::move(url), width, height, std::move(label), std::move(title)});
}

// The sign-in commands, with the program's own-page check.
asio::awaitable<CommandResult> signin_mint(shell::Window window, std::string access) {
    // No coroutine of its own: the awaitable made by app_signin is passed straight on, together
    // with the page check as a function pointer.
    return app_signin::signin_mint(&is_own_page, std::move(window), std::move(access));
}
asio::awaitable<CommandResult> signin_share(shell::Window window, std::string ticket) {
    return app_signin::signin_share(&is_own_page, std::move(window), std::move(ticket));
}
asio::awaitable<CommandResult> signin_forget_here(shell::Window window) {
    return app_signin::signin_forget_here(&is_own_page, std::move(window));
}
// Returns its result directly, unlike the other sign-in wrappers, hence its `now` entry in the
// table.
CommandResult signin_state(shell::Window window) {
    return app_signin::signin_state(&is_own_page, std::move(window));
}

// One line per command, arguments in reading order.
constexpr CommandTable kCommands{std::array{
    now<&speech::tts_stop>("tts_stop"),
    now<&speak, Text<"text">, OptText<"lang">, OptF32<"rate">>("tts_speak"),
    now<&available>("tts_available"),
    now<&gate_open, CallingWindow>("vemra_gate_open"),
    now<&gate_open, CallingWindow>("vemra_gate_show"),
    now<&app_ready, CallingWindow>("vemra_app_ready"),
    now<&open_app_window, Text<"url">>("vemra_open_app_window"),
    task<&window_ctl_task, CallingWindow, Text<"op">, OptF64<"width">, OptF64<"height">>(
        "vemra_window_ctl"),
    task<&open_window_task, App, Text<"url">, OptF64<"width">, OptF64<"height">, OptText<"label">,
         OptText<"title">>("vemra_open_window"),
    now<&update::begin, State<update::UpdateState, "slot">, Text<"filename">, OptU64<"total">>(
        "vemra_update_begin"),
    now<&update::chunk, App, State<update::UpdateState, "slot">, Text<"data">>(
        "vemra_update_chunk"),
    now<&update::install, App, State<update::UpdateState, "slot">>("vemra_update_install"),
    now<&signin_state, CallingWindow>("vemra_signin_state"),
    task<&signin_mint, CallingWindow, Text<"access">>("vemra_signin_mint"),
    task<&signin_share, CallingWindow, Text<"ticket">>("vemra_signin_share"),
    task<&app_signin::signin_forget>("vemra_signin_forget"),
    task<&signin_forget_here, CallingWindow>("vemra_signin_forget_here"),
}};

// One list of command names: the permission manifest's. Every command of the
// table has its allow and deny permission there, and every command there is
// in the table or granted without a handler by design.
constexpr bool listed(const auto& names, std::string_view name) {
    // Usable in constant expressions, which lets the assertions below fail the build instead of a
    // call at run time.
    return std::ranges::find(names, name) != std::ranges::end(names);
}
constexpr bool dispatched(std::string_view name) {
    return kCommands.find(name) != nullptr;
}
// A new table row needs its name in kCommandNames too.
static_assert(std::ranges::all_of(kCommands.commands(),
                                  [](const Command& c) {
                                      return listed(config::kCommandNames, c.name);
                                  }),
              "a dispatched command has no allow and deny permission in the manifest");
// The opposite direction: a name in the manifest must have a table row or stand in
// kGrantedWithoutHandler.
static_assert(std::ranges::all_of(config::kCommandNames,
                                  [](std::string_view name) {
                                      return dispatched(name) ||
                                             listed(config::kGrantedWithoutHandler, name);
                                  }),
              "a command of the manifest is neither dispatched nor granted without a handler");
// Keeps the exceptions and the table disjoint, so a command that gains a handler has to leave
// kGrantedWithoutHandler in the same change.
static_assert(std::ranges::none_of(config::kGrantedWithoutHandler, dispatched),
              "a command granted without a handler is dispatched");
// Stops the exception list from keeping a name that the manifest has dropped.
static_assert(std::ranges::all_of(config::kGrantedWithoutHandler,
                                  [](std::string_view name) {
                                      return listed(config::kCommandNames, name);
                                  }),
              "a command granted without a handler is not one of the manifest's");

}  // namespace

// The answer of dispatch_in is passed on unchanged.
bool dispatch_command(shell::Invocation& inv) {
    return dispatch_in(kCommands, inv);
}

}  // namespace vemra::app
