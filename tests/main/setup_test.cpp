// The set-up step: the main window, its Init script and its Offline page.

#include <gtest/gtest.h>
#include <unistd.h>

#include "fakes.hpp"
#include "vemra/app/offline_page.hpp"
#include "vemra/app/setup.hpp"
#include "vemra/app/startup.hpp"
#include "vemra/build_settings.hpp"
#include "vemra/pages/pages.hpp"

namespace {

using vemra::app::main_init_script;
using vemra::app::setup_shell;
using vemra::app::SetupState;

const std::string kPanel(vemra::build::kPanelAddress);

TEST(MainInitScript, PageGlobalsThenPageScript) {
    // The address holds a quote and a backslash. Each must gain a backslash in the script, or the
    // quote would end the string literal early.
    const std::string start = "https://app.vemra.test/a\"b\\c";
    EXPECT_EQ(main_init_script(start, std::nullopt),
              "window.__VE_PANEL_URL=\"https://app.vemra.test/a\\\"b\\\\c\";\n"
              "window.__VE_BOOT_LANG=\"\";\n" +
                  std::string(vemra::pages::page_script()));
    EXPECT_EQ(main_init_script(kPanel, "fa"), "window.__VE_PANEL_URL=\"" + kPanel +
                                                  "\";\nwindow.__VE_BOOT_LANG=\"fa\";\n" +
                                                  std::string(vemra::pages::page_script()));
}

// Runs the set-up against a fake application in a fixed environment, with the shared sign-in off
// and an English locale, so the settings of the machine do not change the outcome. The EnvVar
// members put the old values back after each test.
class SetupStep : public testing::Test {
  protected:
    shell::Status run(std::string start, std::string title = "Inbox") {
        shell::AppHandle handle(app);
        // The capture spans the set-up call alone, and `log` then holds all that the call wrote to
        // standard error. Tests compare it whole, so an extra line fails them.
        testing::internal::CaptureStderr();
        auto status = setup_shell(handle, SetupState{std::move(title), std::move(start)});
        log = testing::internal::GetCapturedStderr();
        return status;
    }

    std::shared_ptr<fakes::App> app = std::make_shared<fakes::App>();
    fakes::EnvVar signin{"VEMRA_SHARED_SIGNIN", "0"};
    fakes::EnvVar lang{"LANG", "en_US.UTF-8"};
    // By the POSIX order LC_ALL and LC_MESSAGES outrank LANG; with both unset, LANG decides, also
    // when a test changes it.
    fakes::EnvVar lc_all{"LC_ALL", std::nullopt};
    fakes::EnvVar lc_messages{"LC_MESSAGES", std::nullopt};
    std::string log;
};

TEST_F(SetupStep, BuildsTheMainWindow) {
    ASSERT_TRUE(run(kPanel, "Inbox"));
    EXPECT_EQ(log, "[vemra-signin] start: off\n");
    ASSERT_EQ(app->built.size(), 1u);
    const shell::WindowBuilder& b = app->built[0];
    EXPECT_EQ(b.label, "main");
    // Both sides have been through the parser, so the spelling of the built-in address does not
    // matter.
    EXPECT_EQ(b.url.serialize(), weburl::parse(kPanel)->serialize());
    EXPECT_EQ(b.title, "Inbox");
    ASSERT_TRUE(b.inner_size && b.min_inner_size);
    EXPECT_EQ(b.inner_size->width, 1280);
    EXPECT_EQ(b.inner_size->height, 800);
    EXPECT_EQ(b.min_inner_size->width, 480);
    EXPECT_EQ(b.min_inner_size->height, 360);
    EXPECT_TRUE(b.maximized);
    EXPECT_TRUE(b.visible);
    // For LANG=en_US.UTF-8 the script is the one made without a language, with an empty
    // __VE_BOOT_LANG.
    EXPECT_EQ(b.init_scripts, std::vector<std::string>{main_init_script(kPanel, std::nullopt)});
    // Switched off: no focus hook (and no watcher thread).
    EXPECT_TRUE(app->windows[0]->event_handlers.empty());
}

TEST_F(SetupStep, SharedSigninOnWritesNoOffLine) {
    // Removes the fixture's "0": with the variable unset, the shared sign-in takes part.
    signin.set(std::nullopt);
    // No session bus: the credential store fails, and no platform call is made.
    const std::string runtime = testing::TempDir() + "setup-no-bus-" + std::to_string(getpid());
    fakes::EnvVar runtime_dir{"XDG_RUNTIME_DIR", runtime};
    fakes::EnvVar signin_dir{"VEMRA_SIGNIN_DIR", runtime + "/signin"};
    fakes::EnvVar bus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
    const std::string deep = "https://app.vemra.test/app/inbox/thread/7?x=1";
    ASSERT_TRUE(run(deep));
    EXPECT_EQ(log, "[vemra-signin] start: own sign-in (no-vault)\n");
    ASSERT_EQ(app->built.size(), 1u);
    EXPECT_EQ(app->built[0].url.serialize(), deep);

    // The focus hook is registered, with the Start address: a newer sign-out
    // marker and a focus gain reset the window to it.
    fakes::Window& main = *app->windows[0];
    ASSERT_EQ(main.event_handlers.size(), 1u);
    std::filesystem::create_directories(runtime + "/signin");
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // the hook reads it.
    std::ofstream(runtime + "/signin/signed-out-at") << "5000\n";
    // The focus loss comes first, with the marker already in place, to show that only a gain acts
    // on it.
    main.event_handlers[0]({shell::WindowEvent::Kind::Focus, false});
    EXPECT_TRUE(main.navigations.empty());
    main.event_handlers[0]({shell::WindowEvent::Kind::Focus, true});
    // The fake finishes a clear at once while hold_clears is false, so whatever waits for it has
    // already run here.
    EXPECT_EQ(main.clears, 1);
    EXPECT_EQ(main.navigations, std::vector<std::string>{deep});
    // The watcher thread ends at its first check, 1.5 s from now.
    main.set_gone();
    std::filesystem::remove_all(runtime);
}

TEST_F(SetupStep, CommandLineAddressKeepsItsOwnTextInThePage) {
    // Blanks, capitals and quotes make the two forms differ: the window gets the parsed address,
    // with each quote as %22, while the script gets the text as given, with only the quotes
    // escaped.
    const std::string start = " HTTPS://APP.VEMRA.TEST/app/inbox?x=\"1\" ";
    ASSERT_TRUE(run(start));
    ASSERT_EQ(app->built.size(), 1u);
    EXPECT_EQ(app->built[0].url.serialize(), "https://app.vemra.test/app/inbox?x=%221%22");
    EXPECT_TRUE(app->built[0].init_scripts[0].starts_with(
        "window.__VE_PANEL_URL=\" HTTPS://APP.VEMRA.TEST/app/inbox?x=\\\"1\\\" \";\n"))
        << app->built[0].init_scripts[0].substr(0, 80);
}

TEST_F(SetupStep, OfflinePageReplacesTheEngineErrorPage) {
    lang.set("fa_IR.UTF-8");  // the Offline page asks for its own title
    ASSERT_TRUE(run(kPanel, "Given title"));
    ASSERT_EQ(app->windows.size(), 1u);
    fakes::WebView& view = app->windows[0]->webview;
    // An untouched setting is an empty optional, which does not equal false, so this also proves
    // that the call was made.
    EXPECT_EQ(view.builtin_error_page, false);
    ASSERT_EQ(view.handlers.size(), 1u);

    // The flag decides, not the code: this load has code 2 and shows nothing, while in the
    // OfflinePage test a load with code 0 and no flag brings up the page.
    view.fail_load({.uri = kPanel, .code = 2, .cancelled = true, .message = "cancelled"});
    EXPECT_TRUE(view.loaded.empty());

    view.fail_load({.uri = "https://app.vemra.test/app/inbox/x",
                    .code = -7,
                    .cancelled = false,
                    .message = "Could not connect"});
    ASSERT_EQ(view.loaded.size(), 1u);
    // The title follows the language set above, not the "Given title" passed to run. The code -7
    // is handed on, and the address is the Start address, not the one that failed.
    EXPECT_EQ(view.loaded[0], vemra::pages::offline_page_html("صندوقِ ورودی", -7, kPanel));
}

TEST_F(SetupStep, WindowBuildErrorIsReturned) {
    app->build_error = "cannot open display";
    auto status = run(kPanel);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "cannot open display");
}

TEST(OfflinePage, RetriesTheStartAddressNotTheFailedOne) {
    fakes::WebView view;
    vemra::app::install_offline_page(view, "A <b> & c", kPanel);
    view.fail_load(
        {.uri = "https://app.vemra.test/elsewhere", .code = 0, .cancelled = false, .message = {}});
    ASSERT_EQ(view.loaded.size(), 1u);
    // The expected page is built from the same raw title, so this checks what is passed on, not
    // how markup in it is escaped.
    EXPECT_EQ(view.loaded[0], vemra::pages::offline_page_html("A <b> & c", 0, kPanel));
    EXPECT_EQ(view.loaded[0].find("elsewhere"), std::string::npos);
}

}  // namespace
