// The address rules the program relies on: the panel and page-supplied
// addresses are parsed without a base and compared by scheme and host text.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "weburl/url.hpp"

namespace {

struct AddressCase {
    const char* input;
    const char* scheme;  // nullptr: parsing fails
    const char* host;
    std::optional<std::uint16_t> port;
    const char* href;
};

class AddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(AddressTest, ParsesToSchemeHostAndHref) {
    const AddressCase& c = GetParam();
    const auto url = weburl::parse(c.input);
    if (c.scheme == nullptr) {
        EXPECT_FALSE(url.has_value()) << url->serialize();
        if (!url) {
            EXPECT_FALSE(url.error().empty());
        }
        return;
    }
    ASSERT_TRUE(url.has_value()) << url.error();
    EXPECT_EQ(url->scheme, c.scheme);
    EXPECT_EQ(url->host_text(), c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->serialize(), c.href);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, AddressTest,
    testing::Values(
        AddressCase{"https://app.vemra.io/inbox",
                    "https",
                    "app.vemra.io",
                    {},
                    "https://app.vemra.io/inbox"},
        AddressCase{
            "HTTPS://APP.VEMRA.IO/x", "https", "app.vemra.io", {}, "https://app.vemra.io/x"},
        AddressCase{
            "  https://app.vemra.io/x \n", "https", "app.vemra.io", {}, "https://app.vemra.io/x"},
        AddressCase{
            "\t\x01https://app.vemra.io\x1f", "https", "app.vemra.io", {}, "https://app.vemra.io/"},
        AddressCase{"https://mail.eu.app.vemra.io/",
                    "https",
                    "mail.eu.app.vemra.io",
                    {},
                    "https://mail.eu.app.vemra.io/"},
        AddressCase{
            "https://app.vemra.io./", "https", "app.vemra.io.", {}, "https://app.vemra.io./"},
        AddressCase{"https://app.vemra.io.evil.example/",
                    "https",
                    "app.vemra.io.evil.example",
                    {},
                    "https://app.vemra.io.evil.example/"},
        AddressCase{"https://vemra.io@evil.example/",
                    "https",
                    "evil.example",
                    {},
                    "https://vemra.io@evil.example/"},
        AddressCase{"https://app.vemra.io:pw@evil.example/",
                    "https",
                    "evil.example",
                    {},
                    "https://app.vemra.io:pw@evil.example/"},
        AddressCase{"https://user:p%40ss@app.vemra.io/",
                    "https",
                    "app.vemra.io",
                    {},
                    "https://user:p%40ss@app.vemra.io/"},
        AddressCase{"https://us er:p@ss@app.vemra.io/",
                    "https",
                    "app.vemra.io",
                    {},
                    "https://us%20er:p%40ss@app.vemra.io/"},
        AddressCase{
            "https://:@app.vemra.io/", "https", "app.vemra.io", {}, "https://app.vemra.io/"},
        AddressCase{"https://app.vemra.io\\@evil.example/",
                    "https",
                    "app.vemra.io",
                    {},
                    "https://app.vemra.io/@evil.example/"},
        AddressCase{"https://münchen.example/",
                    "https",
                    "xn--mnchen-3ya.example",
                    {},
                    "https://xn--mnchen-3ya.example/"},
        AddressCase{"https://BÜCHER.example/",
                    "https",
                    "xn--bcher-kva.example",
                    {},
                    "https://xn--bcher-kva.example/"},
        AddressCase{"https://faß.example/",
                    "https",
                    "xn--fa-hia.example",
                    {},
                    "https://xn--fa-hia.example/"},
        // Deviation characters are kept (non-transitional), in any position
        // and through an upper-case "XN--" label; an upper-case final sigma
        // maps to the ordinary one.
        AddressCase{"https://straße.example/",
                    "https",
                    "xn--strae-oqa.example",
                    {},
                    "https://xn--strae-oqa.example/"},
        AddressCase{"https://XN--FA-HIA.example/",
                    "https",
                    "xn--fa-hia.example",
                    {},
                    "https://xn--fa-hia.example/"},
        AddressCase{
            "https://βόλος.gr/", "https", "xn--nxasmm1c.gr", {}, "https://xn--nxasmm1c.gr/"},
        AddressCase{
            "https://ΒΌΛΟΣ.gr/", "https", "xn--nxasmq6b.gr", {}, "https://xn--nxasmq6b.gr/"},
        // A joiner outside the joining rules, and an "xn--" label whose
        // Unicode form is not in mapped form.
        AddressCase{"https://a\u200db.example/", nullptr, "", {}, ""},
        AddressCase{"https://xn--pokxncvks.example/", nullptr, "", {}, ""},
        AddressCase{
            "https://app%2Evemra.io/", "https", "app.vemra.io", {}, "https://app.vemra.io/"},
        AddressCase{
            "https://ａｐｐ.vemra.io/", "https", "app.vemra.io", {}, "https://app.vemra.io/"},
        AddressCase{"https://0x7f.1/", "https", "127.0.0.1", {}, "https://127.0.0.1/"},
        AddressCase{"https://[0:0::1]:8443/", "https", "[::1]", 8443, "https://[::1]:8443/"},
        AddressCase{"https://ex%00ample/", nullptr, "", {}, ""},
        AddressCase{"https://exa mple/", nullptr, "", {}, ""},
        AddressCase{"https://", nullptr, "", {}, ""},
        AddressCase{"https://user@/", nullptr, "", {}, ""}));

INSTANTIATE_TEST_SUITE_P(
    Ports, AddressTest,
    testing::Values(
        AddressCase{
            "https://app.vemra.io:443/", "https", "app.vemra.io", {}, "https://app.vemra.io/"},
        AddressCase{
            "https://app.vemra.io:0443/", "https", "app.vemra.io", {}, "https://app.vemra.io/"},
        AddressCase{"https://app.vemra.io:8443/a", "https", "app.vemra.io", 8443,
                    "https://app.vemra.io:8443/a"},
        AddressCase{"http://app.vemra.io:80/", "http", "app.vemra.io", {}, "http://app.vemra.io/"},
        AddressCase{"http://app.vemra.io:443/", "http", "app.vemra.io", 443,
                    "http://app.vemra.io:443/"},
        AddressCase{"https://app.vemra.io:80/", "https", "app.vemra.io", 80,
                    "https://app.vemra.io:80/"},
        AddressCase{"https://app.vemra.io:/", "https", "app.vemra.io", {}, "https://app.vemra.io/"},
        AddressCase{"https://app.vemra.io:65535/", "https", "app.vemra.io", 65535,
                    "https://app.vemra.io:65535/"},
        AddressCase{"https://app.vemra.io:65536/", nullptr, "", {}, ""},
        AddressCase{"https://app.vemra.io:99999999999999999999/", nullptr, "", {}, ""},
        AddressCase{"https://app.vemra.io:8443x/", nullptr, "", {}, ""},
        AddressCase{"https://app.vemra.io:-1/", nullptr, "", {}, ""}));

INSTANTIATE_TEST_SUITE_P(
    SchemesAndRelative, AddressTest,
    testing::Values(
        AddressCase{"http://app.vemra.io/", "http", "app.vemra.io", {}, "http://app.vemra.io/"},
        AddressCase{"http:app.vemra.io", "http", "app.vemra.io", {}, "http://app.vemra.io/"},
        AddressCase{"https:/app.vemra.io/x", "https", "app.vemra.io", {}, "https://app.vemra.io/x"},
        AddressCase{
            "wss://app.vemra.io/socket", "wss", "app.vemra.io", {}, "wss://app.vemra.io/socket"},
        AddressCase{"javascript:alert(1)", "javascript", "", {}, "javascript:alert(1)"},
        AddressCase{"mailto:a@b.example", "mailto", "", {}, "mailto:a@b.example"},
        AddressCase{"file:///C|/x/../y", "file", "", {}, "file:///C:/y"},
        AddressCase{"/inbox", nullptr, "", {}, ""}, AddressCase{"inbox/today", nullptr, "", {}, ""},
        AddressCase{"//app.vemra.io/", nullptr, "", {}, ""},
        AddressCase{"?q=1", nullptr, "", {}, ""}, AddressCase{"#top", nullptr, "", {}, ""},
        AddressCase{"", nullptr, "", {}, ""}, AddressCase{"   ", nullptr, "", {}, ""},
        AddressCase{"1https://app.vemra.io/", nullptr, "", {}, ""},
        AddressCase{"ht tps://app.vemra.io/", nullptr, "", {}, ""}));

TEST(AddressRules, RelativeInputNamesTheMissingBase) {
    const auto url = weburl::parse("/inbox?x=1");
    ASSERT_FALSE(url.has_value());
    EXPECT_NE(url.error().find("relative"), std::string::npos) << url.error();
}

TEST(AddressRules, PathsAreNormalised) {
    EXPECT_EQ(weburl::parse("https://app.vemra.io/a/./b/../c")->path, "/a/c");
    EXPECT_EQ(weburl::parse("https://app.vemra.io/a/%2e%2E/c")->path, "/c");
    EXPECT_EQ(weburl::parse("https://app.vemra.io/../../x")->path, "/x");
    EXPECT_EQ(weburl::parse("https://app.vemra.io")->path, "/");
    EXPECT_EQ(weburl::parse("https://app.vemra.io/a b")->path, "/a%20b");
}

TEST(AddressRules, OriginOfSpecialAndOpaqueSchemes) {
    EXPECT_EQ(weburl::parse("HTTPS://App.Vemra.IO:443/x?y#z")->origin(), "https://app.vemra.io");
    EXPECT_EQ(weburl::parse("https://app.vemra.io:8443/")->origin(), "https://app.vemra.io:8443");
    EXPECT_EQ(weburl::parse("http://app.vemra.io/")->origin(), "http://app.vemra.io");
    EXPECT_EQ(weburl::parse("file:///etc/passwd")->origin(), "null");
    EXPECT_EQ(weburl::parse("data:text/html,x")->origin(), "null");
    EXPECT_EQ(weburl::parse("blob:https://app.vemra.io/123")->origin(), "https://app.vemra.io");
    EXPECT_EQ(weburl::parse("blob:ftp://app.vemra.io/123")->origin(), "null");
}

TEST(AddressRules, QueryAndFragmentAreKeptApart) {
    const auto url = weburl::parse("https://app.vemra.io/p?a='b c'#x y");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->query, "a=%27b%20c%27");
    EXPECT_EQ(url->fragment, "x%20y");
    EXPECT_EQ(url->serialize(true), "https://app.vemra.io/p?a=%27b%20c%27");
    EXPECT_FALSE(weburl::parse("https://app.vemra.io/")->query.has_value());
    EXPECT_EQ(weburl::parse("https://app.vemra.io/?")->query, "");
}

struct QueryCase {
    const char* address;
    const char* key;
    std::optional<std::string> value;
};

class QueryValueTest : public testing::TestWithParam<QueryCase> {};

TEST_P(QueryValueTest, FirstDecodedValue) {
    const QueryCase& c = GetParam();
    const auto url = weburl::parse(c.address);
    ASSERT_TRUE(url.has_value()) << url.error();
    EXPECT_EQ(weburl::query_value(*url, c.key), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueryValueTest,
    testing::Values(QueryCase{"https://a.example/?next=%2Finbox", "next", "/inbox"},
                    QueryCase{"https://a.example/?a=1&next=x&next=y", "next", "x"},
                    QueryCase{"https://a.example/?q=a+b%20c", "q", "a b c"},
                    QueryCase{"https://a.example/?a+b=1", "a b", "1"},
                    QueryCase{"https://a.example/?a%3Db=1", "a=b", "1"},
                    QueryCase{"https://a.example/?flag&x=1", "flag", ""},
                    QueryCase{"https://a.example/?x==1", "x", "=1"},
                    QueryCase{"https://a.example/?x=", "x", ""},
                    QueryCase{"https://a.example/?&&x=2&", "x", "2"},
                    QueryCase{"https://a.example/?x=%zz%4", "x", "%zz%4"},
                    QueryCase{"https://a.example/?x=caf%C3%A9", "x", "caf\xC3\xA9"},
                    QueryCase{"https://a.example/?x=%FF", "x", "\xEF\xBF\xBD"},
                    QueryCase{"https://a.example/?X=1", "x", std::nullopt},
                    QueryCase{"https://a.example/?xx=1", "x", std::nullopt},
                    QueryCase{"https://a.example/#x=1", "x", std::nullopt},
                    QueryCase{"https://a.example/", "x", std::nullopt}));

}  // namespace
