// Resolving a capability and checking calls against the access table.

#include <gtest/gtest.h>

#include "acl_fixture.hpp"
#include "shell/acl.hpp"

namespace {

using acl_fixture::capability;
using acl_fixture::manifests;
using shell::CallOrigin;

// Uses EXPECT because GoogleTest's fatal ASSERT macros work only in functions that return void. If
// the address doesn't parse, the failure is recorded and the call goes on with an empty Url.
CallOrigin remote(const char* address) {
    auto url = weburl::parse(address);
    EXPECT_TRUE(url) << address;
    return CallOrigin{false, url.value_or(weburl::Url{})};
}

CallOrigin local() {
    return CallOrigin{true, weburl::parse("shell://localhost/index.html").value_or(weburl::Url{})};
}

// The set "speech" stands for two permissions, so the two names given here resolve to three
// commands. The keys are compared by position, which also pins the order in which the table
// iterates.
TEST(ResolveCapability, GrantsInOrder) {
    auto table =
        shell::resolve_capability(manifests(), capability({"speech", "allow-vemra-window-ctl"}));
    ASSERT_TRUE(table) << table.error();
    EXPECT_TRUE(table->has_app_manifest);
    EXPECT_TRUE(table->denied.empty());
    std::vector<std::string> keys;
    for (const auto& [k, v] : table->allowed)
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"tts_speak", "tts_stop", "vemra_window_ctl"}));

    for (const auto& [command, grants] : table->allowed) {
        SCOPED_TRACE(command);
        // One grant for the local pages plus one for each of the three remote patterns of the
        // fixture. This is an ASSERT because the lines below index up to 3.
        ASSERT_EQ(grants.size(), 4u);
        EXPECT_EQ(grants[0].context.kind, shell::CallContext::Kind::Local);
        const char* remotes[] = {"https://app.vemra.test", "https://yelk.vemra.test",
                                 "https://*.vemra.test"};
        // The local grant comes first and the remote ones follow in the order of the capability,
        // hence the offset of one.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(grants[i + 1].context.kind, shell::CallContext::Kind::Remote);
            EXPECT_EQ(grants[i + 1].context.text, remotes[i]);
        }
        // The window patterns aren't split among the grants: each grant carries the full list, so
        // a call can be judged from one grant alone. The webview list is empty because the fixture
        // sets none.
        for (const auto& g : grants) {
            ASSERT_EQ(g.windows.size(), 3u);
            EXPECT_EQ(g.windows[0].text(), "main");
            EXPECT_EQ(g.windows[1].text(), "vemra-battle-*");
            EXPECT_EQ(g.windows[2].text(), "private-*");
            EXPECT_TRUE(g.webviews.empty());
            EXPECT_FALSE(g.scope);
        }
    }
}

// Without the local flag the local grant is gone, so three grants remain and the first remote
// pattern moves to index 0. The local call is then refused although its window label "main"
// matches.
TEST(ResolveCapability, RemoteOnlyCapabilityHasNoLocalGrant) {
    auto cap = capability({"allow-tts-stop"});
    cap.local = false;
    auto table = shell::resolve_capability(manifests(), cap);
    ASSERT_TRUE(table) << table.error();
    const auto& grants = table->allowed.at("tts_stop");
    ASSERT_EQ(grants.size(), 3u);
    EXPECT_EQ(grants[0].context.text, "https://app.vemra.test");
    EXPECT_FALSE(shell::check_call(*table, "tts_stop", "main", "main", local()));
    EXPECT_TRUE(
        shell::check_call(*table, "tts_stop", "main", "main", remote("https://app.vemra.test/")));
}

// Resolving is all or nothing: one bad entry fails the whole capability, even next to a valid
// permission. The checks look for the offending entry inside the error text and leave the rest of
// the wording free.
TEST(ResolveCapability, Failures) {
    auto unknown =
        shell::resolve_capability(manifests(), capability({"allow-tts-speak", "allow-nothing"}));
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.error().find("allow-nothing"), std::string::npos) << unknown.error();

    auto unknown_manifest =
        shell::resolve_capability(manifests(), capability({"core:tray:default"}));
    ASSERT_FALSE(unknown_manifest);
    EXPECT_NE(unknown_manifest.error().find("core:tray:default"), std::string::npos);

    // Address patterns are checked while the capability is resolved, so a malformed one shows up
    // here and not at the first call from a page.
    auto cap = capability({"allow-tts-speak"});
    cap.remote.push_back("not a pattern");
    auto bad_pattern = shell::resolve_capability(manifests(), cap);
    ASSERT_FALSE(bad_pattern);
    EXPECT_NE(bad_pattern.error().find("not a pattern"), std::string::npos);

    // Having no program manifest is not an error as long as the capability names just built-in
    // permissions. The table records the absence in has_app_manifest.
    auto no_app =
        shell::resolve_capability(shell::builtin_manifests(), capability({"core:default"}));
    ASSERT_TRUE(no_app) << no_app.error();
    EXPECT_FALSE(no_app->has_app_manifest);
}

TEST(CheckCall, OriginsAndLabels) {
    auto table = shell::resolve_capability(manifests(), capability({"speech"}));
    ASSERT_TRUE(table) << table.error();
    // A local case has a null address, since local() supplies its own. The expected error isn't
    // listed because it follows from the command.
    struct Case {
        const char* command;
        const char* window;
        const char* webview;
        bool is_local;
        const char* address;
        bool allowed;
    };
    // The label "vemra-battle-" shows that a star may match nothing, "main-2" that a pattern
    // without a star must match the whole label, and "Main" that case counts. On the address side,
    // port 8443 passes although no pattern names a port, and deep.sub.vemra.test passes because
    // the star spans several labels. The bare vemra.test fails the wildcard, and http fails
    // because the patterns ask for https.
    const Case cases[] = {
        {"tts_speak", "main", "main", false, "https://app.vemra.test/inbox", true},
        {"tts_speak", "main", "main", true, nullptr, true},
        {"tts_speak", "vemra-battle-", "vemra-battle-", false, "https://app.vemra.test:8443/",
         true},
        {"tts_speak", "private-1", "private-1", false, "https://yelk.vemra.test/", true},
        {"tts_speak", "main", "main", false, "https://deep.sub.vemra.test/", true},
        {"tts_speak", "vemra-game", "vemra-game", false, "https://app.vemra.test/", false},
        {"tts_speak", "Main", "Main", false, "https://app.vemra.test/", false},
        {"tts_speak", "main-2", "main-2", false, "https://app.vemra.test/", false},
        {"tts_speak", "main", "main", false, "http://app.vemra.test/", false},
        {"tts_speak", "main", "main", false, "https://vemra.test/", false},
        {"tts_speak", "main", "main", false, "https://evil.example/", false},
        {"tts_speak", "main", "main", false, "about:blank", false},
        // Granted commands only.
        {"vemra_window_ctl", "main", "main", false, "https://app.vemra.test/", false},
        {"tts_speak ", "main", "main", false, "https://app.vemra.test/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.window + " " +
                     (c.address ? c.address : "local"));
        // The address is read just for remote cases, so a null pointer never reaches the parser.
        CallOrigin origin = c.is_local ? local() : remote(c.address);
        auto r = shell::check_call(*table, c.command, c.window, c.webview, origin);
        EXPECT_EQ(r.has_value(), c.allowed);
        if (!r) {
            // The text is the same whether the command, the label or the origin was at fault. The
            // command is echoed unchanged, so "tts_speak " with its trailing space leaves two
            // spaces before "not".
            EXPECT_EQ(r.error(), "Command " + std::string(c.command) + " not allowed by ACL");
        }
    }
}

// The table holds four grants for the command, and a successful check returns those that fit the
// call instead of a plain yes. For the app origin that leaves out the local grant and the one for
// yelk.vemra.test.
TEST(CheckCall, KeepsOnlyTheMatchingGrants) {
    auto table = shell::resolve_capability(manifests(), capability({"allow-tts-stop"}));
    ASSERT_TRUE(table) << table.error();
    auto on_app =
        shell::check_call(*table, "tts_stop", "main", "main", remote("https://app.vemra.test/"));
    ASSERT_TRUE(on_app);
    ASSERT_EQ(on_app->size(), 2u);  // the exact origin and the wildcard
    EXPECT_EQ((*on_app)[0]->context.text, "https://app.vemra.test");
    EXPECT_EQ((*on_app)[1]->context.text, "https://*.vemra.test");
    auto on_local = shell::check_call(*table, "tts_stop", "main", "main", local());
    ASSERT_TRUE(on_local);
    ASSERT_EQ(on_local->size(), 1u);
    EXPECT_EQ((*on_local)[0]->context.kind, shell::CallContext::Kind::Local);
}

// A match on either the window label or the webview label is enough. The three calls match by
// webview alone, by window alone and by neither, and the last one is refused.
TEST(CheckCall, WebviewPatternsAlsoAdmit) {
    auto cap = capability({"allow-tts-stop"});
    cap.windows = {"main"};
    cap.webviews = {"embedded-*"};
    auto table = shell::resolve_capability(manifests(), cap);
    ASSERT_TRUE(table) << table.error();
    auto origin = remote("https://app.vemra.test/");
    EXPECT_TRUE(shell::check_call(*table, "tts_stop", "other", "embedded-1", origin));
    EXPECT_TRUE(shell::check_call(*table, "tts_stop", "main", "other", origin));
    EXPECT_FALSE(shell::check_call(*table, "tts_stop", "other", "other", origin));
}

// The set grants tts_stop and the second permission denies it, so the command has entries on both
// sides. A denial is expanded like a grant, into one local and three remote entries, and so blocks
// the command for both kinds of origin. Other commands of the same set, such as tts_speak, still
// pass.
TEST(CheckCall, DeniedWins) {
    auto table = shell::resolve_capability(manifests(), capability({"speech", "deny-tts-stop"}));
    ASSERT_TRUE(table) << table.error();
    ASSERT_TRUE(table->denied.contains("tts_stop"));
    EXPECT_EQ(table->denied.at("tts_stop").size(), 4u);
    auto r =
        shell::check_call(*table, "tts_stop", "main", "main", remote("https://app.vemra.test/"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Command tts_stop not allowed by ACL");
    EXPECT_FALSE(shell::check_call(*table, "tts_stop", "main", "main", local()));
    EXPECT_TRUE(
        shell::check_call(*table, "tts_speak", "main", "main", remote("https://app.vemra.test/")));
}

// The list is exact, so adding a command to the default set or removing one fails here. The
// program's own commands don't appear, because a manifest that is merely present grants nothing.
TEST(BuiltinManifests, DefaultSet) {
    auto table = shell::resolve_capability(manifests(), capability({"core:default"}));
    ASSERT_TRUE(table) << table.error();
    std::vector<std::string> keys;
    for (const auto& [k, v] : table->allowed)
        keys.push_back(k);
    EXPECT_EQ(
        keys,
        (std::vector<std::string>{
            "plugin:app|identifier", "plugin:app|name", "plugin:app|version", "plugin:event|emit",
            "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten",
            "plugin:window|inner_size", "plugin:window|is_decorated", "plugin:window|is_focused",
            "plugin:window|is_fullscreen", "plugin:window|is_maximized", "plugin:window|is_visible",
            "plugin:window|title", "plugin:window|toggle_maximize"}));
    auto origin = remote("https://app.vemra.test/");
    EXPECT_TRUE(shell::check_call(*table, "plugin:window|is_maximized", "main", "main", origin));
    // The window manifest knows this command, but the default set leaves it out, so the call is
    // refused like any command that wasn't granted.
    auto close = shell::check_call(*table, "plugin:window|close", "main", "main", origin);
    ASSERT_FALSE(close);
    EXPECT_EQ(close.error(), "Command plugin:window|close not allowed by ACL");
}

// Permission names use hyphens where commands use underscores: "allow-is-maximized" stands for
// plugin:window|is_maximized. Inside a manifest the names are short; a capability puts the
// manifest key in front, as in "core:window:allow-close".
TEST(BuiltinManifests, PermissionsByName) {
    auto builtins = shell::builtin_manifests();
    ASSERT_TRUE(builtins.contains("core:default"));
    const auto& window = builtins.at("core:window");
    ASSERT_TRUE(window.permissions.contains("allow-is-maximized"));
    EXPECT_EQ(window.permissions.at("allow-is-maximized").allowed_commands,
              std::vector<std::string>{"plugin:window|is_maximized"});
    EXPECT_EQ(window.permissions.at("deny-close").denied_commands,
              std::vector<std::string>{"plugin:window|close"});
    ASSERT_TRUE(builtins.at("core:event").permissions.contains("allow-emit-to"));

    // A single built-in permission, and a manifest's default set by its own name.
    auto table = shell::resolve_capability(
        manifests(), capability({"core:window:allow-close", "core:app:default"}));
    ASSERT_TRUE(table) << table.error();
    EXPECT_TRUE(table->allowed.contains("plugin:window|close"));
    EXPECT_TRUE(table->allowed.contains("plugin:app|name"));
    // Naming one window permission doesn't bring in the window manifest's default set. The title
    // command belongs to core:default, yet it is absent here.
    EXPECT_FALSE(table->allowed.contains("plugin:window|title"));
}

}  // namespace
