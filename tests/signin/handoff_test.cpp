// Pure rules of the web calls: the hand-off address and header values.

#include <gtest/gtest.h>

#include "vemra/signin/handoff.hpp"
#include "vemra/signin/net.hpp"

using namespace vemra::signin;

TEST(HandOff, PercentEncode) {
    EXPECT_EQ(percent_encode("a b/\xc3\xa9"), "a%20b%2F%C3%A9");
    EXPECT_EQ(percent_encode("A-z_0.~"), "A-z_0.~");
    EXPECT_EQ(percent_encode("?&=#%+"), "%3F%26%3D%23%25%2B");
    EXPECT_EQ(percent_encode(std::string_view("\0\x7f", 2)), "%00%7F");
    EXPECT_EQ(percent_encode(""), "");
}

TEST(HandOff, NextPath) {
    struct Case {
        const char* address;
        const char* path;
    } cases[] = {
        {"https://app.example/app/inbox?x=1#y", "/app/inbox?x=1#y"},
        {"https://app.example", "/"},
        {"https://app.example?q=1", "/?q=1"},
        {"https://app.example#frag", "/#frag"},
        {"https://app.example//other/x", "/other/x"},
        {"https://app.example///", "/"},
        {"/a", "/a"},
        {"//evil.example/x", "/evil.example/x"},
        {"abc", "/"},
        {"abc/def", "/def"},
        {"  https://app.example/p?a=b  \n", "/p?a=b"},
        {"https://app.example/x?next=https://other/", "/x?next=https://other/"},
        {"", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(next_path(c.address), c.path) << c.address;
    }
}

TEST(HandOff, SessionUrl) {
    EXPECT_EQ(session_url("https://app.example", "Ticket0123456789", "/app/inbox"),
              "https://app.example/api/sso/session?ticket=Ticket0123456789&next=%2Fapp%2Finbox");
    EXPECT_EQ(session_url("https://web.example:8443", "a+b/c=", "/?q=1&r=2#f"),
              "https://web.example:8443/api/sso/"
              "session?ticket=a%2Bb%2Fc%3D&next=%2F%3Fq%3D1%26r%3D2%23f");
}

TEST(HandOff, HeaderValues) {
    EXPECT_TRUE(is_header_value("eyJhbGciOi.J9-_~+/="));
    EXPECT_TRUE(is_header_value("with space\tand tab \xc3\xa9"));
    EXPECT_TRUE(is_header_value(""));
    EXPECT_FALSE(is_header_value("line\r\nX-Injected: 1"));
    EXPECT_FALSE(is_header_value("line\nbreak"));
    EXPECT_FALSE(is_header_value(std::string_view("nul\0", 4)));
    EXPECT_FALSE(is_header_value("bell\x07"));
    EXPECT_FALSE(is_header_value("del\x7f"));
}
