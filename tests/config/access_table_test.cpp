/*
 * Builds the program's application context and checks the access table in it, first by its
 * contents and then by its effect. The content tests compare manifests, command names and grants
 * with lists written out in the tests, so a command added to or lost from the program shows up.
 * The call cases then pass a command, a window label and a page address through shell::check_call
 * and expect either grants or one fixed refusal text. Origins come from the build settings, so the
 * cases follow the configured platform domain.
 */
#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "command_names.hpp"
#include "vemra/build_settings.hpp"
#include "vemra/config/app_context.hpp"
#include "vemra/config/permissions.hpp"

namespace vemra::config {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The shell's built-in default set: application, event and window commands,
// without closing a window.
const std::set<std::string> kBuiltinDefaultCommands = {
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|version",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:window|inner_size",
    "plugin:window|is_decorated",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximized",
    "plugin:window|is_visible",
    "plugin:window|title",
    "plugin:window|toggle_maximize",
};

// Copied into a std::string so that the callers can join it to other text with +.
std::string domain() {
    return std::string(build::kPlatformDomain);
}

class AccessTableTest : public ::testing::Test {
  protected:
    // GoogleTest runs this once for each suite, and CallCheck inherits it, so the context is built
    // once for the table tests and once more for the call cases. The tests only read it and can
    // therefore share it.
    static void SetUpTestSuite() {
        context_ = new shell::ApplicationContext(build_app_context(embedded_assets()));
    }
    static void TearDownTestSuite() {
        delete context_;
        // Both suites use the same static pointer, so it is reset before the other suite fills it
        // again.
        context_ = nullptr;
    }
    // Valid only between SetUpTestSuite and TearDownTestSuite. Code that makes test parameters,
    // such as call_cases(), runs earlier and must not use it.
    static const shell::AccessTable& table() { return context_->access; }

    static inline shell::ApplicationContext* context_ = nullptr;
};

TEST_F(AccessTableTest, HoldsTheProgramsManifestAndTheBuiltInOnes) {
    const auto& manifests = table().manifests;
    ASSERT_TRUE(manifests.contains(std::string(shell::kAppManifestKey)));
    EXPECT_EQ(manifests.begin()->first, shell::kAppManifestKey);
    const shell::PermissionManifest& app = manifests.at(std::string(shell::kAppManifestKey));
    // Twenty commands with an allow and a deny permission each.
    EXPECT_EQ(app.permissions.size(), 40u);
    EXPECT_FALSE(app.default_permissions.has_value());
    for (const auto& [key, manifest] : shell::builtin_manifests()) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(manifests.contains(key));
        EXPECT_EQ(manifests.at(key).permissions.size(), manifest.permissions.size());
    }
    // One more than the built-in manifests: nothing else was added, and the program's key did not
    // replace a built-in one.
    EXPECT_EQ(manifests.size(), shell::builtin_manifests().size() + 1);
}

TEST_F(AccessTableTest, AllowsTheProgramsCommandsAndTheBuiltInDefaultsOnly) {
    std::set<std::string> expected = kBuiltinDefaultCommands;
    for (std::string_view command : test::kPageCommands) {
        expected.emplace(command);
    }
    // Collected into a set so that one comparison catches both a missing and an extra name. The
    // expected set has 15 built-in and 20 page commands, 35 in all.
    std::set<std::string> keys;
    for (const auto& [name, grants] : table().allowed) {
        keys.insert(name);
    }
    EXPECT_EQ(keys, expected);
    EXPECT_FALSE(table().allowed.contains("plugin:window|close"));
    // The manifest defines deny permissions, but defining one denies nothing until a capability
    // lists it.
    EXPECT_THAT(table().denied, IsEmpty());
    EXPECT_THAT(table().command_scopes, IsEmpty());
    EXPECT_THAT(table().global_scopes, IsEmpty());
    EXPECT_TRUE(table().has_app_manifest);
}

TEST_F(AccessTableTest, EveryCommandHasTheSameFourGrants) {
    // In the order in which the grants must appear. Grant 0 is the local one, so grant i is
    // compared with remote[i - 1].
    const std::vector<std::string> remote = {
        std::string(build::kWebOrigin),
        std::string(build::kSiblingOrigin),
        "https://*." + domain(),
    };
    for (const auto& [name, grants] : table().allowed) {
        SCOPED_TRACE(name);
        ASSERT_EQ(grants.size(), 4u);
        EXPECT_EQ(grants[0].context.kind, shell::CallContext::Kind::Local);
        for (std::size_t i = 1; i < 4; ++i) {
            EXPECT_EQ(grants[i].context.kind, shell::CallContext::Kind::Remote);
            EXPECT_EQ(grants[i].context.text, remote[i - 1]);
            // The text alone would not do for matching, so each remote grant must also carry its
            // parsed pattern.
            EXPECT_TRUE(grants[i].context.pattern.has_value());
        }
        for (const shell::CommandGrant& grant : grants) {
            std::vector<std::string> windows;
            for (const shell::Glob& glob : grant.windows) {
                windows.push_back(glob.text());
            }
            // The order counts here too, and each grant repeats the full window list, the local
            // one included.
            EXPECT_THAT(windows, ElementsAre("main", "vemra-battle-*", "private-*"));
            EXPECT_THAT(grant.webviews, IsEmpty());
            EXPECT_FALSE(grant.scope.has_value());
        }
    }
}

struct CallCase {
    std::string name;
    std::string command;
    std::string window;
    std::string address;  // empty: a local page of the shell's own assets
    bool passes;
};

// Lets GoogleTest print a failing case by its name. It has to stay in the namespace of CallCase to
// be found.
std::ostream& operator<<(std::ostream& out, const CallCase& c) {
    return out << c.name;
}

std::string http_panel() {
    std::string address(build::kPanelAddress);
    return "http://" + address.substr(std::string_view("https://").size());
}

std::string upper_web_origin() {
    std::string address(build::kWebOrigin);
    for (std::size_t i = std::string_view("https://").size(); i < address.size(); ++i) {
        // The cast to unsigned char is needed because std::toupper is undefined for negative
        // values, which a plain char may hold.
        address[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(address[i])));
    }
    return address + "/app/inbox";
}

// Each case is a passing call or departs from one in a single respect, so a failure points at the
// rule concerned. Window patterns must match the whole label and mind case: "vemra-battle-" passes
// because the star may match nothing, while "vemra-battle" lacks the dash and "main2" has a
// character too many.
std::vector<CallCase> call_cases() {
    const std::string panel(build::kPanelAddress);
    const std::string web(build::kWebOrigin);
    const std::string sibling(build::kSiblingOrigin);
    // An origin grant ignores port, path, query, fragment and the case of the host, but not the
    // scheme. The wildcard origin needs a dot before the domain and takes several labels, so
    // "deep.sub." passes while the bare domain and "evil" joined directly to it do not. A local
    // page still needs a granted window.
    return {
        {"MainOnPanel", "tts_available", "main", panel, true},
        {"GameWindowOnPanel", "tts_available", "vemra-game", panel, false},
        {"BattlePrefixAlone", "tts_available", "vemra-battle-", panel, true},
        {"BattleWindow", "vemra_window_ctl", "vemra-battle-42", panel, true},
        {"PrivatePrefixAlone", "tts_available", "private-", panel, true},
        {"BattleWithoutDash", "tts_available", "vemra-battle", panel, false},
        {"PrivateWithoutDash", "tts_available", "private", panel, false},
        {"CapitalisedMain", "tts_available", "Main", panel, false},
        {"MainWithSuffix", "tts_available", "main2", panel, false},
        {"HttpPanel", "tts_available", "main", http_panel(), false},
        {"WebOriginOtherPortPathQueryFragment", "tts_available", "main",
         web + ":8443/elsewhere/page?x=1#top", true},
        {"WebOriginUpperCaseHost", "tts_available", "main", upper_web_origin(), true},
        {"SiblingOrigin", "vemra_signin_state", "main", sibling + "/", true},
        {"DeepSubdomain", "tts_available", "main", "https://deep.sub." + domain() + "/x", true},
        {"PlatformDomainItself", "tts_available", "main", "https://" + domain() + "/", false},
        {"DomainTextWithoutDot", "tts_available", "main", "https://evil" + domain() + "/", false},
        {"OtherSite", "tts_available", "main", "https://example.com/", false},
        {"LocalPageInMain", "tts_available", "main", "", true},
        {"LocalPageInGameWindow", "tts_available", "vemra-game", "", false},
        {"UnhandledButGranted", "yelk_set_options", "main", panel, true},
        {"BuiltInToggleMaximize", "plugin:window|toggle_maximize", "main", panel, true},
        {"BuiltInCloseOutsideDefaults", "plugin:window|close", "main", panel, false},
        {"UnknownCommand", "no_such_command", "main", panel, false},
    };
}

// AccessTableTest already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class CallCheck : public AccessTableTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(CallCheck, AdmitsOnlyGrantedWindowsAndPages) {
    const CallCase& c = GetParam();
    shell::CallOrigin origin;
    if (c.address.empty()) {
        origin.local = true;
        // A local call has an address too, so the shell's own index page stands in for the empty
        // one.
        auto url = weburl::parse(std::string(shell::kAssetOrigin) + "/index.html");
        ASSERT_TRUE(url.has_value()) << url.error();
        origin.url = *url;
    } else {
        auto url = weburl::parse(c.address);
        ASSERT_TRUE(url.has_value()) << c.address << ": " << url.error();
        origin.url = *url;
    }
    const auto result = shell::check_call(table(), c.command, c.window, c.window, origin);
    if (c.passes) {
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_FALSE(result->empty());
    } else {
        ASSERT_FALSE(result.has_value());
        // The same text is expected for a wrong window, a wrong address and an unknown command, so
        // the page cannot tell from it which one failed.
        EXPECT_EQ(result.error(), "Command " + c.command + " not allowed by ACL");
    }
}

// The case names become parts of test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Calls, CallCheck, ::testing::ValuesIn(call_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vemra::config
