#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "vemra/build_settings.hpp"
#include "vemra/pages/pages.hpp"

namespace {

using vemra::pages::offline_page_html;

std::size_t count(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (auto pos = text.find(part); pos != std::string_view::npos;
         pos = text.find(part, pos + 1)) {
        ++n;
    }
    return n;
}

// The text between the first `open` after `from` and the next `close`.
std::string between(std::string_view text, std::string_view open, std::string_view close) {
    const auto start = text.find(open);
    if (start == std::string_view::npos) {
        return {};
    }
    const auto end = text.find(close, start + open.size());
    return std::string(text.substr(start + open.size(), end - start - open.size()));
}

const std::string kPanel(vemra::build::kPanelAddress);

TEST(OfflinePage, HasTheDocumentFrame) {
    const std::string page = offline_page_html("Vemra Inbox", -1, kPanel);
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\">"));
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find(R"(<meta name="viewport" content="width=device-width,initial-scale=1">)"),
              std::string::npos);
    EXPECT_EQ(between(page, "<title>", "</title>"), "Vemra Inbox");
    EXPECT_EQ(between(page, "<h1>", "</h1>"), "Vemra Inbox");
    EXPECT_EQ(count(page, "<main>"), 1u);
    EXPECT_EQ(count(page, "<script>"), 1u);
    // The retry script follows the six items inside main's parent.
    EXPECT_LT(page.find("</main>"), page.find("<script>"));
}

TEST(OfflinePage, HoldsTheBilingualTexts) {
    const std::string page = offline_page_html("Vemra", 0, kPanel);
    EXPECT_NE(page.find("<div style=\"font-size:44px\">\U0001F4E1</div>"), std::string::npos);
    EXPECT_NE(page.find("<p>به کارسازِ ومرا دسترسی نیست. پیوندِ اینترنت را بررسی کنید؛ هر ده ثانیه "
                        "خودمان دوباره میکوشیم.</p>"),
              std::string::npos);
    EXPECT_NE(page.find("<p class=\"en\">The Vemra server cannot be reached. Check the internet "
                        "connection — we retry every 10 seconds.</p>"),
              std::string::npos);
    EXPECT_NE(page.find("<button id=\"r\">دوباره بکوش · Retry</button>"), std::string::npos);
    EXPECT_NE(page.find("<small>کدِ خطا · error 0</small>"), std::string::npos);
}

TEST(OfflinePage, HasTheStyleSheet) {
    const std::string css = between(offline_page_html("t", 0, kPanel), "<style>", "</style>");
    for (
        const char* rule : {
            R"(html,body{margin:0;height:100%;background:#0b1220;color:#e6edf6;font-family:Vazirmatn,"Segoe UI",Tahoma,sans-serif})",
            "main{min-height:100%;display:flex;flex-direction:column;align-items:center;"
            "justify-content:center;gap:14px;padding:24px;text-align:center}",
            "h1{font-size:22px;margin:0}",
            "p{margin:0;color:#9fb0c8;line-height:1.9;max-width:520px}",
            ".en{direction:ltr;font-size:13px;color:#7f8ea6}",
            "button{margin-top:8px;padding:10px 26px;border-radius:12px;border:0;"
            "background:#2f8f5b;color:#fff;font-size:15px;cursor:pointer}",
            "small{color:#56657d;direction:ltr}",
        }) {
        EXPECT_NE(css.find(rule), std::string::npos) << rule;
    }
}

TEST(OfflinePage, EscapesTheTitleForHtml) {
    const std::string page = offline_page_html("<b>&\"x\"> &lt;", 0, kPanel);
    const std::string escaped = "&lt;b&gt;&amp;&quot;x&quot;&gt; &amp;lt;";
    EXPECT_EQ(between(page, "<title>", "</title>"), escaped);
    EXPECT_EQ(between(page, "<h1>", "</h1>"), escaped);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
}

TEST(OfflinePage, LeavesPlaceholderLookalikesInTheTitleAlone) {
    const std::string page = offline_page_html("{{retry_address}}", 0, kPanel);
    EXPECT_EQ(between(page, "<h1>", "</h1>"), "{{retry_address}}");
}

TEST(OfflinePage, WritesTheSignedErrorCode) {
    EXPECT_NE(offline_page_html("t", -2147467259, kPanel)
                  .find("<small>کدِ خطا · error -2147467259</small>"),
              std::string::npos);
    EXPECT_NE(offline_page_html("t", 14, kPanel).find("<small>کدِ خطا · error 14</small>"),
              std::string::npos);
    EXPECT_EQ(vemra::pages::error_code_text(-7), "کدِ خطا · error -7");
}

TEST(OfflinePage, RetriesTheStartAddressKeepingItsAmpersand) {
    const std::string page = offline_page_html("t", 0, kPanel);
    EXPECT_NE(page.find("var U=\"" + kPanel + "\";"), std::string::npos);
    EXPECT_NE(kPanel.find("standalone=1&sv=1.0.0.13"), std::string::npos);
    EXPECT_NE(page.find("function go(){location.replace(U)}"), std::string::npos);
    EXPECT_NE(page.find("setInterval(go,10000)"), std::string::npos);
}

TEST(OfflinePage, RetryAddressCannotEndTheLiteralOrTheScript) {
    const std::string address =
        "https://app.example/app/inbox?q=\"x\"\\y\n</script><script>alert(1)</script>\r<!--\u2028";
    const std::string page = offline_page_html("t", 0, address);
    const std::string script = between(page, "<script>", "</script>");
    EXPECT_EQ(count(page, "</script>"), 1u);
    EXPECT_EQ(count(page, "<script>"), 1u);
    EXPECT_EQ(
        between(script, "var U=", ";\n"),
        R"("https://app.example/app/inbox?q=\"x\"\\y\n\u{3c}/script>\u{3c}script>alert(1)\u{3c}/script>\r\u{3c}!--\u{2028}")");
}

TEST(ScriptLiteral, EscapesLessThanOnTopOfTheQuotedLiteral) {
    EXPECT_EQ(vemra::pages::script_literal("a<b\"</SCRIPT"), R"("a\u{3c}b\"\u{3c}/SCRIPT")");
}

TEST(PageScript, HasThePlatformDomainFilledIn) {
    const std::string_view script = vemra::pages::page_script();
    EXPECT_NE(script.find("\"" + std::string(vemra::build::kPlatformDomain) + "\""),
              std::string_view::npos);
    EXPECT_EQ(script.find("@VEMRA_PLATFORM_DOMAIN@"), std::string_view::npos);
    EXPECT_NE(script.find("__VEMRA_DESKTOP_BRIDGE_INSTALLED__"), std::string_view::npos);
    EXPECT_LT(script.find("__VEMRA_DESKTOP_BRIDGE_INSTALLED__"), script.find("__VE_SCOPE_GUARD__"));
}

}  // namespace
