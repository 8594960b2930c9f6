#pragma once
// Building and running a shell application.

#include <functional>
#include <string>

#include "shell/app.hpp"
#include "shell/context.hpp"
#include "shell/invoke.hpp"

namespace shell {

using SetupFn = std::function<Status(AppHandle&)>;

class AppBuilder {
public:
    // The handler of application commands that passed the access check.
    AppBuilder& on_command(CommandHandler handler) {
        handler_ = std::move(handler);
        return *this;
    }
    // Runs once on the event-loop thread, before any window exists; an error
    // ends the program.
    AppBuilder& setup(SetupFn fn) {
        setup_ = std::move(fn);
        return *this;
    }
    // Builds the application from `context` and runs its event loop on the
    // calling thread. Does not return while the application lives: when it
    // exits, the process ends with the exit request's code. Returns only when
    // the application cannot be built or run, with the reason.
    std::string run(ApplicationContext context) &&;

private:
    CommandHandler handler_;
    SetupFn setup_;
};

}  // namespace shell
