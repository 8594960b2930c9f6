#include "vemra/app/dispatch.hpp"

#include "vemra/app/command_table.hpp"
#include "vemra/app/gate.hpp"
#include "vemra/app/speech.hpp"

namespace vemra::app {
namespace {

using namespace param;

CommandResult speak(std::string text, std::optional<std::string> lang, std::optional<float> rate) {
    return speech::tts_speak(std::move(text), std::move(lang), rate);
}
CommandResult available() {
    return speech::tts_available();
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
}};

}  // namespace

bool dispatch_command(shell::Invocation& inv) {
    return dispatch_in(kCommands, inv);
}

}  // namespace vemra::app
