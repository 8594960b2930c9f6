// A page call from its arrival to its answer: the origin check, the access
// check, the arguments' JSON, the shell's own commands and the program's
// handler, without a window.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../main/fakes.hpp"
#include "acl_fixture.hpp"
#include "shell/page_call.hpp"

namespace {

using shell::Json;

// The address carries a path and a query, while kApp is the bare origin the engine would report
// for it. The admission check compares the two, so a change of host here needs the same change
// there.
constexpr const char* kPanel = "https://app.vemra.test/app/inbox?standalone=1";
constexpr const char* kApp = "https://app.vemra.test";

// The program's grants: its windows on its own pages and on https pages of
// the platform, the shell's default set and two commands of its own.
shell::AccessTable access_table() {
    auto table = shell::resolve_capability(
        acl_fixture::manifests(),
        acl_fixture::capability({"core:default", "allow-tts-speak", "allow-tts-stop"}));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and would not compile in a
    // function that returns a table.
    EXPECT_TRUE(table.has_value()) << table.error();
    return std::move(*table);
}

// One recorded emit. An empty target stands for an event sent without naming a receiver, which is
// how emit and emit_to are told apart. The defaulted equality lets a test compare whole lists.
struct Emitted {
    std::string event;
    std::string payload;  // JSON text
    std::optional<std::string> target;
    bool operator==(const Emitted&) const = default;
};

shell::ApplicationContext program_context() {
    shell::ApplicationContext context;
    context.config.product_name = "Vemra Inbox";
    // Four numbers, which shell::Version::parse refuses as a semantic version. The context holds
    // the version as text, and plugin:app|version has to hand back exactly this text.
    context.config.version = "1.0.0.13";
    context.config.identifier = "io.vemra.inbox";
    context.access = access_table();
    return context;
}

// The program's context, no windows, and the events emitted.
class App : public fakes::App {
  public:
    App() : fakes::App(program_context()) { build_error = "no windows here"; }
    // Records the event instead of delivering it. The views are copied into strings because the
    // text behind them need not outlive the call, and the payload is kept as JSON text so that a
    // comparison also notices a changed member order.
    shell::Status emit(std::string_view event, const Json& payload,
                       std::optional<std::string_view> target) override {
        emitted.push_back({std::string(event), shell::dump_json(payload),
                           target ? std::optional<std::string>(*target) : std::nullopt});
        return {};
    }

    std::vector<Emitted> emitted;
};

// Stands in for the backend behind the shell's own commands: it writes down what it was asked to
// do and reports success, so the tests can inspect the requests themselves.
class Host : public shell::BuiltinHost {
  public:
    // The id is set before the copy is stored, so the recorded listener and the returned number
    // agree. Whatever id the caller passed in is overwritten.
    std::uint64_t add_page_listener(shell::PageListener listener) override {
        listener.id = next_++;
        listeners.push_back(listener);
        return listener.id;
    }
    // Only the request is noted, as "label document id"; the listeners list is left as it is.
    // Since the result is true for an unknown id too, a test can unlisten id 4 without registering
    // anything first.
    bool remove_page_listener(const std::string& label, const std::string& document,
                              std::uint64_t id) override {
        removals.push_back(label + " " + document + " " + std::to_string(id));
        return true;
    }
    shell::Status toggle_maximize(std::string_view label) override {
        toggled.emplace_back(label);
        return {};
    }

    std::vector<shell::PageListener> listeners;
    std::vector<std::string> removals;
    std::vector<std::string> toggled;

  private:
    // Ids start at 1 for a new Host, which is why the first listen in a fresh Call is expected to
    // answer "1".
    std::uint64_t next_ = 1;
};

// What the page would receive. The body is compared as text, so expected JSON must match in member
// order and spacing as well as in value.
struct Outcome {
    bool ok = false;
    std::string body;  // JSON text or error text
    bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Outcome. Without it a failed comparison would not show the answer in readable form.
void PrintTo(const Outcome& o, std::ostream* os) {
    *os << (o.ok ? "ok " : "error ") << o.body;
}

Outcome ok(std::string json) {
    return {true, std::move(json)};
}
Outcome error(std::string text) {
    return {false, std::move(text)};
}
// The refusal names the command and gives no reason: a foreign origin, an ungranted window and an
// unknown command all produce this same text.
Outcome refused(const std::string& command) {
    return error("Command " + command + " not allowed by ACL");
}

// One call through run_page_call, with a program handler that answers what
// it saw: its grants and arguments ("tts_speak") or declines ("tts_stop").
struct Call {
    // Shared ownership, because run builds an AppHandle from this pointer while the test goes on
    // reading app->emitted.
    std::shared_ptr<App> app = std::make_shared<App>();
    Host host;
    // Commands in the order they reached the handler, including those it then declined. It grows
    // over all runs of one Call.
    std::vector<std::string> handled;

    // Carries one call through synchronously and returns its answer. The label serves both as the
    // name of the fake window and as that of the calling page, so a test picks the caller by this
    // one argument.
    Outcome run(shell::RawCall raw, std::string label = "main") {
        auto window = std::make_shared<fakes::Window>(label, raw.frame_url);
        Outcome out;
        bool answered = false;
        // The callback writes to locals of this function by reference, so the answer has to arrive
        // before run returns; a reply kept for later would write to variables that no longer
        // exist.
        shell::Reply reply(raw.command, [&](bool ok_, std::string body) {
            answered = true;
            out = {ok_, std::move(body)};
        });
        shell::CommandHandler handler = [this](shell::Invocation& inv) {
            // Noted before the decision below, so a declined command still counts as having
            // reached the handler.
            handled.push_back(inv.command);
            // Returning false leaves the reply untouched, and run_page_call then answers "Command
            // tts_stop not found" itself.
            if (inv.command != "tts_speak")
                return false;
            // Echoes what the handler was given, so the expected text can check grants, origin and
            // window in one comparison. A missing window shows as an empty label.
            Json seen = {{"grants", inv.grants.size()},
                         {"origin", inv.origin},
                         {"window", inv.window ? inv.window->label() : ""}};
            // The body is either parsed JSON or raw bytes. JSON is returned whole under "body",
            // bytes only as their count under "bytes", so the answer also tells which form
            // arrived.
            if (const Json* body = std::get_if<Json>(&inv.body))
                seen["body"] = *body;
            else
                seen["bytes"] = std::get<std::vector<std::uint8_t>>(inv.body).size();
            inv.reply.resolve(seen);
            return true;
        };
        // raw is moved from only here, after its address and command have been read for the window
        // and the reply above.
        shell::run_page_call(shell::AppHandle(app), host, window,
                             shell::PageCaller{label, "doc-1", 3}, std::move(raw), std::move(reply),
                             handler);
        // Catches a call that was dropped without an answer, which would otherwise look like an
        // error with an empty text.
        EXPECT_TRUE(answered);
        return out;
    }
};

// The default arguments are an empty JSON object, so a call that takes none still passes the JSON
// check. A test that needs bytes replaces the body afterwards.
shell::RawCall raw(std::string command, std::string frame_url, std::string origin,
                   std::string json = "{}") {
    return shell::RawCall{std::move(command), std::move(frame_url), std::move(origin),
                          std::move(json)};
}

// The address and the origin are separate fields so that a row can make them disagree, as
// OriginOfAnotherSite does. A refused row leaves grants at 0, and the test does not look at it.
struct AdmissionCase {
    const char* name;
    const char* window;
    const char* frame_url;
    const char* origin;  // as the engine reports it
    const char* command;
    bool admitted;
    std::size_t grants = 0;  // when admitted
};

// The grant count is checked along with admission because it varies by page: kPanel gets 2,
// deep.sub.vemra.test and the local page get 1. A capability entry lost or matched twice would
// show here even though the call is still admitted. The last row ends in a space: command names
// are compared exactly, without trimming.
const AdmissionCase kAdmission[] = {
    {"PanelPage", "main", kPanel, kApp, "tts_speak", true, 2},
    {"OtherPortAndPath", "main", "https://app.vemra.test:8443/x?y#z", "https://app.vemra.test:8443",
     "tts_speak", true, 2},
    {"SubdomainPage", "main", "https://deep.sub.vemra.test/", "https://deep.sub.vemra.test",
     "tts_speak", true, 1},
    {"SiblingPage", "private-", "https://yelk.vemra.test/", "https://yelk.vemra.test", "tts_speak",
     true, 2},
    {"LocalPage", "main", "shell://localhost/index.html", "shell://localhost", "tts_speak", true,
     1},
    // Foreign origins, and pages of the platform the grants leave out.
    {"ForeignOrigin", "main", "https://evil.example/", "https://evil.example", "tts_speak", false},
    {"PlatformDomainItself", "main", "https://vemra.test/", "https://vemra.test", "tts_speak",
     false},
    {"DomainWithoutDot", "main", "https://evilvemra.test/", "https://evilvemra.test", "tts_speak",
     false},
    {"PlainHttp", "main", "http://app.vemra.test/", "http://app.vemra.test", "tts_speak", false},
    // The engine's origin must be the one the document's address carries.
    {"OriginOfAnotherSite", "main", kPanel, "https://evil.example", "tts_speak", false},
    {"AddressOfAnotherSite", "main", "https://evil.example/", kApp, "tts_speak", false},
    {"OriginWithAnotherPort", "main", kPanel, "https://app.vemra.test:8443", "tts_speak", false},
    {"SandboxedFrame", "main", kPanel, "null", "tts_speak", false},
    {"AboutBlankInheritingTheOrigin", "main", "about:blank", kApp, "tts_speak", false},
    {"Srcdoc", "main", "about:srcdoc", kApp, "tts_speak", false},
    {"DataAddress", "main", "data:text/html,<p>x</p>", "null", "tts_speak", false},
    {"AddressThatDoesNotParse", "main", "", kApp, "tts_speak", false},
    // Local pages only on the shell's own asset origin.
    {"LocalPageWithPort", "main", "shell://localhost:8080/index.html", "shell://localhost:8080",
     "tts_speak", false},
    {"LocalPageOfAnotherHost", "main", "shell://other/index.html", "shell://other", "tts_speak",
     false},
    {"LocalPageReportedNull", "main", "shell://localhost/index.html", "null", "tts_speak", false},
    {"OpaqueLocalAddress", "main", "shell://other/index.html", "null", "tts_speak", false},
    // Window labels.
    {"UngrantedWindow", "vemra-game", kPanel, kApp, "tts_speak", false},
    {"LabelCaseMatters", "Main", kPanel, kApp, "tts_speak", false},
    {"BattleWindow", "vemra-battle-7", kPanel, kApp, "tts_speak", true, 2},
    // The shell's own commands: the default set and nothing beyond it.
    {"BuiltinInDefaultSet", "main", kPanel, kApp, "plugin:app|name", true, 2},
    {"BuiltinOnLocalPage", "main", "shell://localhost/", "shell://localhost",
     "plugin:window|toggle_maximize", true, 1},
    {"BuiltinOutsideDefaultSet", "main", kPanel, kApp, "plugin:window|close", false},
    {"UnknownBuiltin", "main", kPanel, kApp, "plugin:window|set_title", false},
    {"UnknownCommand", "main", kPanel, kApp, "tts_speak ", false},
};

void PrintTo(const AdmissionCase& c, std::ostream* os) {
    *os << c.command << " from " << c.frame_url << " (" << c.origin << ") in " << c.window;
}

class Admission : public ::testing::TestWithParam<AdmissionCase> {};

TEST_P(Admission, ChecksOriginAddressWindowAndCommand) {
    const auto& c = GetParam();
    // Static, so the capability is resolved once and shared by all rows, each of which runs as its
    // own test. It is const, so no row can affect the next.
    static const shell::AccessTable table = access_table();
    // The same label fills both label arguments, so these rows do not cover two labels that
    // differ.
    auto admitted = shell::admit_call(table, c.window, c.window,
                                      raw(c.command, c.frame_url, c.origin, R"({"a":1})"));
    if (!c.admitted) {
        ASSERT_FALSE(admitted.has_value());
        EXPECT_EQ(admitted.error(), std::string("Command ") + c.command + " not allowed by ACL");
        // A refused result holds an error and no value, so the checks below must not be reached.
        return;
    }
    ASSERT_TRUE(admitted.has_value()) << admitted.error();
    EXPECT_EQ(admitted->grants.size(), c.grants);
    // An admitted call comes back with its arguments already parsed. The nested braces form a list
    // of one key and value pair, which the JSON library reads as the object {"a":1}.
    EXPECT_EQ(std::get<Json>(admitted->body), Json({{"a", 1}}));
}

// The row's name becomes part of the test's name, so names must be unique and use only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Calls, Admission, ::testing::ValuesIn(kAdmission),
                         [](const auto& info) { return std::string(info.param.name); });

// The unfinished "{" is sent twice: from the foreign page it gives the access refusal, from the
// granted page the JSON error. The order matters, as a page without access should learn nothing
// about its arguments.
TEST(PageCall, ArgumentsReachTheHandlerOnlyOnceAdmitted) {
    Call call;
    // Refused calls are answered before the arguments are read.
    EXPECT_EQ(call.run(raw("tts_speak", "https://evil.example/", "https://evil.example", "{")),
              refused("tts_speak"));
    EXPECT_EQ(call.run(raw("tts_speak", kPanel, kApp, "{")),
              error("the arguments of command tts_speak are not JSON"));
    // The text holds a high surrogate without its partner. It arrives as U+FFFD, the bytes EF BF
    // BD, instead of making the whole call fail.
    EXPECT_EQ(call.run(raw("tts_speak", kPanel, kApp, R"({"text":"\ud83d","rate":1.5})")),
              ok(R"({"grants":2,"origin":"https://app.vemra.test","window":"main",)"
                 R"("body":{"text":")"
                 "\xEF\xBF\xBD"
                 R"(","rate":1.5}})"));
    shell::RawCall bytes = raw("tts_speak", kPanel, kApp);
    bytes.body = std::vector<std::uint8_t>{1, 2, 3};
    EXPECT_EQ(call.run(std::move(bytes)),
              ok(R"({"grants":2,"origin":"https://app.vemra.test","window":"main","bytes":3})"));
    // A granted command the handler declines.
    EXPECT_EQ(call.run(raw("tts_stop", kPanel, kApp)), error("Command tts_stop not found"));
    // Five calls were made and three got this far: the foreign page and the broken JSON were
    // stopped earlier.
    EXPECT_EQ(call.handled, (std::vector<std::string>{"tts_speak", "tts_speak", "tts_stop"}));
}

// Both outcomes are covered: a granted command of the shell is answered by the shell, and one
// outside the grants is refused, in neither case by asking the program's handler.
TEST(PageCall, BuiltinsNeverReachTheHandler) {
    Call call;
    EXPECT_EQ(call.run(raw("plugin:app|name", kPanel, kApp)), ok(R"("Vemra Inbox")"));
    EXPECT_EQ(call.run(raw("plugin:window|close", kPanel, kApp)), refused("plugin:window|close"));
    EXPECT_TRUE(call.handled.empty());
}

struct BuiltinCase {
    const char* command;
    const char* body;  // JSON text, or nullptr for a raw byte body
    Outcome answer;
};

// Every row runs against a new Call, so the listen row answers 1 wherever it stands in the table.
// A missing event is reported as a missing key, while a missing eventId gets the same integer
// message as the handler values -1 and 1.5. An emit_to without a payload is accepted.
const BuiltinCase kBuiltins[] = {
    {"plugin:app|name", "{}", ok(R"("Vemra Inbox")")},
    {"plugin:app|version", "{}", ok(R"("1.0.0.13")")},
    {"plugin:app|identifier", "{}", ok(R"("io.vemra.inbox")")},
    {"plugin:event|listen", R"({"event":"ping","handler":7})", ok("1")},
    {"plugin:event|listen", R"({"handler":7})",
     error("invalid args `event` for command `plugin:event|listen`: command "
           "plugin:event|listen missing required key event")},
    {"plugin:event|listen", R"({"event":"ping","handler":-1})",
     error("invalid args `handler` for command `plugin:event|listen`: expected a "
           "non-negative integer")},
    {"plugin:event|listen", R"({"event":"ping","handler":1.5})",
     error("invalid args `handler` for command `plugin:event|listen`: expected a "
           "non-negative integer")},
    {"plugin:event|listen", nullptr,
     error("invalid args `event` for command `plugin:event|listen`: command "
           "plugin:event|listen expected a value for key event but the IPC call used a bytes "
           "payload")},
    {"plugin:event|unlisten", R"({"event":"ping","eventId":4})", ok("null")},
    {"plugin:event|unlisten", R"({"event":"ping"})",
     error("invalid args `eventId` for command `plugin:event|unlisten`: expected a "
           "non-negative integer")},
    {"plugin:event|emit", R"({"event":"e","payload":{"b":1,"a":[2]}})", ok("null")},
    {"plugin:event|emit", R"({"payload":1})",
     error("invalid args `event` for command `plugin:event|emit`: command "
           "plugin:event|emit missing required key event")},
    {"plugin:event|emit_to", R"({"target":"main","event":"e"})", ok("null")},
    {"plugin:event|emit_to", R"({"event":"e"})",
     error("invalid args `target` for command `plugin:event|emit_to`: command "
           "plugin:event|emit_to missing required key target")},
    {"plugin:window|is_visible", "{}", ok("true")},
    {"plugin:window|toggle_maximize", "{}", ok("null")},
};

// The null check is needed because a null character pointer must not be streamed.
void PrintTo(const BuiltinCase& c, std::ostream* os) {
    *os << c.command << " " << (c.body ? c.body : "(bytes)");
}

class Builtin : public ::testing::TestWithParam<BuiltinCase> {};

TEST_P(Builtin, Answers) {
    const auto& c = GetParam();
    Call call;
    // A null body becomes an empty string first, as a std::string cannot be built from a null
    // pointer; the next step then replaces it with bytes.
    shell::RawCall r = raw(c.command, kPanel, kApp, c.body ? c.body : "");
    if (!c.body)
        r.body = std::vector<std::uint8_t>{1};
    EXPECT_EQ(call.run(std::move(r)), c.answer);
    EXPECT_TRUE(call.handled.empty());
}

// No name function is given, so GoogleTest numbers the rows from 0, and inserting a row shifts the
// names of those after it.
INSTANTIATE_TEST_SUITE_P(Commands, Builtin, ::testing::ValuesIn(kBuiltins));

// What the shell's own commands leave with the backend: listeners of the
// calling document, removals asked by it, events and the window toggled.
TEST(PageCall, BuiltinsActForTheCallingDocument) {
    // One Call serves all the steps, so the records of host and app add up and each list is
    // checked in full.
    Call call;
    call.run(raw("plugin:event|listen", kPanel, kApp, R"({"event":"ping","handler":7})"),
             "private-1");
    // ASSERT stops the test here if nothing was registered, before element 0 is read.
    ASSERT_EQ(call.host.listeners.size(), 1u);
    const auto& l = call.host.listeners[0];
    EXPECT_EQ(l.label, "private-1");
    EXPECT_EQ(l.document, "doc-1");
    EXPECT_EQ(l.handler, 7u);
    EXPECT_EQ(l.event, "ping");

    // Sent from "main" although the listener belongs to "private-1": the request carries the label
    // and document of the caller, not those of the listener. The event name is left out, since the
    // id is enough.
    call.run(raw("plugin:event|unlisten", kPanel, kApp, R"({"eventId":4})"));
    EXPECT_EQ(call.host.removals, (std::vector<std::string>{"main doc-1 4"}));

    call.run(raw("plugin:event|emit", kPanel, kApp, R"({"event":"e","payload":{"b":1,"a":[2]}})"));
    call.run(raw("plugin:event|emit_to", kPanel, kApp, R"({"target":"main","event":"f"})"));
    // The first event keeps "b" before "a" as the page wrote them and has no target; the second
    // was sent without a payload and arrives as null.
    EXPECT_EQ(call.app->emitted, (std::vector<Emitted>{{"e", R"({"b":1,"a":[2]})", std::nullopt},
                                                       {"f", "null", "main"}}));

    // The call passes no label, so the window to toggle is taken from the caller.
    call.run(raw("plugin:window|toggle_maximize", kPanel, kApp), "vemra-battle-2");
    EXPECT_EQ(call.host.toggled, (std::vector<std::string>{"vemra-battle-2"}));
}

}  // namespace
