/*
 * Checks that the embedded assets hold one page, the same bytes as the file named by
 * VEMRA_TEST_INDEX_HTML, and that it is found under its exact path.
 */
#include <gtest/gtest.h>

#include "../main/scoped.hpp"
#include "vemra/config/app_context.hpp"

namespace vemra::config {
namespace {

TEST(EmbeddedAssets, IndexHtmlYieldsThePlaceholderPage) {
    const shell::Assets assets = embedded_assets();
    EXPECT_EQ(assets.size(), 1u);
    const auto page = assets.get("/index.html");
    ASSERT_TRUE(page.has_value());
    // An edit to the placeholder page changes this number too.
    EXPECT_EQ(page->size(), 472u);
    EXPECT_EQ(*page, fakes::read_file(VEMRA_TEST_INDEX_HTML));
    EXPECT_TRUE(page->starts_with("<!doctype html>\n<!--"));
    EXPECT_TRUE(page->ends_with("-->\n<html><body></body></html>\n"));
}

class EmbeddedAssetsOtherPath : public ::testing::TestWithParam<const char*> {};

// Lookup does not tidy paths: a missing leading slash, other letter case, a trailing slash or "/"
// alone finds nothing.
TEST_P(EmbeddedAssetsOtherPath, FindsNothing) {
    const shell::Assets assets = embedded_assets();
    EXPECT_FALSE(assets.contains(GetParam()));
    EXPECT_FALSE(assets.get(GetParam()).has_value());
}

INSTANTIATE_TEST_SUITE_P(Paths, EmbeddedAssetsOtherPath,
                         ::testing::Values("/", "", "index.html", "/index.htm", "/INDEX.HTML",
                                           "/../index.html", "/index.html/",
                                           "/dist-stub/index.html"));

}  // namespace
}  // namespace vemra::config
