// The sign-out check and its drivers, with a fake main window.

#include <future>

#include "signin_fixture.hpp"
#include "vemra/app_signin/sign_out_state.hpp"
#include "vemra/app_signin/watch.hpp"

namespace {

using namespace signin_app_test;
using vemra::app_signin::check_signed_out_elsewhere;
using vemra::app_signin::last_seen_sign_out;
using vemra::app_signin::WatchState;

// The address has a path, a query and a fragment, so comparing whole navigations shows that a
// reload keeps all three.
const std::string kDeepLink = "https://app.vemra.test/app/inbox/thread/7?x=1#m";
const std::string kResetLine =
    "[vemra-signin] signed out elsewhere: clearing this app's cookies and showing the sign-in wall";

class Check : public SigninTest {
  protected:
    // Shared with the shell::Window objects the tests build, so what the checked code does to the
    // window can be read back from this pointer.
    std::shared_ptr<fakes::Window> main_ = std::make_shared<fakes::Window>("main", kDeepLink);
};

struct MarkerCase {
    std::string content;  // empty: no marker file
    std::int64_t last_seen;
    bool reacts;
};

// A reaction needs a number strictly above the last seen one: 1700000000000 against itself does
// nothing. No marker counts as a value above -3 but not above 0, and "12a" does not pass as 12.
// Negative numbers are compared as numbers, and blanks and line ends around "  42 " do not matter.
TEST_F(Check, ReactsOnlyToANewerMarker) {
    const MarkerCase cases[] = {
        {"", 0, false},
        {"", -3, true},
        {"1700000000000\n", 0, true},
        {"1700000000000\n", 1700000000000, false},
        {"1700000000000\n", 1700000000001, false},
        {"-5\n", 0, false},
        {"-5\n", -6, true},
        {"12a\n", 0, false},
        {"  42 \r\n", 41, true},
    };
    for (const MarkerCase& c : cases) {
        // An empty content writes no file, so a marker left by an earlier case must be removed
        // first. The error code overload reports a failure here instead of throwing.
        std::error_code ignored;
        fs::remove(dir_ / "signed-out-at", ignored);
        if (!c.content.empty())
            write_marker(c.content);
        // The value outlives a single check and a reacting case changes it, so each case sets its
        // own starting point.
        last_seen_sign_out.exchange(c.last_seen);
        main_->navigations.clear();
        main_->clears = 0;
        // True is expected in both branches: the result says whether the window still answers, not
        // whether a sign-out was found.
        EXPECT_TRUE(check_signed_out_elsewhere(shell::Window(main_), kDeepLink)) << c.content;
        if (c.reacts) {
            EXPECT_EQ(main_->clears, 1) << c.content;
            EXPECT_EQ(main_->navigations, std::vector<std::string>{kDeepLink}) << c.content;
            EXPECT_NE(last_seen_sign_out.load(), c.last_seen) << c.content;
        } else {
            EXPECT_EQ(main_->clears, 0) << c.content;
            EXPECT_TRUE(main_->navigations.empty()) << c.content;
            EXPECT_EQ(last_seen_sign_out.load(), c.last_seen) << c.content;
        }
    }
}

TEST_F(Check, ANewerMarkerIsTakenOverLoggedAndLoadedAfterTheClear) {
    write_marker("5000\n");
    last_seen_sign_out.exchange(4000);
    // Holding the clear keeps its callback in pending_clears, which makes the moment between the
    // clear and the load visible.
    main_->hold_clears = true;
    EXPECT_TRUE(check_signed_out_elsewhere(shell::Window(main_), kDeepLink));
    // The new value is in place before the clear has finished, so another check in the meantime
    // does not start a second clear.
    EXPECT_EQ(last_seen_sign_out.load(), 5000);
    ASSERT_EQ(main_->pending_clears.size(), 1u);
    EXPECT_TRUE(main_->navigations.empty());
    // Running the held callback ends the clear, and only then does the load appear.
    main_->pending_clears[0]({});
    EXPECT_EQ(main_->navigations, std::vector<std::string>{kDeepLink});

    // Once taken over, the same marker causes nothing more.
    EXPECT_TRUE(check_signed_out_elsewhere(shell::Window(main_), kDeepLink));
    EXPECT_EQ(main_->pending_clears.size(), 1u);
    // Two checks ran but one line is expected, since the second found 5000 already taken over.
    EXPECT_EQ(log_lines(), std::vector<std::string>{kResetLine});
    main_->pending_clears.clear();  // a held clear holds the window
}

TEST_F(Check, AnAddressThatDoesNotParseIsNotLoaded) {
    write_marker("5000\n");
    last_seen_sign_out.exchange(0);
    EXPECT_TRUE(check_signed_out_elsewhere(shell::Window(main_), "not an address"));
    // The cookies are cleared and the marker is taken over even though there is no address to load
    // afterwards.
    EXPECT_EQ(main_->clears, 1);
    EXPECT_TRUE(main_->navigations.empty());
    EXPECT_EQ(last_seen_sign_out.load(), 5000);

    // The result is then the current-address query's.
    write_marker("6000\n");
    // A window that is gone changes the result to false, but the marker 6000 is still taken over.
    main_->set_gone();
    EXPECT_FALSE(check_signed_out_elsewhere(shell::Window(main_), "not an address"));
    EXPECT_EQ(last_seen_sign_out.load(), 6000);
}

TEST_F(Check, FalseOnceTheWebViewNoLongerAnswers) {
    last_seen_sign_out.exchange(0);
    main_->set_gone();
    EXPECT_FALSE(check_signed_out_elsewhere(shell::Window(main_), kDeepLink));
}

TEST_F(Check, AClearThatCannotBeDeliveredDoesNotStopTheLoad) {
    write_marker("5000\n");
    last_seen_sign_out.exchange(0);
    // The clear reports a failure straight away, and the sign-in wall must still be loaded.
    main_->clear_result = shell::fail("the window is gone");
    EXPECT_TRUE(check_signed_out_elsewhere(shell::Window(main_), kDeepLink));
    EXPECT_EQ(main_->navigations, std::vector<std::string>{kDeepLink});
}

TEST_F(Check, TheFocusHookChecksOnFocusGainedOnly) {
    using Kind = shell::WindowEvent::Kind;
    const WatchState state{shell::Window(main_), kDeepLink};
    // A newer marker is there from the start, so an event that wrongly ran the check would show up
    // as a clear and a query.
    write_marker("5000\n");
    last_seen_sign_out.exchange(0);
    for (const shell::WindowEvent event :
         {shell::WindowEvent{Kind::Focus, false}, shell::WindowEvent{Kind::Moved},
          shell::WindowEvent{Kind::Resized}, shell::WindowEvent{Kind::CloseRequested},
          shell::WindowEvent{Kind::Destroyed}}) {
        vemra::app_signin::window_focus_hook(state, event);
        EXPECT_EQ(main_->url_queries, 0);
    }
    EXPECT_EQ(main_->clears, 0);
    vemra::app_signin::window_focus_hook(state, {Kind::Focus, true});
    EXPECT_EQ(main_->navigations, std::vector<std::string>{kDeepLink});
    EXPECT_EQ(last_seen_sign_out.load(), 5000);
}

TEST_F(Check, TheWatcherEndsWhenTheWebViewIsGone) {
    last_seen_sign_out.exchange(0);
    main_->set_gone();
    // Taken before the thread starts, so the measured time cannot come out shorter than the
    // watcher's own pause.
    auto started = std::chrono::steady_clock::now();
    auto watcher = std::async(std::launch::async, vemra::app_signin::watch_shared_sign_out,
                              WatchState{shell::Window(main_), kDeepLink});
    ASSERT_EQ(watcher.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // One pause, then the check that ends it.
    EXPECT_GE(std::chrono::steady_clock::now() - started, vemra::app_signin::kWatchPause);
    // Read after the watcher has ended, so no other thread is changing the count. One query means
    // the watcher stopped at the first check that returned false.
    EXPECT_EQ(main_->url_queries, 1);
}

}  // namespace
