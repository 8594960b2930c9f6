// The start-up sign-in: every row of its failure table against the mock
// platform and a fake credential store, the marker taken over first, and the
// lock gone before the line is written.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../main/scoped.hpp"
#include "child_process.hpp"
#include "fake_credential_store.hpp"
#include "mock_control.hpp"
#include "vemra/app_signin/sign_out_state.hpp"
#include "vemra/app_signin/start_signin.hpp"
#include "vemra/signin/lock.hpp"
#include "vemra/signin/marker.hpp"

namespace fs = std::filesystem;
using namespace std::chrono;
using namespace vemra::signin;
using namespace vemra::app_signin;
using namespace signin_test;
using nlohmann::json;

namespace {

const std::string kService = "io.vemra.test.start-signin";
// The old and the new token differ, so a row can tell a renewed entry from one left alone. Their
// punctuation has to survive JSON in both directions.
const std::string kOldToken = "old-refresh/token+0123456789=";
const std::string kNewToken = "new-refresh.token_0123456789~";
const std::string kAccess = "access.token-0123456789";
const std::string kTicket = "Ticket-0123456789";
// Has a path, a query and a fragment, all three of which must come back percent-encoded in the
// `next` parameter of the hand-off.
const std::string kStart = "https://app.vemra.test/app/inbox/t/42?x=1#y";
// Nothing listens there.
const std::string kDeadOrigin = "https://app.vemra.test:9";

// What the log callback saw, and whether the lock file existed at that moment.
struct LogSeen {
    // The two vectors run in step: lock_held[i] belongs to lines[i].
    std::vector<std::string> lines;
    std::vector<bool> lock_held;
    fs::path dir;
};
// Global because the log callback is a plain function without a context argument. SetUp replaces
// it, so lines of one test do not reach the next.
LogSeen g_log;

void record_log(std::string_view message) {
    g_log.lines.emplace_back(message);
    // Looked up while the callback runs, since a check after the sign-in has returned could not
    // tell whether the lock was let go before or after the line.
    g_log.lock_held.push_back(fs::exists(g_log.dir / kLockFileName));
}

// With `body` the reply is JSON; without it `raw` is sent as it stands, which is how RefreshHtml
// answers 200 with something that does not parse.
json route(const std::string& path, int status, std::optional<json> body,
           const std::string& raw = "") {
    json r = {{"path", path}, {"method", "POST"}, {"status", status}, {"times", 1}};
    if (body) {
        r["json"] = *body;
    } else {
        r["body"] = raw;
    }
    return r;
}

// The reply names no user, so the user id in a renewed record can only come from the old one.
// NewRefreshToken15 passes its own token to be turned down.
json refresh_ok(const std::string& token = kNewToken) {
    return route("/api/auth/refresh", 200, json{{"token", kAccess}, {"refreshToken", token}});
}
json ticket_ok() {
    return route("/api/sso/ticket", 200, json{{"ticket", kTicket}});
}

// The state of the store afterwards, compared with before. Unchanged for a row that stored nothing
// means that there is still no entry.
enum class Entry { Absent, Unchanged, Renewed };

// The defaults describe a start with a good old record, a working store, a reachable platform and
// an entry left alone, so a row names only what differs. An empty `word` expects success; a row
// without `paths` expects that no request is made.
struct Row {
    std::string name{};
    bool stored = true;         // the old record is in the store
    std::string stored_text{};  // replaces the old record's text when not empty
    bool fail_get = false;
    bool fail_set = false;
    bool unreachable = false;  // the web origin has no server
    std::vector<json> routes{};
    std::string word{};  // empty: the hand-off is made
    Entry entry = Entry::Unchanged;
    std::vector<std::string> paths{};  // the platform calls, in order
    // GoogleTest finds this by its argument type and prints the row's name in failures instead of
    // its raw bytes.
    friend void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }
};

class StartSignin : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root_.path().empty());
        mock_reset();
        credential::set_default_store(store_);
        // Carries the directory too, because record_log looks for the lock file there.
        g_log = LogSeen{{}, {}, dir_};
    }
    void TearDown() override { credential::set_default_store(nullptr); }

    // Builds a new context for each call, so a test can change the time-out of one sign-in without
    // touching the next.
    SigninContext context(const std::string& origin = kMockOrigin) {
        return make_signin_context({origin, kService}, dir_);
    }
    const std::string* stored() const { return store_->secret(kService, "shared"); }
    // Keeps the order in which the mock received the requests, so comparing the whole list also
    // catches a call too many or a swapped pair.
    std::vector<std::string> request_paths() {
        std::vector<std::string> paths;
        for (const auto& r : mock_requests()) {
            paths.push_back(r["path"]);
        }
        return paths;
    }

    std::shared_ptr<FakeCredentialStore> store_ = std::make_shared<FakeCredentialStore>();
    // Must stay above dir_: members are initialised in the order of declaration, and dir_ is built
    // from this path. The "signin" directory below it is not created here.
    fakes::TempDir root_{"start-signin"};
    fs::path dir_ = root_.path() / "signin";
};

class StartSigninRows : public StartSignin, public ::testing::WithParamInterface<Row> {};

}  // namespace

TEST_P(StartSigninRows, EndsInItsWordWithItsEffectOnTheEntry) {
    const Row& row = GetParam();
    // The update time of 5 is tiny on purpose of the later comparison: whatever the clock says at
    // renewal is larger.
    const std::string old_text = row.stored_text.empty()
                                     ? SharedRecord{1, "user-7", kOldToken, 5}.to_json()
                                     : row.stored_text;
    if (row.stored) {
        store_->secrets[{kService, "shared"}] = old_text;
    }
    // The flags are set after the entry is planted, so they meet only the calls of the sign-in.
    store_->fail_get = row.fail_get;
    store_->fail_set = row.fail_set;
    for (const auto& r : row.routes) {
        mock_route(r);
    }

    auto url = start_signin_with(context(row.unreachable ? kDeadOrigin : kMockOrigin), kStart,
                                 &record_log);

    // The successful line names no word; in the others the word stands in brackets. It must match
    // the logged text byte for byte, the arrow included.
    const std::string line = row.word.empty() ? "start: shared session \u2192 ticket hand-off"
                                              : "start: own sign-in (" + row.word + ")";
    // Comparing whole vectors proves that exactly one line was logged, and the next check that the
    // lock file was gone at that moment.
    EXPECT_EQ(g_log.lines, std::vector<std::string>{line});
    EXPECT_EQ(g_log.lock_held, std::vector<bool>{false});
    EXPECT_FALSE(fs::exists(dir_ / kLockFileName));
    if (row.word.empty()) {
        // `next` is the start address without its origin, "/app/inbox/t/42?x=1#y", with slashes,
        // question mark, equals sign and hash encoded. Left bare, the hash would cut the query
        // short.
        EXPECT_EQ(url, "https://app.vemra.test/api/sso/session?ticket=" + kTicket +
                           "&next=%2Fapp%2Finbox%2Ft%2F42%3Fx%3D1%23y");
    } else {
        EXPECT_EQ(url, std::nullopt);
    }
    EXPECT_EQ(request_paths(), row.paths);

    switch (row.entry) {
        // The end of the refused rows: a 401 or 403 from either call means that the shared session
        // is no longer good, so the entry goes.
        case Entry::Absent:
            EXPECT_EQ(stored(), nullptr);
            break;
        case Entry::Unchanged:
            if (row.stored) {
                ASSERT_NE(stored(), nullptr);
                EXPECT_EQ(*stored(), old_text);
            } else {
                EXPECT_EQ(stored(), nullptr);
            }
            break;
        // Also expected when the ticket fails after a good refresh: the new token is stored before
        // the ticket is asked for, so it is not lost with the hand-off.
        case Entry::Renewed: {
            ASSERT_NE(stored(), nullptr);
            auto renewed = parse_shared_record(*stored());
            ASSERT_TRUE(renewed.has_value()) << *stored();
            EXPECT_EQ(renewed->user_id, "user-7");
            EXPECT_EQ(renewed->refresh_token, kNewToken);
            // The old record had 5, so a record rewritten with its old time would fail here.
            EXPECT_GT(renewed->updated_at, 5);
            break;
        }
    }
}

// The rows use these both for the routes and for the expected calls. refresh_ok and ticket_ok
// spell the same paths out, so a changed path has to be changed there as well.
const std::string kRefresh = "/api/auth/refresh";
const std::string kTicketPath = "/api/sso/ticket";

// The rows follow the sign-in's order: read the entry, refresh, store the new token, fetch the
// ticket. A 401 or 403 gives "refused" and removes the entry; other bad replies give "offline" and
// keep it, Unchanged before the new token is stored and Renewed after. A store that fails gives
// "no-vault", and so does a new refresh token of 15 characters, in both cases with no ticket call.
// The short ticket has 15 characters too, against 17 in kTicket. The lambda makes the name of the
// row the name of its test.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, StartSigninRows,
    ::testing::Values(
        Row{.name = "HandOff",
            .routes = {refresh_ok(), ticket_ok()},
            .entry = Entry::Renewed,
            .paths = {kRefresh, kTicketPath}},
        Row{.name = "NoEntry", .stored = false, .word = "no-record"},
        Row{.name = "DamagedEntry", .stored_text = "not json", .word = "no-record"},
        Row{.name = "InvalidStoredUserId",
            .stored_text = SharedRecord{1, "user@7", kOldToken, 5}.to_json(),
            .word = "no-record"},
        Row{.name = "StoreFailsOnRead", .fail_get = true, .word = "no-vault"},
        Row{.name = "Refresh401",
            .routes = {route(kRefresh, 401, json::object())},
            .word = "refused",
            .entry = Entry::Absent,
            .paths = {kRefresh}},
        Row{.name = "Refresh403",
            .routes = {route(kRefresh, 403, json::object())},
            .word = "refused",
            .entry = Entry::Absent,
            .paths = {kRefresh}},
        Row{.name = "Refresh500",
            .routes = {route(kRefresh, 500, json::object())},
            .word = "offline",
            .paths = {kRefresh}},
        Row{.name = "Unreachable", .unreachable = true, .word = "offline"},
        Row{.name = "RefreshHtml",
            .routes = {route(kRefresh, 200, std::nullopt, "<html></html>")},
            .word = "offline",
            .paths = {kRefresh}},
        Row{.name = "RefreshLacksRefreshToken",
            .routes = {route(kRefresh, 200, json{{"token", kAccess}})},
            .word = "offline",
            .paths = {kRefresh}},
        Row{.name = "RefreshTokenNumber",
            .routes = {route(kRefresh, 200, json{{"token", 5}, {"refreshToken", kNewToken}})},
            .word = "offline",
            .paths = {kRefresh}},
        Row{.name = "NewRefreshToken15",
            .routes = {refresh_ok("abcdefghij01234")},
            .word = "no-vault",
            .paths = {kRefresh}},
        Row{.name = "StoringFails",
            .fail_set = true,
            .routes = {refresh_ok()},
            .word = "no-vault",
            .paths = {kRefresh}},
        Row{.name = "Ticket401",
            .routes = {refresh_ok(), route(kTicketPath, 401, json::object())},
            .word = "refused",
            .entry = Entry::Absent,
            .paths = {kRefresh, kTicketPath}},
        Row{.name = "Ticket403",
            .routes = {refresh_ok(), route(kTicketPath, 403, json::object())},
            .word = "refused",
            .entry = Entry::Absent,
            .paths = {kRefresh, kTicketPath}},
        Row{.name = "Ticket503",
            .routes = {refresh_ok(), route(kTicketPath, 503, json::object())},
            .word = "offline",
            .entry = Entry::Renewed,
            .paths = {kRefresh, kTicketPath}},
        Row{.name = "TicketTooShort",
            .routes = {refresh_ok(), route(kTicketPath, 200, json{{"ticket", "T0123456789abcd"}})},
            .word = "offline",
            .entry = Entry::Renewed,
            .paths = {kRefresh, kTicketPath}}),
    [](const auto& info) { return info.param.name; });

TEST_F(StartSignin, SendsTheStoredRefreshTokenAndTheNewAccessToken) {
    store_->secrets[{kService, "shared"}] = SharedRecord{1, "user-7", kOldToken, 5}.to_json();
    mock_route(refresh_ok());
    mock_route(ticket_ok());
    ASSERT_TRUE(sign_in_at_start(context(), kStart).has_value());
    json requests = mock_requests();
    ASSERT_EQ(requests.size(), 2u);
    // The refresh is proved by the old token in its body alone, without an authorization header;
    // the ticket call then carries the access token that the refresh returned.
    EXPECT_EQ(requests[0]["body"], R"({"refreshToken":")" + kOldToken + R"("})");
    EXPECT_FALSE(requests[0]["headers"].contains("authorization"));
    EXPECT_EQ(requests[1]["headers"]["authorization"], "Bearer " + kAccess);
}

TEST_F(StartSignin, TakesOverTheMarkerFirstOnEveryPath) {
    fs::create_directories(dir_);
    ASSERT_TRUE(write_signed_out_at(dir_, 1234));
    EXPECT_EQ(sign_in_at_start(context(), kStart), std::unexpected(StartSigninStatus::NoRecord));
    // last_seen_sign_out lives on between calls, so the steps use different values, 1234, 99 and
    // 0: a call that did not take the marker over would leave the number of the step before.
    EXPECT_EQ(last_seen_sign_out.load(), 1234);

    // Also when the lock cannot be had; and a marker gone reads as 0.
    store_->secrets[{kService, "shared"}] = SharedRecord{1, "user-7", kOldToken, 5}.to_json();
    // Smaller than 1234, so this also shows that the marker is taken as it is and not only when it
    // has grown.
    ASSERT_TRUE(write_signed_out_at(dir_, 99));
    // The sign-in above has already read the store, so the count starts again for the check that a
    // busy one does not touch it.
    store_->calls = 0;
    Child holder({"hold", dir_.string()});
    ASSERT_EQ(holder.read_line(seconds(5)), "held");
    auto ctx = context();
    // Shorter than the default of 3 seconds, since the holder keeps the lock and the whole time is
    // waited out.
    ctx.lock_timeout = milliseconds(300);
    EXPECT_EQ(sign_in_at_start(ctx, kStart), std::unexpected(StartSigninStatus::Busy));
    EXPECT_EQ(last_seen_sign_out.load(), 99);
    EXPECT_EQ(store_->calls, 0);
    EXPECT_TRUE(mock_requests().empty());
    EXPECT_TRUE(fs::exists(dir_ / kLockFileName));  // still the holder's
    // The killed holder leaves its lock file behind, so the test removes it, and the marker with
    // it, before the last sign-in.
    holder.kill_now();
    fs::remove(dir_ / kLockFileName);
    fs::remove(dir_ / kMarkerFileName);
    (void)sign_in_at_start(context(), kStart);
    // The missing marker replaces the 99 with 0. How that sign-in ends does not matter, so its
    // result is dropped.
    EXPECT_EQ(last_seen_sign_out.load(), 0);
}
