/*
 * Follows the page commands from the program's list, through the manifest made for them, to the
 * capability that grants them. Each command must yield an allow and a deny permission, and the
 * capability must list only the allow ones. Expected names come from kPageCommands and
 * permission_name, which are kept apart from the program's own list and naming code, so a mistake
 * on one side shows. A new command therefore has to be added to both lists, and the counts 20, 40
 * and 21 change with it.
 */
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "command_names.hpp"
#include "vemra/build_settings.hpp"
#include "vemra/config/permissions.hpp"

namespace vemra::config {
namespace {

using test::kPageCommands;
using test::permission_name;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

TEST(CommandNames, AreTheTwentyCommandsInByteOrder) {
    EXPECT_EQ(kCommandNames.size(), 20u);
    EXPECT_TRUE(std::ranges::is_sorted(kCommandNames));
    // In a sorted list equal names stand next to each other, so finding no equal neighbours means
    // there are no duplicates.
    EXPECT_EQ(std::ranges::adjacent_find(kCommandNames), kCommandNames.end());
    EXPECT_EQ(kCommandNames.front(), "tts_available");
    EXPECT_EQ(kCommandNames.back(), "yelk_set_options");
    EXPECT_THAT(kCommandNames, ElementsAreArray(kPageCommands));
}

TEST(AppManifest, HasAnAllowAndADenyPermissionPerCommand) {
    const shell::PermissionManifest manifest = app_manifest();
    EXPECT_FALSE(manifest.default_permissions.has_value());
    EXPECT_THAT(manifest.sets, IsEmpty());
    // Two for each of the 20 commands. As the loop finds all 40 by name, there is no room for a
    // stray one.
    ASSERT_EQ(manifest.permissions.size(), 40u);

    for (std::string_view command : kPageCommands) {
        SCOPED_TRACE(command);
        const std::string allow_id = permission_name("allow-", command);
        const std::string deny_id = permission_name("deny-", command);
        // Compares the program's own naming function with the one written for the tests.
        EXPECT_EQ(permission_id("allow-", command), allow_id);
        EXPECT_EQ(allow_id.find('_'), std::string::npos);
        ASSERT_TRUE(manifest.permissions.contains(allow_id));
        ASSERT_TRUE(manifest.permissions.contains(deny_id));

        const shell::Permission& allow = manifest.permissions.at(allow_id);
        EXPECT_EQ(allow.identifier, allow_id);
        EXPECT_FALSE(allow.description.has_value());
        EXPECT_THAT(allow.allowed_commands, ElementsAre(std::string(command)));
        EXPECT_THAT(allow.denied_commands, IsEmpty());

        const shell::Permission& deny = manifest.permissions.at(deny_id);
        EXPECT_EQ(deny.identifier, deny_id);
        EXPECT_FALSE(deny.description.has_value());
        EXPECT_THAT(deny.allowed_commands, IsEmpty());
        EXPECT_THAT(deny.denied_commands, ElementsAre(std::string(command)));
    }
}

TEST(AppManifest, NamesUseDashesWhereCommandsUseUnderscores) {
    const shell::PermissionManifest manifest = app_manifest();
    // Exactly one of allowed and denied is set in each case; the null one tells which list is not
    // looked at.
    struct Case {
        const char* id;
        const char* allowed;
        const char* denied;
    };
    // Ids written out by hand, so an error shared by both naming functions would still show. One
    // command name is the beginning of another here, and each must keep its own permission.
    for (const Case& c : {
             Case{"allow-vemra-signin-forget-here", "vemra_signin_forget_here", nullptr},
             Case{"deny-vemra-signin-forget-here", nullptr, "vemra_signin_forget_here"},
             Case{"allow-vemra-signin-forget", "vemra_signin_forget", nullptr},
             Case{"allow-tts-available", "tts_available", nullptr},
             Case{"allow-vemra-open-app-window", "vemra_open_app_window", nullptr},
             Case{"allow-yelk-set-options", "yelk_set_options", nullptr},
             Case{"deny-vemra-update-chunk", nullptr, "vemra_update_chunk"},
         }) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(manifest.permissions.contains(c.id));
        const shell::Permission& p = manifest.permissions.at(c.id);
        if (c.allowed) {
            EXPECT_THAT(p.allowed_commands, ElementsAre(c.allowed));
        } else {
            EXPECT_THAT(p.denied_commands, ElementsAre(c.denied));
        }
    }
    // The underscore form is not kept as a second spelling.
    EXPECT_FALSE(manifest.permissions.contains("allow-vemra_signin_forget_here"));
}

TEST(AppManifest, IsKeptSortedByIdentifier) {
    const shell::PermissionManifest manifest = app_manifest();
    // "allow-" sorts before "deny-", so the first command's allow entry comes first and the last
    // command's deny entry comes last.
    EXPECT_EQ(manifest.permissions.begin()->first, "allow-tts-available");
    EXPECT_EQ(manifest.permissions.rbegin()->first, "deny-yelk-set-options");
}

TEST(AppCapability, GrantsTheThreeWindowsAndFourOriginsAndNoDeny) {
    const shell::Capability capability = app_capability();
    EXPECT_THAT(capability.windows, ElementsAre("main", "vemra-battle-*", "private-*"));
    EXPECT_THAT(capability.webviews, IsEmpty());
    // The local pages are the fourth origin beside the three remote ones, which gives each command
    // its four grants in the access table.
    EXPECT_TRUE(capability.local);
    EXPECT_THAT(capability.remote,
                ElementsAre(std::string(build::kWebOrigin), std::string(build::kSiblingOrigin),
                            "https://*." + std::string(build::kPlatformDomain)));
    // The built-in default set and one allow permission for each of the 20 commands.
    ASSERT_EQ(capability.permissions.size(), 21u);
    EXPECT_EQ(capability.permissions.front(), shell::kBuiltinDefaultPermission);
    for (std::size_t i = 0; i < kPageCommands.size(); ++i) {
        // Shifted by one because the built-in set is at the front. With all 21 places checked, no
        // deny permission can be among them.
        EXPECT_EQ(capability.permissions[i + 1], permission_name("allow-", kPageCommands[i]));
    }
}

}  // namespace
}  // namespace vemra::config
