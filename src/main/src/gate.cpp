/*
 * Handles the page's calls to show its window, to report itself ready and to open a further window
 * of the program. The first two answer only the application's own page. The third checks the
 * address and then starts this executable again with it, so the new window belongs to a separate
 * process.
 */
#include "vemra/app/gate.hpp"

#include "vemra/app/own_page.hpp"
#include "vemra/app/process.hpp"

namespace vemra::app {

shell::Result<shell::Json> gate_open(shell::Window window) {
    if (!is_own_page(window))
        return shell::fail("gate: not the application's own page");
    if (auto shown = window.show(); !shown)
        return shell::fail(shown.error());
    return shell::Json(nullptr);
}

// Changes nothing: null merely confirms that the caller is the application's own page.
shell::Result<shell::Json> app_ready(shell::Window window) {
    if (!is_own_page(window))
        return shell::fail("ready: not the application's own page");
    return shell::Json(nullptr);
}

shell::Result<std::string> app_window_address(std::string_view url) {
    const auto& panel = panel_url();
    if (!panel)
        return shell::fail("vemra_open_app_window: no panel address");
    auto target = weburl::parse(url);
    if (!target)
        return shell::fail("bad address");
    if (!target->host || !on_panel_host(*target, *panel))
        return shell::fail("foreign host refused");
    // The parsed address is written out again, so the new process gets the normalised form and not
    // the caller's text.
    return target->serialize();
}

shell::Result<shell::Json> open_app_window(std::string url) {
    auto address = app_window_address(url);
    if (!address)
        return shell::fail(address.error());
    auto program = proc::own_executable();
    if (!program)
        return shell::fail(program.error());
    // The address must come right after the program path, where start_address looks for it.
    // Success means that the process was started, not that its window is open.
    auto started =
        proc::start_detached({*program, *address}, proc::Output::Inherit, proc::Lookup::Exactly);
    if (!started)
        return shell::fail(started.error());
    return shell::Json(nullptr);
}

}  // namespace vemra::app
