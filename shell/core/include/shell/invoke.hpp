#pragma once
// One page command call, as the shell hands it to the program's handler, and
// the argument readers whose error texts the page receives.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/acl.hpp"
#include "shell/app.hpp"

namespace shell {

// Answers one page call exactly once. Moving it moves the duty to answer; a
// live reply destroyed unanswered rejects the call so the page never waits
// for ever.
class Reply {
  public:
    using Sink = std::function<void(bool ok, std::string body)>;  // body: JSON text or error text
    Reply() = default;
    explicit Reply(std::string command, Sink sink)
        : command_(std::move(command)), sink_(std::move(sink)) {}
    Reply(Reply&& other) noexcept { *this = std::move(other); }
    Reply& operator=(Reply&& other) noexcept;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply();

    void resolve(const Json& value);
    void reject(std::string error);
    bool answered() const { return !sink_; }

  private:
    std::string command_;
    Sink sink_;
};

struct Invocation {
    AppHandle app;
    std::optional<Window> window;  // the calling web view's window
    std::string webview_label;
    std::string command;
    std::variant<Json, std::vector<std::uint8_t>> body;  // JSON arguments or a raw byte body
    std::string origin;                // the calling document's origin, as the engine reports it
    std::vector<CommandGrant> grants;  // the grants the access check kept
    Reply reply;
};

// The program's command handler: true when it took the call (and answers it
// now or from a task), false to let the shell answer "Command <name> not found".
using CommandHandler = std::function<bool(Invocation&)>;

// Argument readers. Errors are the texts the page receives:
//   "invalid args `<key>` for command `<command>`: <reason>"
namespace args {
// That text, for a reader of the shell's own.
std::string invalid(const Invocation& inv, std::string_view key, std::string_view reason);
Result<std::string> text(const Invocation& inv, std::string_view key);
// The same text moved out of the arguments, which keep an empty string in its
// place: for a reader that takes each argument once.
Result<std::string> take_text(Invocation& inv, std::string_view key);
Result<std::optional<std::string>> optional_text(const Invocation& inv, std::string_view key);
Result<std::optional<float>> optional_f32(const Invocation& inv, std::string_view key);
Result<std::optional<double>> optional_f64(const Invocation& inv, std::string_view key);
Result<std::optional<std::uint64_t>> optional_u64(const Invocation& inv, std::string_view key);
Result<Window> calling_window(const Invocation& inv);
// The managed value of type T for parameter `name`.
template <class T>
Result<std::shared_ptr<T>> state(const Invocation& inv, std::string_view name) {
    if (auto v = inv.app.state<T>())
        return v;
    return fail("state not managed for field `" + std::string(name) + "` on command `" +
                inv.command + "`. You must call `.manage()` before using this command");
}
}  // namespace args

}  // namespace shell
