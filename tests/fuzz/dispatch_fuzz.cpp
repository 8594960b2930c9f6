// Fuzz target: arbitrary command names and bodies through the dispatcher,
// with fake application and window backends and no process starts.
//
// Input: one flags byte, one name-length byte, the name, then the body:
// JSON text (a raw byte body when flags bit 0 is set or it does not parse).
// Flags bit 1: the window is labelled "main"; bits 2-3: its address; bit 4:
// a speech program exists; bit 5: no calling window.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "../main/fakes.hpp"
#include "fuzz_state.hpp"
#include "vemra/app/dispatch.hpp"
#include "vemra/app/startup.hpp"
#include "vemra/build_settings.hpp"
#include "vemra/config/permissions.hpp"

namespace {

// The program's commands: those of the permission manifest that have a
// handler.
bool known(std::string_view name) {
    auto listed = [&](const auto& names) { return std::ranges::find(names, name) != names.end(); };
    return listed(vemra::config::kCommandNames) && !listed(vemra::config::kGrantedWithoutHandler);
}

const char* const kAddresses[] = {
    "https://app.vemra.test/app/inbox?standalone=1", "http://app.vemra.test/", "about:blank",
    "",  // the web view is gone
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The shared sign-in off: the sign-in commands touch no credential store
    // and send nothing.
    static const bool signin_off = setenv("VEMRA_SHARED_SIGNIN", "0", 1) == 0;
    (void)signin_off;
    const std::uint8_t flags = data[0];
    const std::size_t name_len = std::min<std::size_t>(data[1], size - 2);
    std::string name(reinterpret_cast<const char*>(data + 2), name_len);
    std::string_view rest(reinterpret_cast<const char*>(data + 2 + name_len), size - 2 - name_len);

    // The shell's own reader of a call's JSON, as a page call gets it.
    std::variant<shell::Json, std::vector<std::uint8_t>> body =
        std::vector<std::uint8_t>(rest.begin(), rest.end());
    if (!(flags & 1))
        if (auto parsed = shell::parse_json(rest))
            body = std::move(*parsed);

    fuzz_state::speech_found = flags & 0x10;
    std::shared_ptr<fakes::Window> window;
    if (!(flags & 0x20)) {
        window = std::make_shared<fakes::Window>((flags & 2) ? "main" : "vemra-game",
                                                 kAddresses[(flags >> 2) & 3]);
        if (((flags >> 2) & 3) == 3)
            window->set_gone();
    }

    {
        // The answer may come from a task on a runtime worker.
        auto answered = std::make_shared<std::promise<fakes::Answer>>();
        shell::Invocation inv =
            fakes::call(name, std::move(body), window, [answered](bool ok, std::string text) {
                answered->set_value(fakes::Answer{true, ok, std::move(text)});
            });
        const bool taken = vemra::app::dispatch_command(inv);
        if (taken != known(name))
            std::abort();
        if (taken) {
            // Every command answers, at once or from its task.
            auto future = answered->get_future();
            if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
                std::abort();
            const fakes::Answer answer = future.get();
            if (answer.ok && !shell::Json::accept(answer.body))
                std::abort();
        } else if (inv.reply.answered()) {
            // A declined call is left to the shell unanswered.
            std::abort();
        }
    }

    // The Start address is the panel or the argument itself.
    std::string start = vemra::app::start_address(std::vector<std::string>{"prog", name});
    if (start != name && start != vemra::build::kPanelAddress)
        std::abort();
    return 0;
}
