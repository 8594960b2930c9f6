#pragma once
// One page call from its arrival to its handler: the origin check, the access
// check, the arguments' JSON, and the shell's own "plugin:…" commands. A
// backend turns the engine's message into a `RawCall` and the reply's answer
// back into a message; everything between is here.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/acl.hpp"
#include "shell/app.hpp"
#include "shell/invoke.hpp"
#include "shell/json.hpp"
#include "shell/window.hpp"

namespace shell {

// JSON text that the backend keeps alive until `run_page_call` (or
// `admit_call`) has returned: the engine's message holds it, and an installer
// chunk's is more than a megabyte, read where it is.
struct JsonView {
    std::string_view text;
};

// A page call as the web engine hands it over, before any check.
struct RawCall {
    std::string command;
    std::string frame_url;  // the calling document's address
    std::string origin;     // the calling document's origin, as the engine reports it
    // JSON text (its own or the engine's) or a raw byte body
    std::variant<std::string, JsonView, std::vector<std::uint8_t>> body;
};

// The calling document: its window and its key as the backend names it.
struct PageCaller {
    std::string label;
    std::string document;
    std::uint64_t frame_id = 0;
};

// A page listener registered through "plugin:event|listen".
struct PageListener {
    std::uint64_t id = 0;
    std::string label;     // the window whose page listens
    std::string document;  // the listening document
    std::uint64_t handler = 0;
    std::string event;
};

// What the shell's own commands need from the backend, on its event-loop thread.
class BuiltinHost {
  public:
    virtual ~BuiltinHost() = default;
    // Keeps `listener` (its id is set here) and gives its id; ids are not reused.
    virtual std::uint64_t add_page_listener(PageListener listener) = 0;
    // Removes listener `id` only when window `label`'s `document` registered it.
    virtual bool remove_page_listener(const std::string& label, const std::string& document,
                                      std::uint64_t id) = 0;
    // Maximizes window `label` when it is not maximized, else restores it.
    virtual Status toggle_maximize(std::string_view label) = 0;
};

// The origin that a document's address carries, to be compared with the one
// the engine reports: the shell's asset origin for its own pages, "null" for
// an address that carries none (about:blank, srcdoc, data:).
std::string address_origin(const weburl::Url& url);

// A call that passed the checks: its arguments and the grants kept.
struct AdmittedCall {
    std::variant<Json, std::vector<std::uint8_t>> body;
    std::vector<CommandGrant> grants;
};

// Admits `call` from the web view `webview_label` in window `window_label`:
// the document's address must parse and carry the origin the engine reports
// (so a sandboxed or opaque frame, origin "null", is refused), then the access
// table must grant the command to that window and page. Refusals are
// "Command <name> not allowed by ACL"; a JSON body that is not JSON is
// "the arguments of command <name> are not JSON".
Result<AdmittedCall> admit_call(const AccessTable& table, std::string_view window_label,
                                std::string_view webview_label, const RawCall& call);

// Answers a "plugin:…" command that passed the checks, from `window`'s page
// `caller`; "Command <name> not found" for a name the shell does not know.
void answer_builtin(BuiltinHost& host, WindowBackend& window, const PageCaller& caller,
                    Invocation& inv);

// Runs one page call from `caller` in `window` to its answer: admission with
// the application's access table, then the shell's own commands or
// `handler`; "Command <name> not found" when the handler declines it.
void run_page_call(AppHandle app, BuiltinHost& host, const std::shared_ptr<WindowBackend>& window,
                   const PageCaller& caller, RawCall call, Reply reply,
                   const CommandHandler& handler);

}  // namespace shell
