// What main prepares before the shell runs: the Start address, the window
// title, the WebKit switches and the sign-in switch.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "fakes.hpp"
#include "vemra/app/startup.hpp"
#include "vemra/app_signin/app_signin.hpp"
#include "vemra/build_settings.hpp"
#include "vemra/config/app_context.hpp"

namespace {

using vemra::app::start_address;

const std::string kPanel(vemra::build::kPanelAddress);
const std::string kHost = weburl::parse(kPanel)->host_text();

struct StartCase {
    std::string name;
    std::vector<std::string> args;
    std::string expected;  // "" for the Panel address
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class StartAddress : public testing::TestWithParam<StartCase> {};

TEST_P(StartAddress, FollowsTheFirstArgumentRule) {
    const StartCase& c = GetParam();
    EXPECT_EQ(start_address(c.args), c.expected.empty() ? kPanel : c.expected);
}

std::vector<StartCase> start_cases() {
    const std::string prog = "/usr/bin/vemra-inbox";
    const std::string deep = "https://" + kHost + "/app/inbox/thread/42?tab=all#top";
    std::string upper_host = kHost;
    for (char& ch : upper_host)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::string shouted = "  HTTPS://" + upper_host + "/App/Inbox?Q=1 ";
    return {
        {"NoArgument", {prog}, ""},
        {"NoArgumentsAtAll", {}, ""},
        {"PanelHostWithPathAndQuery", {prog, deep}, deep},
        {"WithPort", {prog, "https://" + kHost + ":8443/x"}, "https://" + kHost + ":8443/x"},
        {"WithUserName", {prog, "https://me@" + kHost + "/x"}, "https://me@" + kHost + "/x"},
        {"Http", {prog, "http://" + kHost + "/app/inbox"}, ""},
        {"AnotherHost", {prog, "https://other.vemra.test/app/inbox"}, ""},
        {"Subdomain", {prog, "https://deep." + kHost + "/app/inbox"}, ""},
        {"HostAsPrefix", {prog, "https://" + kHost + ".evil.example/"}, ""},
        {"Word", {prog, "hello"}, ""},
        {"RelativePath", {prog, "/app/inbox?x=1"}, ""},
        {"UnknownSwitch", {prog, "--verbose"}, ""},
        {"AcceptedOnlySecond", {prog, "--verbose", deep}, ""},
        {"LaterArgumentsIgnored", {prog, deep, "https://other.vemra.test/"}, deep},
        {"UpperCaseAndSpacesKeptAsGiven", {prog, shouted}, shouted},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, StartAddress, testing::ValuesIn(start_cases()),
                         [](const auto& info) { return info.param.name; });

struct TitleCase {
    std::string name;
    std::optional<std::string> lc_all, lc_messages, lang;
    bool persian;
    friend void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }
};

class WindowTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(WindowTitle, FollowsTheLocaleEnvironment) {
    const TitleCase& c = GetParam();
    fakes::EnvVar all("LC_ALL", c.lc_all), messages("LC_MESSAGES", c.lc_messages),
        lang("LANG", c.lang);
    EXPECT_EQ(vemra::app::window_title(), c.persian ? "صندوقِ ورودی" : "Inbox");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowTitle,
    testing::Values(TitleCase{"PersianIran", {}, {}, "fa_IR.UTF-8", true},
                    TitleCase{"EnglishUs", {}, {}, "en_US.UTF-8", false},
                    TitleCase{"BareFa", {}, {}, "fa", true},
                    TitleCase{"FaWithModifier", {}, {}, "fa@latin", true},
                    TitleCase{"FaWithCodeset", {}, {}, "fa.UTF-8", true},
                    TitleCase{"Farsi", {}, {}, "far_XX", false},
                    TitleCase{"CLocale", {}, {}, "C", false},
                    TitleCase{"NothingSet", {}, {}, {}, false},
                    TitleCase{"AllEmpty", "", "", "", false},
                    TitleCase{"LcAllOverridesLang", "en_US.UTF-8", {}, "fa_IR.UTF-8", false},
                    TitleCase{"LcAllPersianOverLang", "fa_IR", {}, "en_US", true},
                    TitleCase{"EmptyLcAllSkipped", "", {}, "fa_IR.UTF-8", true},
                    TitleCase{"LcMessagesBeforeLang", {}, "fa_IR", "en_US", true}),
    [](const auto& info) { return info.param.name; });

TEST(WebkitSwitches, SetOnlyWhereAbsent) {
    struct Case {
        std::optional<std::string> before;
        std::string after;
    };
    for (const Case& c : {Case{std::nullopt, "1"}, Case{"0", "0"}, Case{"", ""}, Case{"1", "1"}}) {
        fakes::EnvVar dmabuf("WEBKIT_DISABLE_DMABUF_RENDERER", c.before);
        fakes::EnvVar compositing("WEBKIT_DISABLE_COMPOSITING_MODE", c.before);
        vemra::app::set_webkit_switches();
        const char* d = std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER");
        const char* m = std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE");
        ASSERT_NE(d, nullptr);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(d, c.after) << "before: " << c.before.value_or("(unset)");
        EXPECT_EQ(m, c.after) << "before: " << c.before.value_or("(unset)");
    }
}

TEST(WebkitSwitches, EachVariableOnItsOwn) {
    fakes::EnvVar dmabuf("WEBKIT_DISABLE_DMABUF_RENDERER", "0");
    fakes::EnvVar compositing("WEBKIT_DISABLE_COMPOSITING_MODE", std::nullopt);
    vemra::app::set_webkit_switches();
    EXPECT_STREQ(std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "0");
    EXPECT_STREQ(std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE"), "1");
}

TEST(ContextThread, BuildsTheContextFromTheEmbeddedAssets) {
    shell::ApplicationContext context =
        vemra::app::build_context_on_own_thread(vemra::config::embedded_assets());
    EXPECT_TRUE(context.assets.contains("/index.html"));
    EXPECT_FALSE(context.config.identifier.empty());
}

TEST(SharedSigninEnabled, OffOnlyForATrimmedZero) {
    struct Case {
        std::optional<std::string> value;
        bool on;
    };
    const Case cases[] = {
        {std::nullopt, true},
        {"0", false},
        {" 0\n", false},
        {"\t0 ", false},
        {"\u30000\u00a0", false},
        {"00", true},
        {"false", true},
        {"1", true},
        {"", true},
        {"0x", true},
        {"\xff"
         "0",
         true},
        {"0\xc3", true},
    };
    for (const Case& c : cases) {
        fakes::EnvVar v("VEMRA_SHARED_SIGNIN", c.value);
        EXPECT_EQ(vemra::app_signin::shared_signin_enabled(), c.on)
            << "value: " << testing::PrintToString(c.value);
    }
}

TEST(SigninSwitch, RecognisedAsWholeArgumentsAnywhere) {
    using vemra::app_signin::find_signin_switch;
    using vemra::app_signin::SigninSwitch;
    using Args = std::vector<std::string>;
    EXPECT_EQ(find_signin_switch(Args{"prog"}), std::nullopt);
    EXPECT_EQ(find_signin_switch(Args{"prog", "https://x/", "--vemra-signout"}),
              SigninSwitch::SignOut);
    EXPECT_EQ(find_signin_switch(Args{"prog", "--vemra-signout", "--vemra-signin-state"}),
              SigninSwitch::State);
    EXPECT_EQ(find_signin_switch(Args{"prog", "--vemra-signout=1"}), std::nullopt);
    EXPECT_EQ(find_signin_switch(Args{"prog", "--VEMRA-SIGNOUT"}), std::nullopt);
    // The program path's place counts too.
    EXPECT_EQ(find_signin_switch(Args{"--vemra-signout"}), SigninSwitch::SignOut);
}

}  // namespace
