// Label globs and URL patterns, as the access check matches them.

#include <gtest/gtest.h>

#include "shell/acl.hpp"

namespace {

// A star stands for any run of characters, including none, so "vemra-battle-*" takes
// "vemra-battle-" but not "vemra-battle", where the hyphen is missing. The pattern has to cover
// the whole label: "a*b*c" takes "a-b-b-c" by letting a star span the extra "b", but refuses
// "a-b-c-d" because nothing after "c" can take up "-d".
TEST(Glob, MatchesWholeLabelsCaseSensitively) {
    struct Case {
        const char* pattern;
        const char* label;
        bool matches;
    };
    const Case cases[] = {
        {"main", "main", true},
        {"main", "Main", false},
        {"main", "main-2", false},
        {"main", "mai", false},
        {"vemra-battle-*", "vemra-battle-", true},
        {"vemra-battle-*", "vemra-battle-7", true},
        {"vemra-battle-*", "vemra-battle", false},
        {"vemra-battle-*", "Vemra-battle-1", false},
        {"vemra-battle-*", "x-vemra-battle-1", false},
        {"private-*", "private-", true},
        {"private-*", "private", false},
        {"private-*", "private-a-b", true},
        {"*", "", true},
        {"*", "anything", true},
        {"a*b*c", "abc", true},
        {"a*b*c", "a-b-b-c", true},
        {"a*b*c", "a-b-c-d", false},
        {"*-2", "main-2", true},
        {"", "", true},
        {"", "main", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::Glob(c.pattern).matches(c.label), c.matches)
            << c.pattern << " vs " << c.label;
}

TEST(UrlPattern, MatchesAddresses) {
    struct Case {
        const char* pattern;
        const char* address;
        bool matches;
    };
    const Case cases[] = {
        // The exact origin: any port, path, query, fragment and user info.
        {"https://app.vemra.test", "https://app.vemra.test/", true},
        {"https://app.vemra.test", "https://app.vemra.test:8443/inbox?sv=1.0.0.13#top", true},
        {"https://app.vemra.test", "https://user:pw@app.vemra.test/x", true},
        {"https://app.vemra.test", "http://app.vemra.test/", false},
        {"https://app.vemra.test", "wss://app.vemra.test/", false},
        {"https://app.vemra.test", "https://APP.Vemra.TEST/inbox", true},
        {"https://app.vemra.test", "https://app.vemra.test./", false},
        {"https://app.vemra.test", "https://yelk.vemra.test/", false},
        {"https://app.vemra.test", "https://app.vemra.test.evil.example/", false},
        {"https://app.vemra.test", "https://evil.example/app.vemra.test", false},
        {"https://app.vemra.test", "https://vemra.test@evil.example/", false},
        {"https://app.vemra.test", "https://app.vemra.test@evil.example/", false},
        // A look-alike with a Cyrillic "а" becomes a punycode host.
        {"https://app.vemra.test", "https://\xd0\xb0pp.vemra.test/", false},
        {"https://yelk.vemra.test", "https://yelk.vemra.test/games?x=1", true},
        {"https://yelk.vemra.test", "https://app.vemra.test/", false},
        // The wildcard host: any depth below the domain, not the domain itself.
        {"https://*.vemra.test", "https://app.vemra.test/", true},
        {"https://*.vemra.test", "https://deep.sub.vemra.test:444/a?b#c", true},
        {"https://*.vemra.test", "https://VEMRA.app.Vemra.Test/", true},
        {"https://*.vemra.test", "https://vemra.test/", false},
        {"https://*.vemra.test", "https://evilvemra.test/", false},
        {"https://*.vemra.test", "https://evil.example/.vemra.test", false},
        {"https://*.vemra.test", "https://evil.example/?.vemra.test", false},
        {"https://*.vemra.test", "https://evil.example/#.vemra.test", false},
        {"https://*.vemra.test", "https://vemra.test@evil.example/", false},
        {"https://*.vemra.test", "https://app.vemra.test.evil.example/", false},
        {"https://*.vemra.test", "https://app.vemra.test./", false},
        {"https://*.vemra.test", "http://app.vemra.test/", false},
        {"https://*.vemra.test", "https://app.v\xd0\xb5mra.test/", false},
        // Explicit components.
        {"https://app.vemra.test:8443", "https://app.vemra.test:8443/", true},
        {"https://app.vemra.test:8443", "https://app.vemra.test/", false},
        {"https://app.vemra.test:443", "https://app.vemra.test/", true},
        {"https://app.vemra.test:443", "https://app.vemra.test:8443/", false},
        {"https://app.vemra.test/inbox", "https://app.vemra.test/inbox", true},
        {"https://app.vemra.test/inbox", "https://app.vemra.test/inbox/2", false},
        {"https://app.vemra.test/inbox/*", "https://app.vemra.test/inbox/2", true},
        {"https://app.vemra.test/?a=1", "https://app.vemra.test/?a=1", true},
        {"https://app.vemra.test/?a=1", "https://app.vemra.test/?a=2", false},
        {"https://app.vemra.test/#top", "https://app.vemra.test/#top", true},
        {"https://app.vemra.test/#top", "https://app.vemra.test/", false},
        {"https://APP.vemra.test", "https://app.vemra.test/", true},
        {"https://b\xc3\xbc"
         "cher.test",
         "https://xn--bcher-kva.test/", true},
    };
    for (const auto& c : cases) {
        // Puts the row into every failure message below, including those of the two ASSERTs, which
        // print only the error.
        SCOPED_TRACE(std::string(c.pattern) + " vs " + c.address);
        auto pattern = shell::UrlPattern::compile(c.pattern);
        ASSERT_TRUE(pattern) << pattern.error();
        // The address is parsed before it is matched, so the comparison sees a normalised host:
        // "APP.Vemra.TEST" in lower case and the Cyrillic look-alike in its punycode form.
        auto url = weburl::parse(c.address);
        ASSERT_TRUE(url) << url.error();
        EXPECT_EQ(pattern->matches(*url), c.matches) << "host " << url->host_text();
    }
}

// Each text fails for its own reason, such as a missing scheme, missing slashes, no host, a port
// above 65535 or a space in the host. Failing at compile time matters because a pattern that
// silently matched nothing, or everything, would go unnoticed.
TEST(UrlPattern, RefusesWhatDoesNotCompile) {
    for (const char* text :
         {"", "app.vemra.test", "https:app.vemra.test", "https://", "https://app.vemra.test:99999",
          "https://app.vemra.test:x", "https://exa mple.test"}) {
        auto p = shell::UrlPattern::compile(text);
        EXPECT_FALSE(p) << text;
        // The error may be read only when there is no pattern, and EXPECT_FALSE does not stop the
        // loop.
        if (!p) {
            // The message must quote the refused text, so that a bad entry can be found among
            // many.
            EXPECT_NE(p.error().find(text), std::string::npos) << p.error();
        }
    }
}

// The pattern is compiled when the context is made, so a bad text fails here and not at the first
// call. remote can therefore fail and is checked before use, whereas local takes no text and
// returns its context directly.
TEST(CallContext, RemoteKeepsItsText) {
    auto c = shell::CallContext::remote("https://*.vemra.test");
    ASSERT_TRUE(c) << c.error();
    EXPECT_EQ(c->kind, shell::CallContext::Kind::Remote);
    EXPECT_EQ(c->text, "https://*.vemra.test");
    // Checked before it is dereferenced on the next line.
    ASSERT_TRUE(c->pattern);
    EXPECT_EQ(c->pattern->text(), "https://*.vemra.test");
    EXPECT_FALSE(shell::CallContext::remote("nonsense"));
    EXPECT_EQ(shell::CallContext::local().kind, shell::CallContext::Kind::Local);
}

}  // namespace
