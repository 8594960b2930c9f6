#pragma once
// A page call for the argument readers: tts_speak from the main web view of
// the platform's page, with no application, window or answer.

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "shell/invoke.hpp"

namespace shell_test {

inline shell::Invocation invocation(std::variant<shell::Json, std::vector<std::uint8_t>> body) {
    return shell::Invocation{.app = shell::AppHandle(nullptr),
                             .window = std::nullopt,
                             .webview_label = "main",
                             .command = "tts_speak",
                             .body = std::move(body),
                             .origin = "https://app.vemra.test",
                             .grants = {},
                             .reply = {}};
}

}  // namespace shell_test
