// The command dispatcher: name matching, the argument frame, the own-page
// check and the gate, ready and new-instance commands.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "fakes.hpp"
#include "vemra/app/command_table.hpp"
#include "vemra/app/dispatch.hpp"
#include "vemra/app/gate.hpp"
#include "vemra/app/own_page.hpp"
#include "vemra/build_settings.hpp"

namespace {

using fakes::Answer;
using shell::Json;
using vemra::app::dispatch_command;

const std::string kPanel(vemra::build::kPanelAddress);
// Built from kPanel, so it must stay below it: globals in one source file are initialised from top
// to bottom. The panel address has to parse, as the result is used unchecked.
const std::string kHost = weburl::parse(kPanel)->host_text();
const std::string kOnPanel = "https://" + kHost + "/app/inbox?standalone=1";

// What one dispatched call leaves behind. The window and the answer are shared with the
// invocation, so a test can look at both after the dispatcher has returned.
struct Call {
    std::shared_ptr<fakes::Window> window;
    std::shared_ptr<Answer> answer = std::make_shared<Answer>();
    bool taken = false;
    std::optional<shell::Invocation> declined;  // kept, so it is not answered on release
};

// Sends one command through the program's own table. Without a window argument the call comes from
// no window, which the commands that need one answer with an error.
Call dispatch(std::string command, std::variant<Json, std::vector<std::uint8_t>> body,
              std::shared_ptr<fakes::Window> window = nullptr) {
    Call c;
    c.window = std::move(window);
    shell::Invocation inv = fakes::call(std::move(command), std::move(body), c.window, c.answer);
    c.taken = dispatch_command(inv);
    // Moving the invocation out keeps its reply alive past this function, so a test can see that
    // the dispatcher itself left a declined call unanswered.
    if (!c.taken)
        c.declined.emplace(std::move(inv));
    return c;
}

TEST(DispatchNames, OnlyWholeCaseSensitiveNamesAreTaken) {
    // Near misses of real names: a space or line feed at an end, other case, one character too
    // few, too many or changed, and a bare prefix. A lookup that trims, folds case or compares
    // prefixes would take one of them.
    for (const char* name : {"tts_stop ", " tts_stop", "TTS_STOP", "Tts_stop", "tts_sto",
                             "tts_stopp", "vemra_gate", "vemra_gate_opem", "yelk_set_options",
                             "yelk_devtools", "yelk_private_window", "", "vemra_app_ready\n"}) {
        Call c = dispatch(name, Json::object());
        EXPECT_FALSE(c.taken) << '"' << name << '"';
        EXPECT_FALSE(c.answer->answered) << '"' << name << '"';
    }
    // The length is given because the string would otherwise end at the NUL and be the real name:
    // "tts_stop" has 8 characters, the NUL is the ninth.
    Call with_nul = dispatch(std::string("tts_stop\0", 9), Json::object());
    EXPECT_FALSE(with_nul.taken);
    Call very_long = dispatch(std::string(1000, 'a'), Json::object());
    EXPECT_FALSE(very_long.taken);
}

struct ArgCase {
    std::string name;
    std::string command;
    std::variant<Json, std::vector<std::uint8_t>> body;
    std::string error;  // the whole text, or its start when it ends with "…"
    // Makes a failed test print the case's name instead of the raw bytes of the whole struct.
    friend void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.name; }
};

class DispatchArguments : public testing::TestWithParam<ArgCase> {};

// The commands run here are the program's own, but no body is reached: a reader fails first and
// its text becomes the answer.
TEST_P(DispatchArguments, FirstFailingReaderAnswers) {
    const ArgCase& c = GetParam();
    Call call = dispatch(c.command, c.body);
    ASSERT_TRUE(call.taken);
    ASSERT_TRUE(call.answer->answered);
    EXPECT_FALSE(call.answer->ok);
    // The ellipsis takes three bytes in UTF-8, hence the 3 cut from the expected text before it is
    // compared as a prefix. It marks errors whose ending the test leaves open.
    const std::string_view ellipsis = "…";
    if (std::string_view(c.error).ends_with(ellipsis))
        EXPECT_TRUE(call.answer->body.starts_with(c.error.substr(0, c.error.size() - 3)))
            << call.answer->body;
    else
        EXPECT_EQ(call.answer->body, c.error);
}

// A null `text` counts as missing, while a value of the wrong type gets a message of its own. The
// cases with two or three faults fix the reading order as text, lang, rate: the answer names the
// first that fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, DispatchArguments,
    testing::Values(
        ArgCase{"SpeakWithoutText", "tts_speak", Json::object(),
                "invalid args `text` for command `tts_speak`: command tts_speak missing "
                "required key text"},
        ArgCase{"SpeakNullText", "tts_speak", Json{{"text", nullptr}},
                "invalid args `text` for command `tts_speak`: command tts_speak missing "
                "required key text"},
        ArgCase{"SpeakNumberText", "tts_speak", Json{{"text", 5}},
                "invalid args `text` for command `tts_speak`: …"},
        ArgCase{"SpeakRateAsString", "tts_speak", Json{{"text", "hi"}, {"rate", "fast"}},
                "invalid args `rate` for command `tts_speak`: …"},
        ArgCase{"SpeakLangAsNumber", "tts_speak", Json{{"text", "hi"}, {"lang", 3}},
                "invalid args `lang` for command `tts_speak`: …"},
        ArgCase{"TextIsReadFirst", "tts_speak", Json{{"lang", 3}, {"rate", "x"}},
                "invalid args `text` for command `tts_speak`: …"},
        ArgCase{"LangBeforeRate", "tts_speak", Json{{"text", "hi"}, {"lang", 3}, {"rate", "x"}},
                "invalid args `lang` for command `tts_speak`: …"},
        ArgCase{"SpeakBytesBody", "tts_speak", std::vector<std::uint8_t>{1, 2, 3},
                "invalid args `text` for command `tts_speak`: command tts_speak expected a "
                "value for key text but the IPC call used a bytes payload"},
        ArgCase{"OpenAppWindowWithoutUrl", "vemra_open_app_window", Json::object(),
                "invalid args `url` for command `vemra_open_app_window`: command "
                "vemra_open_app_window missing required key url"},
        ArgCase{"GateWithoutWindow", "vemra_gate_open", Json::object(),
                "current webview is not a WebviewWindow"},
        ArgCase{"ReadyWithoutWindow", "vemra_app_ready", Json::object(),
                "current webview is not a WebviewWindow"}),
    [](const auto& info) { return info.param.name; });

// The command frame, with fake bodies and readers that log what they read and
// on which thread.
namespace frame {

using vemra::app::CommandResult;
using vemra::app::Key;
namespace param = vemra::app::param;

// Shared by the readers on the calling thread and by bodies that may run on a worker, hence the
// mutex.
struct Log {
    std::mutex mutex;
    std::vector<std::string> reads;
    std::vector<std::thread::id> read_threads;
    int runs = 0;
    std::thread::id body_thread;
    bool body_on_worker = false;

    // Called first in the fake bodies, so a run is counted even when the body then answers with a
    // failure.
    void body_ran() {
        std::lock_guard lock(mutex);
        ++runs;
        body_thread = std::this_thread::get_id();
        // Asks the worker pool itself, since a thread other than the caller's need not be one of
        // the pool's.
        body_on_worker = shell::runtime::workers().get_executor().running_in_this_thread();
    }
};
// A global because the readers are static functions and the bodies are template arguments, so
// neither can be handed a log. The fixture sets it for the length of a test; outside one it is
// null and they must not run.
Log* record = nullptr;

// Wraps a real parameter reader: the same result type and the same outcome, with the parameter's
// name and the thread noted on the way.
template <Key Name, class P>
struct Logged {
    using type = typename P::type;
    static shell::Result<type> read(shell::Invocation& inv) {
        std::lock_guard lock(record->mutex);
        // Noted before the real read, so a reader that fails is in the log too and ends the
        // expected list.
        record->reads.emplace_back(Name.view());
        record->read_threads.push_back(std::this_thread::get_id());
        return P::read(inv);
    }
};
using Window = Logged<"window", param::CallingWindow>;
using Op = Logged<"op", param::Text<"op">>;
using Width = Logged<"width", param::OptF64<"width">>;

// Echoes its arguments as JSON so that the test can see what the readers delivered; an absent
// width comes back as null. The op "refuse" gives a failure from the body, as opposed to one from
// a reader.
CommandResult sized(shell::Window window, std::string op, std::optional<double> width) {
    record->body_ran();
    if (op == "refuse")
        return shell::fail("refused " + op);
    return Json{{"label", window.label()}, {"op", op}, {"width", width ? Json(*width) : Json()}};
}
// The same body as a coroutine, so one set of expected answers serves both ways of running. Its
// parameters are taken by value because it may still run after the dispatcher has returned.
asio::awaitable<CommandResult> sized_task(shell::Window window, std::string op,
                                          std::optional<double> width) {
    co_return sized(std::move(window), std::move(op), width);
}
// Returns no result and answers through the reply it is given. The table lists only Op for it: the
// reply comes from the frame and is not a parameter read from the call.
asio::awaitable<void> answers_itself(shell::Reply reply, std::string op) {
    record->body_ran();
    reply.resolve("itself " + op);
    co_return;
}

// Built at compile time, which lets the assertions below check the lookup without running
// anything. The entries are not in name order, and "abc" and "abd" differ in their last character
// alone, so a lookup relying on either would fail here.
constexpr vemra::app::CommandTable kTable{std::array{
    vemra::app::now<&sized, Window, Op, Width>("now_ctl"),
    vemra::app::task<&sized_task, Window, Op, Width>("task_ctl"),
    vemra::app::task<&answers_itself, Op>("task_reply"),
    vemra::app::now<&vemra::app::gate_open, param::CallingWindow>("abc"),
    vemra::app::now<&vemra::app::gate_open, param::CallingWindow>("abd"),
}};
static_assert(kTable.find("abd") != nullptr && kTable.find("abd")->name == "abd");
static_assert(kTable.find("abe") == nullptr);
static_assert(kTable.find("") == nullptr);
static_assert(kTable.find("task_reply")->run == vemra::app::Command::Run::Task);

struct Case {
    std::string name;
    // Run one after another against the same expectations, so a direct command and its task twin
    // must behave alike.
    std::vector<std::string> commands;
    bool with_window;
    std::variant<Json, std::vector<std::uint8_t>> body;
    // The parameters in reading order, up to and including the one that fails.
    std::vector<std::string> reads;
    // Apart from `ok` because a body can run and still answer with an error, as "refuse" does.
    bool runs;
    bool ok;
    std::string answer;  // JSON text or error text; only its start when it ends with "…"
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class CommandFrame : public testing::TestWithParam<Case> {
  protected:
    void SetUp() override { record = &log_; }
    void TearDown() override { record = nullptr; }
    Log log_;
};

// Follows one call through the frame: parameters are read in order on the calling thread, the
// first failure answers without running the body, and otherwise the body runs once, on the caller
// for `now` and on a worker for `task`.
TEST_P(CommandFrame, ReadsInOrderOnTheCallingThreadAndRunsTheBodyWhereItBelongs) {
    const Case& c = GetParam();
    for (const std::string& command : c.commands) {
        SCOPED_TRACE(command);
        {
            // The commands of a case share the fixture's log, so the reads and the run count of
            // the previous command must not carry over.
            std::lock_guard lock(log_.mutex);
            log_.reads.clear();
            log_.read_threads.clear();
            log_.runs = 0;
        }
        // Shared because the answer may come from a worker thread, through a callback that keeps
        // its own hold on the promise. Setting a promise twice throws, so a second answer would
        // not pass unnoticed.
        auto answered = std::make_shared<std::promise<std::pair<bool, std::string>>>();
        auto window = std::make_shared<fakes::Window>("main", kOnPanel);
        shell::Invocation inv = fakes::call(command, c.body, c.with_window ? window : nullptr,
                                            [answered](bool ok, std::string body) {
                                                answered->set_value({ok, std::move(body)});
                                            });
        const auto caller = std::this_thread::get_id();
        ASSERT_TRUE(vemra::app::dispatch_in(kTable, inv));
        EXPECT_TRUE(inv.reply.answered());  // answered, or the duty went with the task

        // Every parameter is read before the dispatcher returns, here.
        {
            // Checked before waiting for the answer, so a read put off to the worker would be
            // missed here. The lock is needed because a task's body may already be writing to the
            // log.
            std::lock_guard lock(log_.mutex);
            EXPECT_EQ(log_.reads, c.reads);
            for (const auto& id : log_.read_threads)
                EXPECT_EQ(id, caller);
        }
        auto future = answered->get_future();
        // A limit, so that a call that is never answered fails the test instead of hanging it;
        // get() below would block without it.
        ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        const auto [ok, answer] = future.get();
        EXPECT_EQ(ok, c.ok) << answer;
        const std::string_view ellipsis = "…";
        if (std::string_view(c.answer).ends_with(ellipsis))
            EXPECT_TRUE(answer.starts_with(c.answer.substr(0, c.answer.size() - 3))) << answer;
        else
            EXPECT_EQ(answer, c.answer);

        std::lock_guard lock(log_.mutex);
        // Exactly one run after successful reads, and none when a reader failed.
        EXPECT_EQ(log_.runs, c.runs ? 1 : 0);
        // The command's name tells where the body belongs: the entries made with `task` start with
        // that word.
        if (c.runs && command.starts_with("task")) {
            EXPECT_NE(log_.body_thread, caller);
            EXPECT_TRUE(log_.body_on_worker);
        } else if (c.runs) {
            EXPECT_EQ(log_.body_thread, caller);
        }
    }
}

const std::vector<std::string> kCtl = {"now_ctl", "task_ctl"};

// The width 3 is sent as an integer and comes back as 3.0 because it is read as a double. Without
// a window the bad op and width go unnoticed, as reading stops at the first failure. A bytes body
// still passes the window reader, which does not look at the body, and fails at op.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandFrame,
    testing::Values(
        Case{"AllRead",
             kCtl,
             true,
             Json{{"op", "size"}, {"width", 3}},
             {"window", "op", "width"},
             true,
             true,
             R"({"label":"main","op":"size","width":3.0})"},
        Case{"OptionalNullIsAbsent",
             kCtl,
             true,
             Json{{"op", "max"}, {"width", nullptr}},
             {"window", "op", "width"},
             true,
             true,
             R"({"label":"main","op":"max","width":null})"},
        Case{"NoWindowStopsAtTheFirstReader",
             kCtl,
             false,
             Json{{"op", 5}, {"width", "x"}},
             {"window"},
             false,
             false,
             "current webview is not a WebviewWindow"},
        Case{"MissingRequiredTextStopsThere",
             kCtl,
             true,
             Json{{"width", "x"}},
             {"window", "op"},
             false,
             false,
             "invalid args `op` for command `…"},
        Case{"LastReaderFails",
             kCtl,
             true,
             Json{{"op", "size"}, {"width", "wide"}},
             {"window", "op", "width"},
             false,
             false,
             "invalid args `width` for command `…"},
        Case{"BytesBody",
             kCtl,
             true,
             std::vector<std::uint8_t>{1, 2},
             {"window", "op"},
             false,
             false,
             "invalid args `op` for command `…"},
        Case{"BodyFailureAnswersItsText",
             kCtl,
             true,
             Json{{"op", "refuse"}},
             {"window", "op", "width"},
             true,
             false,
             "refused refuse"},
        Case{"TaskAnswersThroughItsReply",
             {"task_reply"},
             false,
             Json{{"op", "hi"}},
             {"op"},
             true,
             true,
             R"("itself hi")"},
        Case{"TaskReplyNeverRunsOnAFailedRead",
             {"task_reply"},
             false,
             Json::object(),
             {"op"},
             false,
             false,
             "invalid args `op` for command `task_reply`: command task_reply missing required "
             "key op"}),
    [](const auto& info) { return info.param.name; });

}  // namespace frame

struct OwnPageCase {
    std::string name;
    std::string label;
    std::string address;  // "" : the web view is gone
    bool own;
    friend void PrintTo(const OwnPageCase& c, std::ostream* os) { *os << c.name; }
};

// Calls the own-page check directly on a fake window, with no command in between.
class OwnPage : public testing::TestWithParam<OwnPageCase> {};

TEST_P(OwnPage, LabelMainOnAnHttpsPanelHostPage) {
    const OwnPageCase& c = GetParam();
    auto backend = std::make_shared<fakes::Window>(c.label, c.address);
    // A closed web view is a state of its own, not a window with an empty address, so the fake has
    // to be told.
    if (c.address.empty())
        backend->set_gone();
    EXPECT_EQ(vemra::app::is_own_page(shell::Window(backend)), c.own);
    EXPECT_EQ(backend->url_queries, 1);  // also for a window that is not "main"
}

// Label, scheme and host must all match, while port, path, query and fragment are free. The
// upper-case address is spelled out, so its expected result depends on whether this build's panel
// host is app.vemra.test.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnPage,
    testing::Values(
        OwnPageCase{"PanelAddress", "main", std::string(vemra::build::kPanelAddress), true},
        OwnPageCase{"AnyPathAndPort", "main", "https://" + kHost + ":8443/any/where?q#f", true},
        OwnPageCase{"UpperCaseHost", "main", "https://APP.VEMRA.TEST/x", kHost == "app.vemra.test"},
        OwnPageCase{"OtherLabel", "main-2", kOnPanel, false},
        OwnPageCase{"ChildWindow", "vemra-battle-1", kOnPanel, false},
        OwnPageCase{"Http", "main", "http://" + kHost + "/app/inbox", false},
        OwnPageCase{"OfflinePage", "main", "about:blank", false},
        OwnPageCase{"OtherHost", "main", "https://other.vemra.test/app/inbox", false},
        OwnPageCase{"Subdomain", "main", "https://deep.sub.vemra.test/", false},
        OwnPageCase{"WebViewGone", "main", "", false}),
    [](const auto& info) { return info.param.name; });

TEST(Gate, ShowsTheOwnPageOnly) {
    // Both names have to behave alike, so the same checks run for each.
    for (const char* command : {"vemra_gate_open", "vemra_gate_show"}) {
        auto main = std::make_shared<fakes::Window>("main", kOnPanel);
        Call ok = dispatch(command, Json::object(), main);
        ASSERT_TRUE(ok.taken && ok.answer->answered);
        EXPECT_TRUE(ok.answer->ok) << ok.answer->body;
        EXPECT_EQ(ok.answer->body, "null");
        EXPECT_EQ(main->shows, 1);
        // Showing the window must not also take the focus.
        EXPECT_EQ(main->focuses, 0);

        // Another host, the offline page, and the right address in a window with another label:
        // each one alone is enough to refuse, and the window must stay hidden.
        for (auto [label, address] :
             {std::pair{"main", "https://other.vemra.test/"}, std::pair{"main", "about:blank"},
              std::pair{"vemra-game", kOnPanel.c_str()}}) {
            auto w = std::make_shared<fakes::Window>(label, address);
            Call refused = dispatch(command, Json::object(), w);
            EXPECT_FALSE(refused.answer->ok);
            EXPECT_EQ(refused.answer->body, "gate: not the application's own page");
            EXPECT_EQ(w->shows, 0);
        }
    }
}

TEST(Gate, ShowFailureAnswersItsText) {
    auto main = std::make_shared<fakes::Window>("main", kOnPanel);
    // Passes the own-page check and then fails in the window itself, so the answer must be the
    // window's text and not the gate's refusal.
    main->show_result = shell::fail("the window is gone");
    Call c = dispatch("vemra_gate_open", Json::object(), main);
    EXPECT_FALSE(c.answer->ok);
    EXPECT_EQ(c.answer->body, "the window is gone");
}

TEST(Ready, AnswersNullOnTheOwnPageOnly) {
    auto main = std::make_shared<fakes::Window>("main", kOnPanel);
    Call ok = dispatch("vemra_app_ready", Json::object(), main);
    EXPECT_TRUE(ok.answer->ok);
    EXPECT_EQ(ok.answer->body, "null");
    // Reporting ready is not a request to show: the window is left as it was.
    EXPECT_EQ(main->shows, 0);

    auto other = std::make_shared<fakes::Window>("main", "https://other.vemra.test/app");
    Call refused = dispatch("vemra_app_ready", Json::object(), other);
    EXPECT_FALSE(refused.answer->ok);
    EXPECT_EQ(refused.answer->body, "ready: not the application's own page");
}

// The new instance is this test program itself. Run with GTEST_FILTER
// matching no test and GTEST_OUTPUT naming a folder, each run of it leaves
// one report file there, and the runs' ends are waited for through /proc.
class InstanceStarts {
  public:
    // The runs so far, once every started one has ended (or after 10 s).
    std::size_t ended() const {
        // The steady clock keeps the limit right when the system time is changed meanwhile.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Asked again because the loop also ends at the deadline, with a run still going.
        EXPECT_FALSE(running()) << "a new instance is still running";
        // The folder was made for the reports alone, so its entries are the runs. The count covers
        // the object's whole life, not the time since the last call.
        auto files = std::filesystem::directory_iterator(dir_.path());
        return static_cast<std::size_t>(std::distance(begin(files), end(files)));
    }

  private:
    // Whether a child of this process runs this program (an ended one is gone
    // or a zombie, whose program cannot be read).
    static bool running() {
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        const std::string me = std::to_string(getpid());
        for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            // Entries that are not processes have no stat file, and a process may end during the
            // walk; both are skipped.
            if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
                continue;
            // The program name stands in parentheses and may itself hold spaces or a ")", so
            // fields are counted from the last one. "12 (a b) S 77" leaves "S 77": state S, parent
            // 77.
            std::istringstream rest(line.substr(line.rfind(')') + 2));
            std::string state, ppid;
            rest >> state >> ppid;
            // An unreadable link gives an empty path, which does not equal this program's, so a
            // zombie child counts as ended.
            if (ppid == me && std::filesystem::read_symlink(entry.path() / "exe", ec) == self)
                return true;
        }
        return false;
    }

    // Must come before `output_`, which is built from its path.
    fakes::TempDir dir_{"vemra-starts"};
    // Excludes every test, so a started copy runs none and cannot start further copies. The
    // variables are inherited by the child and must be set before the call that starts it.
    fakes::EnvVar filter_{"GTEST_FILTER", "-*"};
    // The slash at the end makes GoogleTest treat the value as a folder and choose a new file name
    // for each report, so runs do not overwrite one another.
    fakes::EnvVar output_{"GTEST_OUTPUT", "json:" + dir_.path().string() + "/"};
};

TEST(OpenAppWindow, RefusesBeforeStartingAnything) {
    InstanceStarts starts;
    // Text that does not parse as an absolute address is a "bad address"; one that parses but is
    // not https on the panel's host is "foreign". The host followed by ".evil.example" shows that
    // the whole host is compared, not its start.
    const std::pair<std::string, std::string> cases[] = {
        {"/app/inbox?x=1", "bad address"},
        {"app/inbox", "bad address"},
        {"", "bad address"},
        {"https://", "bad address"},
        {"http://" + kHost + "/app/inbox", "foreign host refused"},
        {"https://other.vemra.test/app/inbox", "foreign host refused"},
        {"https://" + kHost + ".evil.example/", "foreign host refused"},
        {"mailto:someone@" + kHost, "foreign host refused"},
        {"file:///etc/passwd", "foreign host refused"},
    };
    for (const auto& [url, error] : cases) {
        // A foreign window that is not "main" makes the call, yet the error is about the address:
        // this command does not answer with an own-page refusal.
        auto any = std::make_shared<fakes::Window>("vemra-game", "https://other.vemra.test/");
        Call c = dispatch("vemra_open_app_window", Json{{"url", url}}, any);
        ASSERT_TRUE(c.answer->answered);
        EXPECT_FALSE(c.answer->ok) << url;
        EXPECT_EQ(c.answer->body, error) << url;
    }
    EXPECT_EQ(starts.ended(), 0u);
    // A start is seen: an address on the panel's host starts one instance.
    Call started = dispatch("vemra_open_app_window", Json{{"url", kOnPanel}});
    EXPECT_TRUE(started.answer->ok) << started.answer->body;
    // Gives the zero above its meaning: the same counting does see an instance when one starts.
    EXPECT_EQ(starts.ended(), 1u);
}

TEST(OpenAppWindow, NewInstanceGetsTheNormalisedAddress) {
    using vemra::app::app_window_address;
    std::string upper = kHost;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Scheme and host become lower case, while the path keeps its capitals.
    EXPECT_EQ(app_window_address("HTTPS://" + upper + "/App/Inbox?x=1"),
              "https://" + kHost + "/App/Inbox?x=1");
    // Outer spaces and the default port 443 are dropped, and the space in the path becomes %20.
    EXPECT_EQ(app_window_address("  https://" + kHost + ":443/a b"), "https://" + kHost + "/a%20b");
    // User name, password, a port other than the default and the fragment are all kept.
    EXPECT_EQ(app_window_address("https://u:p@" + kHost + ":8443/x#f"),
              "https://u:p@" + kHost + ":8443/x#f");
}

}  // namespace
