// The sign-in commands through the program's dispatcher: the own-page check,
// the switch, the answers, and forget-here's page action.

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "signin_fixture.hpp"
#include "vemra/app/dispatch.hpp"
#include "vemra/app_signin/sign_out_state.hpp"
#include "vemra/app_signin/watch.hpp"
#include "vemra/build_settings.hpp"
#include "vemra/signin/marker.hpp"

namespace {

using namespace signin_app_test;
using vemra::app_signin::last_seen_sign_out;

const std::string kPanel(vemra::build::kPanelAddress);
// A deeper path and a query on the panel's host still count as the own page.
const std::string kOnPanel = "https://app.vemra.test/app/inbox/deep?x=1";

// Sends commands through the real dispatcher with a fake window as the caller, and turns each
// answer into one string that a test can compare.
class Calls : public SigninTest {
  protected:
    // Calls `command` from `window` and waits for its answer: the JSON text
    // of a value, or "error: " and the error text.
    std::string call(const std::string& command, shell::Json args,
                     const std::shared_ptr<fakes::Window>& window) {
        auto answer = start(command, std::move(args), window);
        // The limit turns an answer that never comes into a failed comparison instead of a test
        // that hangs.
        if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
            return "no answer";
        return answer.get();
    }
    std::future<std::string> start(const std::string& command, shell::Json args,
                                   const std::shared_ptr<fakes::Window>& window) {
        // Shared ownership lets the answer callback keep the promise alive after this function has
        // returned.
        auto promise = std::make_shared<std::promise<std::string>>();
        auto future = promise->get_future();
        shell::Invocation inv =
            fakes::call(command, std::move(args), window, [promise](bool ok, std::string text) {
                // A promise takes one value, so a second answer to the same call would throw here.
                promise->set_value(ok ? text : "error: " + text);
            });
        // The return value only says that the dispatcher knows the command; the outcome arrives
        // through the callback.
        EXPECT_TRUE(vemra::app::dispatch_command(inv)) << command;
        return future;
    }
    // The white space around the 0 must not keep the switch from being read as off.
    void switch_off() { switch_env_.set(" 0\n"); }

    std::shared_ptr<fakes::Window> own_ = std::make_shared<fakes::Window>("main", kOnPanel);
};

// A caller that fails the own-page check by its label, its address or a missing web view.
struct Foreign {
    std::string name;
    std::string label;
    std::string address;  // empty: the web view is gone
};

// Rows with a wrong label keep a good address and the others keep the label "main", so each row
// fails for one reason. "main-2" also rules out a match on the label's beginning.
const Foreign kForeign[] = {
    {"another label", "vemra-battle-1", kOnPanel},
    {"main-2", "main-2", kOnPanel},
    {"plain http", "main", "http://app.vemra.test/app/inbox"},
    {"another host", "main", "https://other.vemra.test/app/inbox"},
    {"offline page", "main", "about:blank"},
    {"web view gone", "main", ""},
};

// The routes and the stored record are in place, so a command that slipped past the check would
// leave a trace in the requests, the store or the window. The answer is the same with the switch
// off, which puts the page check ahead of the switch.
TEST_F(Calls, CommandsThatCheckTheCallerAnswerNoToAnyOtherPage) {
    route_ticket();
    route_session();
    store_record();
    for (const bool on : {true, false}) {
        switch_env_.set(on ? "1" : "0");
        for (const Foreign& f : kForeign) {
            auto window = std::make_shared<fakes::Window>(f.label, f.address);
            if (f.address.empty())
                window->set_gone();
            EXPECT_EQ(call("vemra_signin_mint", {{"access", kAccess}}, window), "error: no")
                << f.name;
            EXPECT_EQ(call("vemra_signin_share", {{"ticket", kTicket}}, window), "error: no")
                << f.name;
            EXPECT_EQ(call("vemra_signin_forget_here", shell::Json::object(), window), "error: no")
                << f.name;
            EXPECT_EQ(call("vemra_signin_state", shell::Json::object(), window), "error: no")
                << f.name;
            EXPECT_EQ(window->clears, 0) << f.name;
            EXPECT_TRUE(window->navigations.empty()) << f.name;
        }
    }
    EXPECT_TRUE(signin_test::mock_requests().empty());
    // The record placed by store_record() does not raise this counter, so 0 means that no command
    // reached the credential store.
    EXPECT_EQ(store_->calls, 0);
    EXPECT_NE(stored(), nullptr);
    EXPECT_TRUE(log_lines().empty());
}

// Plain forget has no page check: a window on another host gets its answer, and so does a call
// with no window at all. It leaves the caller's window alone, unlike forget-here.
TEST_F(Calls, ForgetRunsForAnyCaller) {
    store_record();
    auto window = std::make_shared<fakes::Window>("vemra-battle-1", "https://other.vemra.test/");
    EXPECT_EQ(call("vemra_signin_forget", shell::Json::object(), window), "true");
    EXPECT_EQ(stored(), nullptr);
    // The first call removed the record, so this one succeeds with nothing to remove.
    EXPECT_EQ(call("vemra_signin_forget", shell::Json::object(), nullptr), "false");
    EXPECT_EQ(window->clears, 0);
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"[vemra-signin] forget: record removed",
                                                     "[vemra-signin] forget: no record"}));
}

TEST_F(Calls, TheOwnPageGetsTheJobsAnswers) {
    // The ticket route answers once, for the first mint; the last mint below relies on it being
    // used up.
    route_ticket({{"json", {{"ticket", kTicket}}}, {"times", 1}});
    route_session();
    EXPECT_EQ(call("vemra_signin_mint", {{"access", kAccess}}, own_), "true");
    EXPECT_EQ(call("vemra_signin_state", shell::Json::object(), own_), R"({"signed_in":true})");
    EXPECT_EQ(call("vemra_signin_share", {{"ticket", " "}}, own_), "error: bad-ticket");
    EXPECT_EQ(call("vemra_signin_mint", {{"access", "\t"}}, own_), "error: bad-token");
    // No route left for the ticket call.
    EXPECT_EQ(call("vemra_signin_mint", {{"access", kAccess}}, own_), "error: unavailable");
    // State reports a store that cannot be read as signed out, while forget has to report the
    // failure, as it cannot tell whether a record is left.
    store_->fail_get = true;
    EXPECT_EQ(call("vemra_signin_state", shell::Json::object(), own_), R"({"signed_in":false})");
    EXPECT_EQ(call("vemra_signin_forget", shell::Json::object(), own_), "error: no-vault");
    store_->fail_get = false;
    // A stored text with v 2 also reads as signed out and not as an error.
    store_text(R"({"v":2,"user_id":"u","refresh_token":"0123456789abcdef0"})");
    EXPECT_EQ(call("vemra_signin_state", shell::Json::object(), own_), R"({"signed_in":false})");
    store_->secrets.clear();
    EXPECT_EQ(call("vemra_signin_state", shell::Json::object(), own_), R"({"signed_in":false})");
}

TEST_F(Calls, ArgumentsAreReadBeforeAnyCheck) {
    auto foreign = std::make_shared<fakes::Window>("other", "https://other.vemra.test/");
    // This window would be answered "no", yet the missing key is what gets reported, so argument
    // reading comes before the page check.
    EXPECT_EQ(call("vemra_signin_mint", shell::Json::object(), foreign),
              "error: invalid args `access` for command `vemra_signin_mint`: "
              "command vemra_signin_mint missing required key access");
    // The key is there but holds a number; a wrong type is refused under the same argument name.
    EXPECT_TRUE(call("vemra_signin_share", {{"ticket", 5}}, own_)
                    .starts_with("error: invalid args `ticket` for command `vemra_signin_share`"));
    // These two commands take the calling window as an argument, so a call without one fails
    // before the job starts.
    EXPECT_EQ(call("vemra_signin_state", shell::Json::object(), nullptr),
              "error: current webview is not a WebviewWindow");
    EXPECT_EQ(call("vemra_signin_forget_here", shell::Json::object(), nullptr),
              "error: current webview is not a WebviewWindow");
}

TEST_F(Calls, SwitchedOffTheCommandsDoNoWork) {
    switch_off();
    store_record();
    write_marker("12345\n");
    // 7 is below the marker 12345, so a command that took the marker over would change the value
    // checked further down.
    last_seen_sign_out.exchange(7);
    EXPECT_EQ(call("vemra_signin_mint", {{"access", kAccess}}, own_), "false");
    EXPECT_EQ(call("vemra_signin_share", {{"ticket", kTicket}}, own_), "false");
    EXPECT_EQ(call("vemra_signin_forget", shell::Json::object(), own_), "false");
    EXPECT_EQ(call("vemra_signin_state", shell::Json::object(), own_), R"({"signed_in":false})");
    EXPECT_EQ(store_->calls, 0);
    EXPECT_EQ(last_seen_sign_out.load(), 7);
    EXPECT_TRUE(own_->navigations.empty());

    // Forget-here still takes the marker over and resets its window.
    EXPECT_EQ(call("vemra_signin_forget_here", shell::Json::object(), own_), "false");
    EXPECT_EQ(last_seen_sign_out.load(), 12345);
    EXPECT_EQ(own_->clears, 1);
    EXPECT_EQ(own_->navigations, std::vector<std::string>{kPanel});
    EXPECT_EQ(store_->calls, 0);
    EXPECT_NE(stored(), nullptr);
    EXPECT_TRUE(signin_test::mock_requests().empty());
    EXPECT_EQ(log_lines(),
              std::vector<std::string>{"[vemra-signin] forget: this app clears its cookies now"});
}

TEST_F(Calls, ForgetHereLoadsThePanelOnlyOnceTheClearHasFinished) {
    store_record();
    // A held clear leaves its end callback in pending_clears, so the test decides when, and with
    // what status, the clear finishes.
    own_->hold_clears = true;
    EXPECT_EQ(call("vemra_signin_forget_here", shell::Json::object(), own_), "true");
    EXPECT_EQ(stored(), nullptr);
    ASSERT_EQ(own_->pending_clears.size(), 1u);
    EXPECT_TRUE(own_->navigations.empty());
    // The load has to wait for this callback; started earlier, it could still send the old
    // cookies.
    own_->pending_clears[0]({});
    EXPECT_EQ(own_->navigations, std::vector<std::string>{kPanel});

    // A clear the engine gave up on still ends in the load.
    own_->navigations.clear();
    own_->pending_clears.clear();
    // The record went with the first call, so the answer is false, but the window is cleared
    // again.
    EXPECT_EQ(call("vemra_signin_forget_here", shell::Json::object(), own_), "false");
    ASSERT_EQ(own_->pending_clears.size(), 1u);
    own_->pending_clears[0](shell::fail("clearing the browsing data failed"));
    EXPECT_EQ(own_->navigations, std::vector<std::string>{kPanel});
    own_->pending_clears.clear();  // a held clear holds the window
}

// Forget-here takes its own marker over, so this process's check does not
// react to it; after a plain forget the check reacts once.
TEST_F(Calls, OnlyAPlainForgetLeavesTheMarkerToTheCheck) {
    const std::string start = "https://app.vemra.test/app/inbox/deep#x";
    // The atomic belongs to the whole process and outlives a single test, so the starting value is
    // set here.
    last_seen_sign_out.exchange(0);
    store_record();
    EXPECT_EQ(call("vemra_signin_forget_here", shell::Json::object(), own_), "true");
    const std::int64_t marker = vemra::signin::read_signed_out_at(dir_);
    EXPECT_GT(marker, 0);
    EXPECT_EQ(last_seen_sign_out.load(), marker);
    own_->navigations.clear();
    // The marker equals the last seen value and the check wants a greater one, so it only reports
    // that the window still has an address.
    EXPECT_TRUE(vemra::app_signin::check_signed_out_elsewhere(shell::Window(own_), start));
    EXPECT_TRUE(own_->navigations.empty());

    // No record is left to remove, yet this forget writes a newer marker, which is what the check
    // reacts to.
    EXPECT_EQ(call("vemra_signin_forget", shell::Json::object(), own_), "false");
    EXPECT_EQ(last_seen_sign_out.load(), marker);
    EXPECT_TRUE(own_->navigations.empty());
    EXPECT_TRUE(vemra::app_signin::check_signed_out_elsewhere(shell::Window(own_), start));
    // The check loads the address it was given, fragment included, whereas forget-here loads
    // kPanel.
    EXPECT_EQ(own_->navigations, std::vector<std::string>{start});
    EXPECT_GT(last_seen_sign_out.load(), marker);
}

// Nothing is kept between calls: each job and each check locates the
// Sign-in directory anew, from the environment of that moment.
TEST_F(Calls, EachCallLocatesTheSigninDirectoryAnew) {
    EXPECT_EQ(call("vemra_signin_forget", shell::Json::object(), own_), "false");
    const std::int64_t first = vemra::signin::read_signed_out_at(dir_);
    EXPECT_GT(first, 0);
    const fs::path moved = root_ / "moved";
    signin_dir_env_.set(moved.string());
    EXPECT_EQ(call("vemra_signin_forget", shell::Json::object(), own_), "false");
    EXPECT_GT(vemra::signin::read_signed_out_at(moved), 0);
    // The second forget must write only to the new directory; the marker in the old one keeps its
    // value.
    EXPECT_EQ(vemra::signin::read_signed_out_at(dir_), first);
    // The check reads the marker of the new directory (the two forgets may
    // have fallen in one millisecond).
    std::ofstream(moved / "signed-out-at") << first + 1000 << "\n";
    // With the seen value at first and the marker at first + 1000, the check is bound to find a
    // newer marker, but only if it reads the new directory.
    last_seen_sign_out.exchange(first);
    EXPECT_TRUE(vemra::app_signin::check_signed_out_elsewhere(shell::Window(own_), kOnPanel));
    EXPECT_EQ(last_seen_sign_out.load(), first + 1000);
    EXPECT_EQ(own_->navigations, std::vector<std::string>{kOnPanel});
}

// Checks that run while forget-here is on its way (here, over and over on
// another thread) leave the command's own marker to it: only the calling
// window is reset, never the one the check watches.
TEST_F(Calls, AForgetHereOnItsWayKeepsItsMarkerFromTheCheck) {
    // The checker gets a window of its own, so a reset made by the check can be told from one made
    // by the command.
    auto watched = std::make_shared<fakes::Window>("watched", kOnPanel);
    // Starting level with the marker on disk leaves the checker nothing to react to before the
    // first forget-here.
    last_seen_sign_out.exchange(vemra::signin::read_signed_out_at(dir_));
    std::atomic<bool> done{false};
    std::thread checker([&] {
        // There is no pause between checks, to hit the short stretch in which the new marker is
        // written but not yet taken over.
        while (!done.load())
            (void)vemra::app_signin::check_signed_out_elsewhere(shell::Window(watched), kOnPanel);
    });
    // A race may stay hidden in a single round; twenty rounds give it more chances to show.
    for (int i = 0; i < 20; ++i) {
        store_record();
        EXPECT_EQ(call("vemra_signin_forget_here", shell::Json::object(), own_), "true");
    }
    done.store(true);
    // The join has to come before the window's plain fields are read, and a std::thread destroyed
    // while still joinable would end the process.
    checker.join();
    EXPECT_EQ(watched->clears, 0);
    EXPECT_TRUE(watched->navigations.empty());
    // A count left above zero would keep every later check from reacting to a sign-out.
    EXPECT_EQ(vemra::app_signin::own_sign_outs_running.load(), 0);
    EXPECT_EQ(last_seen_sign_out.load(), vemra::signin::read_signed_out_at(dir_));
}

TEST_F(Calls, AFailedForgetHereLeavesThePageAlone) {
    // 5 is below the marker 99, so a forget-here that took the marker over despite its failure
    // would show up as 99.
    last_seen_sign_out.exchange(5);
    write_marker("99\n");
    hold_lock();
    EXPECT_EQ(call("vemra_signin_forget_here", shell::Json::object(), own_), "error: busy");
    // A failed sign-out must not cost the user the page: no clear, no load.
    EXPECT_EQ(own_->clears, 0);
    EXPECT_TRUE(own_->navigations.empty());
    EXPECT_EQ(last_seen_sign_out.load(), 5);
    EXPECT_EQ(log_lines(), std::vector<std::string>{"[vemra-signin] forget: busy"});
}

// The second mint waits for the first one's device lock: its ticket call
// comes only after the first mint has stored its record.
TEST_F(Calls, TwoMintsAtOnceTakeTurnsOnTheLock) {
    // The delay keeps the first mint inside its lock while the second one starts, and stays well
    // below the time a job waits for the lock.
    route_ticket({{"json", {{"ticket", kTicket}}}, {"delay_ms", 600}});
    route_ticket({{"json", {{"ticket", kTicket}}}, {"delay_ms", 600}});
    route_session();
    auto first = start("vemra_signin_mint", {{"access", kAccess}}, own_);
    // start() does not wait for an answer, so both mints are under way at once.
    auto second = start("vemra_signin_mint", {{"access", kAccess}}, own_);
    EXPECT_EQ(first.get(), "true");
    EXPECT_EQ(second.get(), "true");
    json requests = signin_test::mock_requests();
    ASSERT_EQ(requests.size(), 4u) << requests;
    std::vector<std::string> order;
    for (const auto& r : requests)
        order.push_back(r["path"]);
    // Without the lock, both ticket calls could come before either session call.
    EXPECT_EQ(order, (std::vector<std::string>{"/api/sso/ticket", "/api/sso/client-session",
                                               "/api/sso/ticket", "/api/sso/client-session"}));
}

}  // namespace
