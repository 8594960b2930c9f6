// The program's main function: the sign-in switches, the environment, the
// Start address and the title, the context, and the shell's run.

#include <string>
#include <vector>

#include "shell/shell.hpp"
#include "vemra/app/dispatch.hpp"
#include "vemra/app/setup.hpp"
#include "vemra/app/shell_main.hpp"
#include "vemra/app/startup.hpp"
#include "vemra/app_signin/app_signin.hpp"
#include "vemra/config/app_context.hpp"
#include "vemra/fatal.hpp"
#include "vemra/signin/net.hpp"

namespace vemra::app {

int shell_main(int argc, char** argv) {
    // Before any thread of the program or of the web engine runs.
    (void)signin::init_http();
    std::vector<std::string> args(argv, argv + argc);
    if (auto code = app_signin::run_signin_switch(args))
        return *code;

    set_webkit_switches();
    keep_large_buffers();
    // The credential store connects while the shell and its web engine start.
    if (app_signin::shared_signin_enabled())
        app_signin::prepare_start_signin();
    std::string start = start_address(args);
    args.clear();
    std::string title = window_title();

    shell::AppBuilder builder;
    builder.on_command(&dispatch_command)
        .setup([state = SetupState{std::move(title), std::move(start)}](shell::AppHandle& app) {
            return setup_shell(app, state);
        });

    shell::ApplicationContext context = build_context_on_own_thread(config::embedded_assets());

    std::string error = std::move(builder).run(std::move(context));
    fatal("error while running vemra desktop shell: " + error);
}

}  // namespace vemra::app
