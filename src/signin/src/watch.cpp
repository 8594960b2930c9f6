#include "vemra/app_signin/watch.hpp"

#include <pthread.h>

#include <thread>

#include "vemra/app_signin/app_signin.hpp"
#include "vemra/app_signin/reset.hpp"
#include "vemra/app_signin/sign_out_state.hpp"
#include "vemra/fatal.hpp"
#include "vemra/signin/dir.hpp"
#include "vemra/signin/marker.hpp"

namespace vemra::app_signin {

bool check_signed_out_elsewhere(const shell::Window& window, std::string_view address) {
    const std::int64_t marker = signin::read_signed_out_at(signin::signin_dir());
    const std::int64_t seen = last_seen_sign_out.load();
    // A load and an exchange, not one step: two checks that see the same
    // newer marker both reset the window. A forget-here of this process that
    // is on its way takes its own marker over itself; the second look at
    // last_seen_sign_out finds one that ended after the first.
    if (marker > seen && own_sign_outs_running.load() == 0 && last_seen_sign_out.load() == seen) {
        last_seen_sign_out.exchange(marker);
        log_line("signed out elsewhere: clearing this app's cookies and showing the sign-in wall");
        if (auto delivered = reset_window(window, address))
            return *delivered;
    }
    return window.current_url().has_value();
}

void watch_shared_sign_out(WatchState state) {
    // A name of its own, so that a look at the process shows whether it runs.
    (void)pthread_setname_np(pthread_self(), "vemra-watch");
    do
        std::this_thread::sleep_for(kWatchPause);
    while (check_signed_out_elsewhere(state.window, state.start_address));
}

void window_focus_hook(const WatchState& state, const shell::WindowEvent& event) {
    if (event.kind == shell::WindowEvent::Kind::Focus && event.focused)
        (void)check_signed_out_elsewhere(state.window, state.start_address);
}

void start_sign_out_drivers(const shell::Window& main_window, std::string_view start_address) {
    (void)main_window.on_window_event(
        [state = WatchState{main_window, std::string(start_address)}](
            const shell::WindowEvent& event) { window_focus_hook(state, event); });
    start_detached_thread(watch_shared_sign_out,
                          WatchState{main_window, std::string(start_address)});
}

}  // namespace vemra::app_signin
