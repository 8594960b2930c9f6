#pragma once
// A page call through the program's dispatcher that is answered before the
// dispatcher returns.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "fakes.hpp"
#include "vemra/app/dispatch.hpp"

namespace fakes {

// The answer of `command` with `body` from no window: true and the JSON text,
// or false and the error text.
inline std::pair<bool, std::string> answer_of(const std::string& command, shell::Json body,
                                              std::shared_ptr<App> app = std::make_shared<App>()) {
    auto answer = std::make_shared<Answer>();
    shell::Invocation inv = call(command, std::move(body), nullptr, answer, std::move(app));
    EXPECT_TRUE(vemra::app::dispatch_command(inv));
    EXPECT_TRUE(answer->answered);
    return {answer->ok, answer->body};
}

}  // namespace fakes
