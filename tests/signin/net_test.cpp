// The sign-in web calls against the mock platform on https://app.vemra.test.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "connect_proxy.hpp"
#include "mock_control.hpp"
#include "vemra/signin/net.hpp"

using namespace vemra::signin;
using namespace std::chrono;
using nlohmann::json;
using namespace signin_test;

namespace {

// Exactly 16 bytes, the shortest ticket the tests expect to be accepted; dropping the first
// character gives the refused 15-byte case.
const std::string k16 = "T0123456789abcde";

// Starts each test from an empty mock, with no routes and no recorded requests, so counts and
// replies cannot leak from one test to the next.
class WebCalls : public ::testing::Test {
  protected:
    void SetUp() override { mock_reset(); }

    // Answers the path once with the given reply fields.
    static void answer(const std::string& path, json reply) {
        // The reply is a copy, so adding the path and method leaves the caller's table of cases
        // unchanged.
        reply["path"] = path;
        reply["method"] = "POST";
        mock_route(reply);
    }

    static json only_request() {
        json requests = mock_requests();
        // The check is not fatal because the function has to return a value. With no request it
        // returns an empty object, whose missing members then fail the caller's comparisons
        // without an index past the end.
        EXPECT_EQ(requests.size(), 1u) << requests.dump();
        return requests.empty() ? json::object() : requests[0];
    }

    Client client_ = signin_client(kMockOrigin);
};

// Lets one table hold success and failure as plain numbers. The tests expect 0 for a 401 or 403, 1
// for another bad status or no usable answer, and 2 for a reply that arrived but is malformed.
// They depend on the numeric order of NetFail.
template <class T>
int code_of(const std::expected<T, NetFail>& result) {
    return result ? -1 : static_cast<int>(result.error());
}

// Points libcurl's proxy variables at a proxy for one scope.
class ProxyEnvironment {
  public:
    explicit ProxyEnvironment(const std::string& proxy) {
        // Both spellings are cleared because libcurl reads either, and a no_proxy entry could
        // exempt the mock's host from the proxy. The old value is copied before unsetenv, which
        // may invalidate the pointer from getenv.
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"}) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("https_proxy", proxy.c_str(), 1);
    }
    ~ProxyEnvironment() {
        for (const auto& [name, value] : saved_) {
            // An empty optional means the variable was not set at all, which differs from being
            // set to an empty string, so it is unset again.
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct ReplyCase {
    const char* name;
    json reply;
    int code;  // -1: success
};

}  // namespace

TEST(ReadJson, StatusAndBody) {
    auto response = [](long status, Response::Body state, std::string body) {
        Response r;
        r.status = status;
        r.body_state = state;
        r.body = std::move(body);
        return r;
    };
    using B = Response::Body;
    // The status decides before the body is looked at: these bodies were never read, yet the
    // results are 0 and 1 and not 2. A redirect counts as a failure like the 404.
    EXPECT_EQ(code_of(read_json(response(401, B::NotRead, ""))), 0);
    EXPECT_EQ(code_of(read_json(response(403, B::NotRead, ""))), 0);
    EXPECT_EQ(code_of(read_json(response(404, B::NotRead, ""))), 1);
    EXPECT_EQ(code_of(read_json(response(302, B::NotRead, ""))), 1);
    // The text is valid JSON, but a body that failed while being read is refused all the same.
    EXPECT_EQ(code_of(read_json(response(200, B::Failed, "{}"))), 2);
    // 204 is a success status, so it gets as far as the body, and an empty body is not JSON.
    EXPECT_EQ(code_of(read_json(response(204, B::Read, ""))), 2);
    EXPECT_EQ(code_of(read_json(response(200, B::Read, "{} x"))), 2);
    EXPECT_EQ(code_of(read_json(response(200, B::Read, "<html></html>"))), 2);
    // A byte order mark is refused here, although nlohmann's parser would skip one by itself.
    EXPECT_EQ(code_of(read_json(response(200, B::Read, "\xEF\xBB\xBF{}"))), 2);
    // Surrounding white space is fine and an array passes too: read_json does not demand an
    // object. The calls built on it do, as the array case in the next test shows.
    auto array = read_json(response(201, B::Read, " [1,2]\n"));
    ASSERT_TRUE(array.has_value());
    EXPECT_EQ(*array, json::array({1, 2}));
}

TEST_F(WebCalls, TicketReplies) {
    // The 401 and 404 replies carry a good ticket to show that the body cannot outweigh the
    // status. The numeric ticket has 19 digits, so it would be long enough as text and must fail
    // for its type.
    const ReplyCase cases[] = {
        {"16-byte ticket", {{"json", {{"ticket", k16}}}}, -1},
        {"15-byte ticket", {{"json", {{"ticket", k16.substr(1)}}}}, 2},
        {"number ticket", {{"json", {{"ticket", 1234567890123456789}}}}, 2},
        {"array reply", {{"json", json::array({k16})}}, 2},
        {"HTML body", {{"body", "<html><body>hello</body></html>"}}, 2},
        {"401", {{"status", 401}, {"json", {{"ticket", k16}}}}, 0},
        {"403", {{"status", 403}}, 0},
        {"404", {{"status", 404}, {"json", {{"ticket", k16}}}}, 1},
        {"500", {{"status", 500}}, 1},
    };
    for (const auto& c : cases) {
        mock_reset();
        answer("/api/sso/ticket", c.reply);
        auto ticket = sso_ticket(client_, "access-token");
        EXPECT_EQ(code_of(ticket), c.code) << c.name;
        if (ticket) {
            EXPECT_EQ(*ticket, k16);
        }
    }
    mock_reset();  // no route: the mock answers 404
    EXPECT_EQ(code_of(sso_ticket(client_, "access-token")), 1);
}

TEST_F(WebCalls, TicketRequestHeadersAndBody) {
    answer("/api/sso/ticket", {{"json", {{"ticket", k16}}}});
    ASSERT_TRUE(sso_ticket(client_, "eyJ.access-token_~").has_value());
    json request = only_request();
    EXPECT_EQ(request["method"], "POST");
    EXPECT_EQ(request["host"], "app.vemra.test");
    EXPECT_EQ(request["path"], "/api/sso/ticket");
    EXPECT_EQ(request["headers"]["authorization"], "Bearer eyJ.access-token_~");
    EXPECT_EQ(request["headers"]["user-agent"], "VemraDesktop-Signin/0.1.0");
    EXPECT_EQ(request["headers"]["content-type"], "application/json");
    // Compared as text, so white space or another member in the body would fail too.
    EXPECT_EQ(request["body"], R"({"panel":"yelk-desktop"})");
}

TEST_F(WebCalls, AccessTokenThatCannotBeAHeaderIsNeverSent) {
    answer("/api/sso/ticket", {{"json", {{"ticket", k16}}}});
    // The length 4 is given because the literal would otherwise end at its NUL, leaving the
    // harmless "to".
    const std::string bad_tokens[] = {"tok\r\nX-Evil: 1", "tok\nen", std::string("to\0k", 4),
                                      "tok\x01"};
    for (const auto& bad : bad_tokens) {
        EXPECT_EQ(code_of(sso_ticket(client_, bad)), 1);
    }
    // A good route is in place, so a request that slipped out would have succeeded and been
    // recorded. The empty list shows that each token was refused before anything was sent.
    EXPECT_TRUE(mock_requests().empty());
}

TEST_F(WebCalls, RefusalIsAnsweredWithoutReadingTheBody) {
    // A body that never ends would hold a reader for the body time-out.
    answer("/api/sso/ticket",
           {{"status", 401}, {"body", std::string(4000, 'x')}, {"stall_body", true}});
    auto start = steady_clock::now();
    EXPECT_EQ(code_of(sso_ticket(client_, "access")), 0);
    // The stalled replies further down take at least 7 s, so finishing within 4 s means the body
    // was not waited for.
    EXPECT_LT(steady_clock::now() - start, seconds(4));
}

TEST_F(WebCalls, ClientSessionReplies) {
    const json good = {{"user", {{"id", "u-1"}, {"name", "x"}}},
                       {"token", "acc"},
                       {"refreshToken", "ref"},
                       {"extra", 1}};
    // The tokens may be empty but the user id may not, and an unknown member such as "extra" is
    // ignored. The 403 reply repeats the good body to show that the status wins.
    const ReplyCase cases[] = {
        {"full", {{"json", good}}, -1},
        {"empty tokens",
         {{"json", {{"user", {{"id", "u-1"}}}, {"token", ""}, {"refreshToken", ""}}}},
         -1},
        {"empty id",
         {{"json", {{"user", {{"id", ""}}}, {"token", "a"}, {"refreshToken", "r"}}}},
         2},
        {"user as string", {{"json", {{"user", "u-1"}, {"token", "a"}, {"refreshToken", "r"}}}}, 2},
        {"numeric id",
         {{"json", {{"user", {{"id", 7}}}, {"token", "a"}, {"refreshToken", "r"}}}},
         2},
        {"no refreshToken", {{"json", {{"user", {{"id", "u-1"}}}, {"token", "a"}}}}, 2},
        {"no token", {{"json", {{"user", {{"id", "u-1"}}}, {"refreshToken", "r"}}}}, 2},
        {"HTML", {{"body", "<html></html>"}}, 2},
        {"403", {{"status", 403}, {"json", good}}, 0},
        {"502", {{"status", 502}}, 1},
    };
    for (const auto& c : cases) {
        mock_reset();
        answer("/api/sso/client-session", c.reply);
        auto session = sso_client_session(client_, k16);
        EXPECT_EQ(code_of(session), c.code) << c.name;
        // The "empty tokens" case succeeds as well but with other values, so the members are
        // compared for the full reply only.
        if (session && std::string(c.name) == "full") {
            EXPECT_EQ(session->user_id, "u-1");
            EXPECT_EQ(session->token, "acc");
            EXPECT_EQ(session->refresh_token, "ref");
        }
    }
    // Clears the requests of the loop, as only_request expects exactly one.
    mock_reset();
    answer("/api/sso/client-session", {{"json", good}});
    ASSERT_TRUE(sso_client_session(client_, k16).has_value());
    json request = only_request();
    // The pieces join to {"ticket":"T0123456789abcde"}. The ticket travels in the body alone, so
    // no authorization header may appear.
    EXPECT_EQ(request["body"], R"({"ticket":")" + k16 + R"("})");
    EXPECT_FALSE(request["headers"].contains("authorization"));
    EXPECT_EQ(request["headers"]["content-type"], "application/json");
    EXPECT_EQ(request["headers"]["user-agent"], "VemraDesktop-Signin/0.1.0");
}

TEST_F(WebCalls, RefreshReplies) {
    // As with the session reply, an empty token is accepted while a missing or numeric one is not.
    // The 500 reply holds a usable pair that must be ignored.
    const ReplyCase cases[] = {
        {"pair", {{"json", {{"token", "new-access"}, {"refreshToken", "new-refresh"}}}}, -1},
        {"empty access", {{"json", {{"token", ""}, {"refreshToken", "new-refresh"}}}}, -1},
        {"no refreshToken", {{"json", {{"token", "new-access"}}}}, 2},
        {"number token", {{"json", {{"token", 5}, {"refreshToken", "new-refresh"}}}}, 2},
        {"not an object", {{"json", "new-access"}}, 2},
        {"401", {{"status", 401}}, 0},
        {"403", {{"status", 403}}, 0},
        {"500", {{"status", 500}, {"json", {{"token", "a"}, {"refreshToken", "b"}}}}, 1},
    };
    for (const auto& c : cases) {
        mock_reset();
        answer("/api/auth/refresh", c.reply);
        auto reply = auth_refresh(client_, "old-refresh-token-0123");
        EXPECT_EQ(code_of(reply), c.code) << c.name;
        if (reply && std::string(c.name) == "pair") {
            EXPECT_EQ(reply->token, "new-access");
            EXPECT_EQ(reply->refresh_token, "new-refresh");
        }
    }
    mock_reset();
    answer("/api/auth/refresh", {{"json", {{"token", "a"}, {"refreshToken", "b"}}}});
    ASSERT_TRUE(auth_refresh(client_, "old/refresh+token=").has_value());
    json request = only_request();
    EXPECT_EQ(request["path"], "/api/auth/refresh");
    // The slash, plus and equals sign must arrive unchanged, neither JSON-escaped nor URL-encoded.
    EXPECT_EQ(request["body"], R"({"refreshToken":"old/refresh+token="})");
    EXPECT_FALSE(request["headers"].contains("authorization"));
    EXPECT_EQ(request["headers"]["content-type"], "application/json");
    EXPECT_EQ(request["headers"]["user-agent"], "VemraDesktop-Signin/0.1.0");
}

TEST_F(WebCalls, CallsWorkThroughAnHttpsProxy) {
    // The proxy's own CONNECT reply is not the platform's answer.
    ConnectProxy proxy;
    ASSERT_FALSE(proxy.url().empty());
    // The routes are set before the proxy variables, because the control calls use libcurl too and
    // would otherwise open tunnels of their own and spoil the count.
    answer("/api/sso/ticket", {{"json", {{"ticket", k16}}}});
    answer("/api/auth/refresh", {{"status", 401}});
    // Declared outside the block so that the old environment is back before anything is checked.
    std::expected<std::string, NetFail> ticket;
    std::expected<RefreshReply, NetFail> refresh;
    {
        ProxyEnvironment env(proxy.url());
        ticket = sso_ticket(client_, "access-token");
        refresh = auth_refresh(client_, "old-refresh-token-0123");
    }
    EXPECT_EQ(code_of(ticket), -1);
    // A tunnel opens with a success status from the proxy, and the platform's 401 follows inside
    // it. A result of 0 shows that the second one was used.
    EXPECT_EQ(code_of(refresh), 0);
    // Two calls make two tunnels: the second does not reuse the connection of the first.
    EXPECT_EQ(proxy.tunnels(), 2);
}

TEST_F(WebCalls, UnreachableServerIsATransportError) {
    auto start = steady_clock::now();
    auto response =
        client_.post(Request{"https://app.vemra.test:9/api/sso/ticket", "{}", std::nullopt, true});
    ASSERT_FALSE(response.has_value());
    EXPECT_FALSE(response.error().text.empty());
    EXPECT_LT(steady_clock::now() - start, seconds(5));
}

TEST_F(WebCalls, StalledServerIsBoundedByTheRequestTimeOut) {
    answer("/api/sso/ticket", {{"stall", true}});
    auto start = steady_clock::now();
    // No answer came at all, so this is 1, the same as for a failing server.
    EXPECT_EQ(code_of(sso_ticket(client_, "access")), 1);
    auto took = steady_clock::now() - start;
    // The lower bound shows that the call really waited for the time-out, the upper one that the
    // wait is limited.
    EXPECT_GE(took, seconds(7));
    EXPECT_LT(took, seconds(15));
}

TEST_F(WebCalls, BodyStalledMidwayIsABadReply) {
    answer("/api/auth/refresh",
           {{"json", {{"token", std::string(200, 'a')}, {"refreshToken", "b"}}},
            {"stall_body", true}});
    auto start = steady_clock::now();
    // Here the status arrived and only the body broke off, so the result is 2, where a reply that
    // never starts gives 1.
    EXPECT_EQ(code_of(auth_refresh(client_, "refresh")), 2);
    auto took = steady_clock::now() - start;
    EXPECT_GE(took, seconds(7));
    EXPECT_LT(took, seconds(15));
}
