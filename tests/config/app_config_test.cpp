/*
 * Checks the program's fixed identity and how it is put together with the page files into one
 * application context. The configuration and the package details are first checked on their own
 * and then again inside the context, which tells a wrong value from a wrong assembly. The last
 * test hands in its own files to show that build_app_context uses what the caller gives it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vemra/config/app_context.hpp"

namespace vemra::config {
namespace {

using ::testing::ElementsAre;

TEST(AppConfig, HoldsTheProgramsIdentity) {
    const shell::Config config = app_config();
    EXPECT_EQ(config.product_name, "Vemra-inbox");
    EXPECT_EQ(config.version, "1.0.0");
    EXPECT_EQ(config.identifier, "io.vemra.desktop.inbox");
    EXPECT_FALSE(config.publisher.has_value());
    EXPECT_EQ(config.frontend_dist, "../dist-stub");
    EXPECT_TRUE(config.global_page_api);
    EXPECT_THAT(config.bundle_icons,
                ElementsAre("desktop-icons/32x32.png", "desktop-icons/128x128.png",
                            "desktop-icons/128x128@2x.png", "desktop-icons/icon.png",
                            "desktop-icons/icon.ico"));
}

TEST(AppConfig, IdentifiersSecondPartNamesTheMaker) {
    // With no publisher, the boot-language key falls back to this part.
    const std::string identifier = app_config().identifier;
    // For "io.vemra.desktop.inbox" the dots are at 2 and 8, so the part starts at 3 and is 8 - 2 -
    // 1 = 5 characters long.
    const auto first = identifier.find('.');
    ASSERT_NE(first, std::string::npos);
    const auto second = identifier.find('.', first + 1);
    EXPECT_EQ(identifier.substr(first + 1, second - first - 1), "vemra");
}

TEST(PackageInfo, ReportsVersionOneAndTheDescription) {
    const shell::PackageInfo info = package_info();
    EXPECT_EQ(info.name, "Vemra-inbox");
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(info.version, (shell::Version{1, 0, 0, "", ""}));
    EXPECT_TRUE(info.version.pre.empty());
    EXPECT_TRUE(info.version.build.empty());
    EXPECT_EQ(info.authors, "Vemra");
    EXPECT_EQ(info.description, "Vemra desktop standalone \xE2\x80\x94 inbox");
    // The size is in bytes: the dash takes three in UTF-8, so 32 characters give 34.
    EXPECT_EQ(info.description.size(), 34u);
    EXPECT_EQ(info.package_name, "vemra_inbox");
}

TEST(BuildAppContext, AssemblesEveryPart) {
    const shell::ApplicationContext context = build_app_context(embedded_assets());
    EXPECT_EQ(context.config.product_name, "Vemra-inbox");
    EXPECT_EQ(context.package.version.to_string(), "1.0.0");
    EXPECT_EQ(context.assets.size(), 1u);
    EXPECT_TRUE(context.assets.contains("/index.html"));
    EXPECT_EQ(context.default_window_icon.width, 16u);
    EXPECT_TRUE(context.access.has_app_manifest);
    EXPECT_THAT(context.global_page_scripts, ElementsAre(shell::page_api_script()));
}

TEST(BuildAppContext, MovesTheGivenAssetsInUnchanged) {
    // The asset table gets a span, which does not own its bytes. Static storage keeps them alive
    // for as long as the context may refer to them.
    static const unsigned char bytes[] = {1, 2, 3};
    shell::Assets assets({{"/other.html", std::span<const unsigned char>(bytes)}});
    const shell::ApplicationContext context = build_app_context(std::move(assets));
    EXPECT_EQ(context.assets.size(), 1u);
    EXPECT_TRUE(context.assets.contains("/other.html"));
    // The embedded page must not be added to a caller's own set.
    EXPECT_FALSE(context.assets.contains("/index.html"));
}

}  // namespace
}  // namespace vemra::config
