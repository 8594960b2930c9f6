// The window commands: op matching, the two size limits, the child-window
// label and init script, the window operations each op asks for, and the
// address checks and window lookup of vemra_open_window.

#include <gtest/gtest.h>

#include <barrier>
#include <future>
#include <map>
#include <thread>

#include "fakes.hpp"
#include "vemra/app/dispatch.hpp"
#include "vemra/app/window_commands.hpp"
#include "vemra/build_settings.hpp"
#include "vemra/pages/pages.hpp"

namespace {

using shell::Json;
using namespace vemra::app;

const std::string kPanel(vemra::build::kPanelAddress);
const std::optional<weburl::Url> kPanelUrl = [] {
    auto url = weburl::parse(kPanel);
    return url ? std::optional(*url) : std::nullopt;
}();
const std::string kHost = kPanelUrl->host_text();

// A window that writes down every operation, in order, and fails those it
// is told to with the text given.
class RecordingWindow : public fakes::Window {
  public:
    using fakes::Window::Window;

    shell::Status show() override { return op("show"); }
    shell::Status focus() override { return op("focus"); }
    shell::Status close() override { return op("close"); }
    shell::Status set_fullscreen(bool on) override { return op(on ? "fullscreen" : "windowed"); }
    shell::Status unmaximize() override { return op("unmaximize"); }
    shell::Status maximize() override { return op("maximize"); }
    shell::Status set_inner_size(shell::Size s) override {
        sizes.push_back(s);
        return op("size");
    }
    shell::Status center() override { return op("center"); }
    shell::Status set_decorations(bool on) override { return op(on ? "framed" : "frameless"); }

    std::vector<std::string> ops;
    std::vector<shell::Size> sizes;
    std::map<std::string, std::string> failures;  // op -> its error text

  private:
    shell::Status op(const std::string& name) {
        ops.push_back(name);
        if (auto it = failures.find(name); it != failures.end())
            return shell::fail(it->second);
        return {};
    }
};

using Ops = std::vector<std::string>;

TEST(WindowOpNames, MatchedWholeAndCaseSensitive) {
    const std::pair<const char*, WindowOp> known[] = {
        {"size", WindowOp::Size},
        {"close", WindowOp::Close},
        {"front", WindowOp::Front},
        {"framed", WindowOp::Framed},
        {"frameless", WindowOp::Frameless},
        {"maximize", WindowOp::Maximize},
        {"fullscreen", WindowOp::Fullscreen},
    };
    for (auto [name, op] : known)
        EXPECT_EQ(window_op(name), op) << name;
    for (std::string name : std::vector<std::string>{
             "", "Size", "SIZE", " size", "size ", "siz", "sizes", "frame", "maximise",
             "unmaximize", "FullScreen", "fullscreen\n", std::string("close\0", 6)}) {
        EXPECT_EQ(window_op(name), std::nullopt) << '"' << name << '"';
        auto w = std::make_shared<RecordingWindow>("main");
        auto r = window_ctl(shell::Window(w), name, std::nullopt, std::nullopt);
        EXPECT_EQ(r, shell::Result<Json>(shell::fail("vemra_window_ctl: unknown op"))) << name;
        EXPECT_EQ(w->ops, Ops{}) << name;
    }
}

struct SizeCase {
    std::optional<double> width, height;
    double want_width, want_height;
};

using SizeFn = shell::Size (*)(std::optional<double>, std::optional<double>);

void expect_sizes(SizeFn size, std::initializer_list<SizeCase> cases) {
    for (const auto& c : cases) {
        shell::Size s = size(c.width, c.height);
        EXPECT_EQ(s.width, c.want_width) << c.width.value_or(-1);
        EXPECT_EQ(s.height, c.want_height) << c.height.value_or(-1);
    }
}

TEST(WindowSizes, SizeOpDefaultsAndLimits) {
    expect_sizes(&window_ctl_size, {
                                       {std::nullopt, std::nullopt, 1280, 800},
                                       {100, 100, 320, 240},
                                       {10000, 5000, 7680, 4320},
                                       {319.5, 239.75, 320, 240},
                                       {320.5, 240.25, 320.5, 240.25},
                                       {1000.75, std::nullopt, 1000.75, 800},
                                       {std::nullopt, 600.5, 1280, 600.5},
                                       {7680.5, 4320.5, 7680, 4320},
                                       {0, -50, 320, 240},
                                       {480, 360, 480, 360},
                                   });
}

TEST(WindowSizes, ChildWindowDefaultsAndLimits) {
    expect_sizes(&child_window_size, {
                                         {std::nullopt, std::nullopt, 1280, 800},
                                         {200, 200, 480, 360},
                                         {320, 240, 480, 360},
                                         {479.5, 359.5, 480, 360},
                                         {480.5, 360.25, 480.5, 360.25},
                                         {10000, 5000, 7680, 4320},
                                         {std::nullopt, 4000.5, 1280, 4000.5},
                                         {-1, 0, 480, 360},
                                     });
}

TEST(ChildWindowLabel, KeepsAsciiLettersDigitsUnderscoreAndDash) {
    const std::string sixty = "abcdefghij0123456789_-ABCDEFGHIJklmnopqrst9876543210-_XYZxyz";
    ASSERT_EQ(sixty.size(), 60u);
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "vemra-game"},
        {"", "vemra-game"},
        {"!?. ,;:", "vemra-game"},
        {"   ", "vemra-game"},
        {"a b!c !!d", "abcd"},
        {"private-x", "private-x"},
        {"vemra-battle-1", "vemra-battle-1"},
        {"main", "main"},
        {sixty, sixty.substr(0, 48)},
        // Dropped characters do not count towards the 48.
        {"!!" + sixty.substr(0, 47) + "!!!" + "Z" + "tail", sixty.substr(0, 47) + "Z"},
        {"héllo-wörld_١٢", "hllo-wrld_"},
        {"بازی", "vemra-game"},
        {"tab\there\nnew", "tabherenew"},
        {std::string("nul\0byte", 8), "nulbyte"},
        {"private-*", "private-"},
    };
    for (const auto& [label, want] : cases)
        EXPECT_EQ(child_window_label(label), want) << label.value_or("<none>");
}

TEST(ChildInitScript, PanelAddressLiteralThenThePageScript) {
    const std::string script = child_init_script(*kPanelUrl);
    // The build's Panel address has nothing to escape.
    const std::string head = "window.__VE_PANEL_URL=\"" + kPanel + "\";\n";
    ASSERT_TRUE(script.starts_with(head)) << script.substr(0, 200);
    EXPECT_EQ(script.substr(head.size()), vemra::pages::page_script());
    EXPECT_EQ(script.find("__VE_BOOT_LANG"), std::string::npos);

    // Whatever the address, it goes in as the normalised form inside one literal.
    auto odd = weburl::parse("HTTPS://" + kHost + "/a\\b?q=\"x\"");
    ASSERT_TRUE(odd);
    const std::string odd_script = child_init_script(*odd);
    EXPECT_TRUE(
        odd_script.starts_with("window.__VE_PANEL_URL=\"https://" + kHost + "/a/b?q=%22x%22\";\n"))
        << odd_script.substr(0, 120);
}

struct CtlCase {
    std::string name;
    std::string op;
    std::map<std::string, std::string> failures;
    Ops ops;            // what the window is asked, in order
    std::string error;  // empty: answers null
    friend void PrintTo(const CtlCase& c, std::ostream* os) { *os << c.name; }
};

class WindowCtl : public testing::TestWithParam<CtlCase> {};

TEST_P(WindowCtl, AsksTheWindowAndAnswersTheFailureThatCounts) {
    const CtlCase& c = GetParam();
    auto w = std::make_shared<RecordingWindow>("main");
    w->failures = c.failures;
    auto r = window_ctl(shell::Window(w), c.op, 900, 700);
    EXPECT_EQ(w->ops, c.ops);
    if (c.error.empty()) {
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, Json(nullptr));
    } else {
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
    }
}

const Ops kSizeOps{"windowed", "unmaximize", "size", "center"};

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowCtl,
    testing::Values(
        CtlCase{"Size", "size", {}, kSizeOps, ""},
        CtlCase{"SizeIgnoresLeavingFullscreenAndMaximizedAndCentring",
                "size",
                {{"windowed", "w"}, {"unmaximize", "u"}, {"center", "c"}},
                kSizeOps,
                ""},
        CtlCase{"SizeFailureEndsBeforeCentring",
                "size",
                {{"size", "the window is gone"}},
                {"windowed", "unmaximize", "size"},
                "the window is gone"},
        CtlCase{"Front", "front", {}, {"show", "focus"}, ""},
        CtlCase{"FrontIgnoresShow", "front", {{"show", "no show"}}, {"show", "focus"}, ""},
        CtlCase{
            "FrontAnswersFocus", "front", {{"focus", "no focus"}}, {"show", "focus"}, "no focus"},
        CtlCase{"Close", "close", {}, {"close"}, ""},
        CtlCase{"CloseFails", "close", {{"close", "gone"}}, {"close"}, "gone"},
        CtlCase{"Framed", "framed", {}, {"framed"}, ""},
        CtlCase{"Frameless", "frameless", {{"frameless", "f"}}, {"frameless"}, "f"},
        CtlCase{"Maximize", "maximize", {{"maximize", "m"}}, {"maximize"}, "m"},
        CtlCase{"Fullscreen", "fullscreen", {}, {"fullscreen"}, ""},
        CtlCase{"FullscreenFails", "fullscreen", {{"fullscreen", "fs"}}, {"fullscreen"}, "fs"}),
    [](const auto& info) { return info.param.name; });

TEST(WindowCtlSize, ClampedSizeReachesTheWindow) {
    auto w = std::make_shared<RecordingWindow>("main");
    ASSERT_TRUE(window_ctl(shell::Window(w), "size", 10000, 100.5));
    ASSERT_EQ(w->sizes.size(), 1u);
    EXPECT_EQ(w->sizes[0].width, 7680);
    EXPECT_EQ(w->sizes[0].height, 240);
    // Only "size" uses the numbers.
    auto other = std::make_shared<RecordingWindow>("main");
    ASSERT_TRUE(window_ctl(shell::Window(other), "maximize", 10, 10));
    EXPECT_TRUE(other->sizes.empty());
}

// An application whose windows are recording windows.
class RecordingApp : public fakes::App {
  public:
    shell::Result<shell::Window> build_window(shell::WindowBuilder builder) override {
        if (!build_error.empty())
            return shell::fail(build_error);
        auto w = std::make_shared<RecordingWindow>(builder.label, builder.url.serialize());
        built.push_back(std::move(builder));
        recorded.push_back(w);
        windows.push_back(w);
        return shell::Window(w);
    }
    std::shared_ptr<RecordingWindow> add(std::string label, std::string address) {
        auto w = std::make_shared<RecordingWindow>(std::move(label), std::move(address));
        windows.push_back(w);
        return w;
    }
    std::vector<std::shared_ptr<RecordingWindow>> recorded;
};

shell::Result<Json> open(const std::shared_ptr<fakes::App>& app, OpenWindowArgs args,
                         const std::optional<weburl::Url>& panel = kPanelUrl) {
    return open_window(shell::AppHandle(app), panel, std::move(args));
}

TEST(OpenWindow, RefusedAddressesBuildNothing) {
    const std::pair<std::string, std::string> cases[] = {
        {"/app/inbox?x=1", "vemra_open_window: bad address"},
        {"app/inbox", "vemra_open_window: bad address"},
        {"", "vemra_open_window: bad address"},
        {"https://", "vemra_open_window: bad address"},
        {"//" + kHost + "/app", "vemra_open_window: bad address"},
        {"http://" + kHost + "/app/inbox", "vemra_open_window: foreign host refused"},
        {"https://other.vemra.test/app/inbox", "vemra_open_window: foreign host refused"},
        {"https://sub." + kHost + "/app", "vemra_open_window: foreign host refused"},
        {"https://" + kHost + ".evil.example/", "vemra_open_window: foreign host refused"},
        {"file:///etc/passwd", "vemra_open_window: foreign host refused"},
        {"mailto:x@" + kHost, "vemra_open_window: foreign host refused"},
        {"javascript:alert(1)", "vemra_open_window: foreign host refused"},
    };
    for (const auto& [url, error] : cases) {
        auto app = std::make_shared<RecordingApp>();
        auto r = open(app, {.url = url});
        ASSERT_FALSE(r) << url;
        EXPECT_EQ(r.error(), error) << url;
        EXPECT_TRUE(app->built.empty()) << url;
    }
    auto app = std::make_shared<RecordingApp>();
    auto r = open(app, {.url = kPanel}, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "vemra_open_window: no panel address");
    EXPECT_TRUE(app->built.empty());
}

TEST(OpenWindow, NewWindowOnTheNormalisedAddress) {
    std::string upper = kHost;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    auto app = std::make_shared<RecordingApp>();
    auto r = open(app, {.url = "HTTPS://" + upper + ":8443/app/inbox/x y?q=1#f",
                        .width = 200,
                        .height = 5000,
                        .label = "private x!",
                        .title = std::nullopt});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, Json(nullptr));
    ASSERT_EQ(app->built.size(), 1u);
    const shell::WindowBuilder& b = app->built[0];
    EXPECT_EQ(b.label, "privatex");
    EXPECT_EQ(b.url.serialize(), "https://" + kHost + ":8443/app/inbox/x%20y?q=1#f");
    EXPECT_EQ(b.title, "ومرا");
    ASSERT_TRUE(b.inner_size);
    EXPECT_EQ(b.inner_size->width, 480);
    EXPECT_EQ(b.inner_size->height, 4320);
    EXPECT_TRUE(b.focused);
    EXPECT_TRUE(b.visible);
    EXPECT_FALSE(b.maximized);
    EXPECT_FALSE(b.min_inner_size);
    EXPECT_EQ(b.init_scripts, std::vector<std::string>{child_init_script(*kPanelUrl)});
    // Focused once more after the build; nothing else, not centred.
    EXPECT_EQ(app->recorded[0]->ops, Ops{"focus"});
}

TEST(OpenWindow, TitleGivenEmptyOrDefault) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "ومرا"}, {"", ""}, {"Battle", "Battle"}, {"  x  ", "  x  "}};
    for (const auto& [title, want] : cases) {
        auto app = std::make_shared<RecordingApp>();
        ASSERT_TRUE(open(app, {.url = kPanel, .title = title}));
        ASSERT_EQ(app->built.size(), 1u);
        EXPECT_EQ(app->built[0].title, want);
        EXPECT_EQ(app->built[0].label, "vemra-game");
        EXPECT_EQ(app->built[0].inner_size->width, 1280);
        EXPECT_EQ(app->built[0].inner_size->height, 800);
    }
}

TEST(OpenWindow, OpenLabelOnlyComesForward) {
    for (std::string label : {"main", "private-x", "vemra-game"}) {
        auto app = std::make_shared<RecordingApp>();
        auto existing = app->add(label, kPanel);
        auto r = open(app, {.url = "https://" + kHost + "/app/other",
                            .width = 600,
                            .height = 400,
                            .label = label == "vemra-game" ? std::nullopt : std::optional(label),
                            .title = "New title"});
        ASSERT_TRUE(r) << r.error();
        EXPECT_TRUE(app->built.empty()) << label;
        EXPECT_EQ(existing->ops, (Ops{"show", "focus"})) << label;
        EXPECT_TRUE(existing->navigations.empty()) << label;
    }
    // Failures of either are not the answer.
    auto app = std::make_shared<RecordingApp>();
    auto existing = app->add("main", kPanel);
    existing->failures = {{"show", "s"}, {"focus", "f"}};
    auto r = open(app, {.url = kPanel, .label = "main"});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(existing->ops, (Ops{"show", "focus"}));
}

TEST(OpenWindow, BuildFailureIsTheAnswer) {
    auto app = std::make_shared<RecordingApp>();
    app->build_error = "the application is exiting";
    auto r = open(app, {.url = kPanel});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "the application is exiting");
}

// Both calls look the label up before either builds; the shell refuses the
// second build of the label, and that refusal is the second call's answer.
class OverlappingApp : public RecordingApp {
  public:
    std::optional<shell::Window> get_window(std::string_view label) override {
        auto found = RecordingApp::get_window(label);
        both_looked.arrive_and_wait();
        return found;
    }
    shell::Result<shell::Window> build_window(shell::WindowBuilder builder) override {
        std::lock_guard lock(mutex);
        for (auto& w : windows)
            if (w->label() == builder.label)
                return shell::fail("a window labelled `" + builder.label + "` already exists");
        return RecordingApp::build_window(std::move(builder));
    }
    std::barrier<> both_looked{2};
    std::mutex mutex;
};

TEST(OpenWindow, OverlappingCallsWithOneLabel) {
    auto app = std::make_shared<OverlappingApp>();
    shell::Result<Json> first, second;
    std::thread a([&] { first = open(app, {.url = kPanel, .label = "private-d"}); });
    std::thread b([&] {
        second = open(app, {.url = "https://" + kHost + "/app/other", .label = "private-d"});
    });
    a.join();
    b.join();
    ASSERT_EQ(app->built.size(), 1u);
    const shell::Result<Json> refused = shell::fail("a window labelled `private-d` already exists");
    const bool first_won = first.has_value();
    EXPECT_EQ(first_won ? first : second, shell::Result<Json>(Json(nullptr)));
    EXPECT_EQ(first_won ? second : first, refused);
}

struct ArgCase {
    std::string command;
    std::variant<Json, std::vector<std::uint8_t>> body;
    std::string error;  // the whole text, or its start when it ends with "…"
    bool with_window = true;
};

// The arguments are read as the call arrives, before any task: the first
// failing one answers at once and nothing is done.
TEST(WindowCommandArguments, FirstBadArgumentAnswersAndNothingHappens) {
    const std::string ctl = "invalid args `%s` for command `vemra_window_ctl`: ";
    const std::string open = "invalid args `%s` for command `vemra_open_window`: ";
    auto text = [](std::string form, const char* key) {
        return form.replace(form.find("%s"), 2, key);
    };
    const ArgCase cases[] = {
        {"vemra_window_ctl", Json::object(),
         text(ctl, "op") + "command vemra_window_ctl missing required key op"},
        {"vemra_window_ctl", Json{{"op", nullptr}}, text(ctl, "op") + "…"},
        {"vemra_window_ctl", Json{{"op", 5}}, text(ctl, "op") + "…"},
        {"vemra_window_ctl", Json{{"op", "size"}, {"width", "800"}}, text(ctl, "width") + "…"},
        {"vemra_window_ctl", Json{{"op", "close"}, {"width", true}}, text(ctl, "width") + "…"},
        {"vemra_window_ctl", Json{{"op", "maximize"}, {"height", "600"}},
         text(ctl, "height") + "…"},
        {"vemra_window_ctl", Json{{"op", "nope"}, {"height", Json::array()}},
         text(ctl, "height") + "…"},
        {"vemra_window_ctl", Json{{"width", "x"}}, text(ctl, "op") + "…"},
        {"vemra_window_ctl", Json{{"op", "size"}}, "current webview is not a WebviewWindow", false},
        {"vemra_window_ctl", std::vector<std::uint8_t>{1, 2},
         text(ctl, "op") + "command vemra_window_ctl expected a value for key op but the IPC "
                           "call used a bytes payload"},
        {"vemra_open_window", Json::object(),
         text(open, "url") + "command vemra_open_window missing required key url"},
        {"vemra_open_window", Json{{"url", 5}, {"label", 5}}, text(open, "url") + "…"},
        {"vemra_open_window", Json{{"url", kPanel}, {"width", "1"}}, text(open, "width") + "…"},
        {"vemra_open_window", Json{{"url", kPanel}, {"height", "1"}, {"label", 1}},
         text(open, "height") + "…"},
        {"vemra_open_window", Json{{"url", kPanel}, {"label", 7}}, text(open, "label") + "…"},
        {"vemra_open_window", Json{{"url", kPanel}, {"label", Json::array({"a"})}},
         text(open, "label") + "…"},
        {"vemra_open_window", Json{{"url", kPanel}, {"title", false}}, text(open, "title") + "…"},
    };
    for (const auto& c : cases) {
        auto app = std::make_shared<RecordingApp>();
        auto main = app->add("main", kPanel);
        auto answer = std::make_shared<fakes::Answer>();
        shell::Invocation inv =
            fakes::call(c.command, c.body, c.with_window ? main : nullptr, answer, app);
        ASSERT_TRUE(dispatch_command(inv));
        ASSERT_TRUE(answer->answered) << c.error;
        EXPECT_FALSE(answer->ok) << c.error;
        if (c.error.ends_with("…"))
            EXPECT_TRUE(answer->body.starts_with(c.error.substr(0, c.error.size() - 3)))
                << answer->body;
        else
            EXPECT_EQ(answer->body, c.error);
        EXPECT_EQ(main->ops, Ops{}) << c.error;
        EXPECT_TRUE(app->built.empty()) << c.error;
    }
}

// The answer of a call that reads its arguments and runs on the runtime.
std::pair<bool, std::string> run_task(std::string command, Json body,
                                      std::shared_ptr<fakes::Window> window,
                                      std::shared_ptr<fakes::App> app) {
    std::promise<std::pair<bool, std::string>> done;
    shell::Invocation inv = fakes::call(
        command, std::move(body), window,
        [&done](bool ok, std::string text) {
            done.set_value({ok, std::move(text)});
        },
        app);
    EXPECT_TRUE(dispatch_command(inv));
    auto future = done.get_future();
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return {false, "no answer"};
    return future.get();
}

TEST(WindowCommandTasks, NullArgumentsCountAsNotGiven) {
    auto app = std::make_shared<RecordingApp>();
    auto main = app->add("main", kPanel);
    EXPECT_EQ(run_task("vemra_window_ctl",
                       Json{{"op", "size"}, {"width", nullptr}, {"height", 300.5}}, main, app),
              std::make_pair(true, std::string("null")));
    EXPECT_EQ(main->ops, kSizeOps);
    ASSERT_EQ(main->sizes.size(), 1u);
    EXPECT_EQ(main->sizes[0].width, 1280);
    EXPECT_EQ(main->sizes[0].height, 300.5);

    EXPECT_EQ(run_task("vemra_open_window",
                       Json{{"url", kPanel},
                            {"width", nullptr},
                            {"height", nullptr},
                            {"label", nullptr},
                            {"title", nullptr}},
                       main, app),
              std::make_pair(true, std::string("null")));
    ASSERT_EQ(app->built.size(), 1u);
    EXPECT_EQ(app->built[0].label, "vemra-game");
    EXPECT_EQ(app->built[0].title, "ومرا");
    EXPECT_EQ(app->built[0].url.serialize(), kPanel);

    EXPECT_EQ(run_task("vemra_window_ctl", Json{{"op", "Size"}}, main, app),
              std::make_pair(false, std::string("vemra_window_ctl: unknown op")));
    EXPECT_EQ(run_task("vemra_open_window", Json{{"url", "/app/inbox"}}, main, app),
              std::make_pair(false, std::string("vemra_open_window: bad address")));
}

}  // namespace
