// The sign-in jobs against the mock platform, an in-memory credential store
// and a Sign-in directory of their own.

#include <future>

#include "signin_fixture.hpp"
#include "vemra/app_signin/jobs.hpp"
#include "vemra/signin/marker.hpp"

namespace {

using namespace signin_app_test;
using signin_test::mock_requests_of;
using vemra::app_signin::adopt_shared_ticket;
using vemra::app_signin::forget_shared_record;
using vemra::app_signin::JobResult;
using vemra::app_signin::mint_shared_record;

class Jobs : public SigninTest {};

// Folds the outcomes of a job into one string: its flag as true or false, or its error word.
std::string word_of(const JobResult& r) {
    return r ? (*r ? "true" : "false") : r.error();
}

TEST_F(Jobs, MintStoresTheSessionAsANewRecord) {
    route_ticket();
    route_session();
    JobResult result = mint_shared_record(dir_, kAccess);
    EXPECT_EQ(word_of(result), "true");

    ASSERT_NE(stored(), nullptr);
    auto record = vemra::signin::parse_shared_record(*stored());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->user_id, kUser);
    EXPECT_EQ(record->refresh_token, kRefresh);
    // The record is there to renew the sign-in, so it holds the refresh token; the session's own
    // token must not reach the store.
    EXPECT_EQ(stored()->find(kSessionToken), std::string::npos);
    // The lock file goes away with the job; one left behind could make later jobs busy.
    EXPECT_FALSE(lock_file_exists());

    json tickets = mock_requests_of("/api/sso/ticket");
    ASSERT_EQ(tickets.size(), 1u);
    EXPECT_EQ(tickets[0]["headers"]["authorization"], "Bearer " + kAccess);
    EXPECT_EQ(tickets[0]["body"], R"({"panel":"yelk-desktop"})");
    json sessions = mock_requests_of("/api/sso/client-session");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]["body"], R"({"ticket":")" + kTicket + "\"}");
    // The ticket in the body is the only proof this call carries; the access token goes to the
    // ticket call alone.
    EXPECT_FALSE(sessions[0]["headers"].contains("authorization"));

    EXPECT_EQ(log_lines(), std::vector<std::string>{"[vemra-signin] mint: shared record written"});
}

TEST_F(Jobs, AdoptSendsTheTicketStraightToTheClientSession) {
    route_session();
    JobResult result = adopt_shared_ticket(dir_, kTicket);
    EXPECT_EQ(word_of(result), "true");
    ASSERT_NE(stored(), nullptr);
    EXPECT_EQ(vemra::signin::parse_shared_record(*stored())->user_id, kUser);
    // The page already brings a ticket, so adopt leaves out the first of mint's two calls.
    EXPECT_TRUE(mock_requests_of("/api/sso/ticket").empty());
    json sessions = mock_requests_of("/api/sso/client-session");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]["body"], R"({"ticket":")" + kTicket + "\"}");
    EXPECT_EQ(log_lines(), std::vector<std::string>{"[vemra-signin] adopt: shared record written"});
}

TEST_F(Jobs, BlankSecretsAreRefusedWithoutLockOrRequest) {
    // The last value is an ideographic space and a no-break space, which a test for ASCII white
    // space would let through.
    for (const std::string blank : {"", " ", "\t\r\n ", "\u3000\u00a0"}) {
        EXPECT_EQ(word_of(mint_shared_record(dir_, blank)), "bad-token");
        EXPECT_EQ(word_of(adopt_shared_ticket(dir_, blank)), "bad-ticket");
    }
    EXPECT_FALSE(fs::exists(dir_));  // the lock would have made it
    EXPECT_TRUE(signin_test::mock_requests().empty());
    std::vector<std::string> lines = log_lines();
    // Four blank values, each given to mint and then to adopt, make eight lines in alternating
    // order.
    ASSERT_EQ(lines.size(), 8u);
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        EXPECT_EQ(lines[i], "[vemra-signin] mint: bad-token");
        EXPECT_EQ(lines[i + 1], "[vemra-signin] adopt: bad-ticket");
    }
}

// White space matters only when a secret is judged blank; one with any other content goes out
// unchanged.
TEST_F(Jobs, PaddedSecretsAreSentAsThePageGaveThem) {
    route_ticket();
    route_session();
    route_session();
    EXPECT_EQ(word_of(mint_shared_record(dir_, " \t" + kAccess + "  ")), "true");
    EXPECT_EQ(word_of(adopt_shared_ticket(dir_, " " + kTicket + "\n")), "true");
    json tickets = mock_requests_of("/api/sso/ticket");
    ASSERT_EQ(tickets.size(), 1u);
    // The server trims the header value's ends; the inner padding shows the
    // token went out untrimmed.
    EXPECT_TRUE(tickets[0]["headers"]["authorization"].get<std::string>().starts_with("Bearer  \t" +
                                                                                      kAccess))
        << tickets[0];
    json sessions = mock_requests_of("/api/sso/client-session");
    ASSERT_EQ(sessions.size(), 2u);
    // The first session call belongs to mint, the second to adopt. In the raw string \n is a
    // backslash and an n, the JSON escape of the ticket's newline.
    EXPECT_EQ(sessions[1]["body"], R"({"ticket":" )" + kTicket + R"(\n"})");
}

struct NetCase {
    std::string name;
    json reply;  // the mock's answer; null: no route (404)
    std::string word;
    // GoogleTest finds this by argument lookup and prints the name where it would otherwise dump
    // the bytes of the struct.
    friend void PrintTo(const NetCase& c, std::ostream* os) { *os << c.name; }
};

// The 401 row carries a usable ticket in its body, so the status must win over the content. Only
// 401 and 403 mean refused; other error statuses give unavailable, and an answer whose body cannot
// be used gives bad-reply.
const NetCase kNetCases[] = {
    {"401", {{"status", 401}, {"json", {{"ticket", kTicket}}}}, "refused"},
    {"403", {{"status", 403}}, "refused"},
    {"500", {{"status", 500}}, "unavailable"},
    {"no route", nullptr, "unavailable"},
    {"html", {{"body", "<html>no</html>"}}, "bad-reply"},
    {"not an object", {{"json", json::array({kTicket})}}, "bad-reply"},
};

class JobsNetwork : public SigninTest, public testing::WithParamInterface<NetCase> {};

// Each of the three web calls: the word, the log line, the lock released and
// the stored record left as it was.
TEST_P(JobsNetwork, EveryFailedCallGivesItsWord) {
    const NetCase& c = GetParam();
    store_record();
    // This has to be a copy: stored() gives a pointer to what the store holds at that moment.
    const std::string before = *stored();
    // Each job with the web call that fails; the one before it is answered.
    struct Run {
        std::string job;
        std::string failing;  // the failing call's path
        std::function<JobResult()> call;
    };
    const Run runs[] = {
        {"mint", "/api/sso/ticket", [&] { return mint_shared_record(dir_, kAccess); }},
        {"mint", "/api/sso/client-session", [&] { return mint_shared_record(dir_, kAccess); }},
        {"adopt", "/api/sso/client-session", [&] { return adopt_shared_ticket(dir_, kTicket); }},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.job + " with " + run.failing + " failing");
        // Drops the routes and requests of the run before, so that no left-over route answers the
        // call that should fail.
        signin_test::mock_reset();
        const bool ticket_fails = run.failing == "/api/sso/ticket";
        // The call that is not under test gets a good answer. For the failing one a null reply
        // sets up no route at all, which the mock answers with 404.
        if (!ticket_fails)
            route_ticket();
        else if (!c.reply.is_null())
            route_ticket(c.reply);
        // The session route is good even when the ticket call fails, so a job that carried on
        // regardless would be recorded and caught below.
        if (ticket_fails)
            route_session();
        else if (!c.reply.is_null())
            route_session(c.reply);
        EXPECT_EQ(word_of(run.call()), c.word);
        EXPECT_EQ(*stored(), before);
        EXPECT_FALSE(lock_file_exists());
        if (ticket_fails) {
            EXPECT_TRUE(mock_requests_of("/api/sso/client-session").empty());
        }
    }
    std::vector<std::string> lines = log_lines();
    // One line for each run, in the order of the runs; a failed job logs its word once.
    EXPECT_EQ(lines, (std::vector<std::string>{"[vemra-signin] mint: " + c.word,
                                               "[vemra-signin] mint: " + c.word,
                                               "[vemra-signin] adopt: " + c.word}));
}

INSTANTIATE_TEST_SUITE_P(Replies, JobsNetwork, testing::ValuesIn(kNetCases), [](const auto& info) {
    // GoogleTest allows only letters, digits and underscores in these names, so "no route" becomes
    // "Rnoroute".
    std::string n = info.param.name;
    std::erase(n, ' ');
    return "R" + n;
});

// The replies are well-formed, but each breaks a rule of the record: a user id with an @, a
// refresh token that is too short, and one with a space in it. The job reports this as no-vault,
// not as bad-reply, and must not store part of a session.
TEST_F(Jobs, ASessionTheRecordRulesRejectStoresNothing) {
    const json sessions[] = {
        {{"user", {{"id", "bad@id"}}}, {"token", ""}, {"refreshToken", kRefresh}},
        {{"user", {{"id", kUser}}}, {"token", ""}, {"refreshToken", "short"}},
        {{"user", {{"id", kUser}}}, {"token", ""}, {"refreshToken", "has space 0123456789"}},
    };
    for (const json& session : sessions) {
        signin_test::mock_reset();
        route_session({{"json", session}});
        EXPECT_EQ(word_of(adopt_shared_ticket(dir_, kTicket)), "no-vault") << session;
        EXPECT_EQ(stored(), nullptr);
        EXPECT_FALSE(lock_file_exists());
    }
}

TEST_F(Jobs, AStoreThatRefusesTheRecordIsNoVault) {
    // Both web calls succeed here, so the job fails at its last step, the write to the store.
    store_->fail_set = true;
    route_ticket();
    route_session();
    EXPECT_EQ(word_of(mint_shared_record(dir_, kAccess)), "no-vault");
    EXPECT_FALSE(lock_file_exists());
    EXPECT_EQ(log_lines(), std::vector<std::string>{"[vemra-signin] mint: no-vault"});
}

TEST_F(Jobs, AHeldLockIsBusyAfterThreeSecondsAndNothingIsSent) {
    hold_lock();
    auto started = std::chrono::steady_clock::now();
    // The three jobs wait for the same lock at once.
    auto mint = std::async(std::launch::async, [&] { return mint_shared_record(dir_, kAccess); });
    auto adopt = std::async(std::launch::async, [&] { return adopt_shared_ticket(dir_, kTicket); });
    auto forget = std::async(std::launch::async, [&] { return forget_shared_record(dir_); });
    EXPECT_EQ(word_of(mint.get()), "busy");
    EXPECT_EQ(word_of(adopt.get()), "busy");
    EXPECT_EQ(word_of(forget.get()), "busy");
    // Only the lower bound is checked, as a loaded machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_TRUE(signin_test::mock_requests().empty());
    EXPECT_TRUE(lock_file_exists());  // the other holder's, left in place
    std::vector<std::string> lines = log_lines();
    // The threads finish in no fixed order, so the lines are sorted before they are compared.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines,
              (std::vector<std::string>{"[vemra-signin] adopt: busy", "[vemra-signin] forget: busy",
                                        "[vemra-signin] mint: busy"}));
}

TEST_F(Jobs, ADirectoryThatCannotHoldTheLockIsBusyAtOnce) {
    // A regular file stands where the directory should be, so no lock file can be made inside it
    // and waiting would not help.
    std::ofstream(dir_) << "a file, not a directory";
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(word_of(mint_shared_record(dir_, kAccess)), "busy");
    // Two seconds is below the three-second lock wait, so the test fails if the job waits the time
    // out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(log_lines(), std::vector<std::string>{"[vemra-signin] mint: busy"});
}

TEST_F(Jobs, ForgetGivesTheRemovedFlag) {
    signin_test::mock_route({{"path", "/api/auth/logout"}, {"method", "POST"}, {"json", {}}});
    // With no record the answer is false, yet the sign-out still writes its marker, as the next
    // lines show.
    EXPECT_EQ(word_of(forget_shared_record(dir_)), "false");
    const std::int64_t first = vemra::signin::read_signed_out_at(dir_);
    EXPECT_GT(first, 0);
    store_record();
    EXPECT_EQ(word_of(forget_shared_record(dir_)), "true");
    EXPECT_EQ(stored(), nullptr);
    // The marker has to grow with each sign-out, because other processes react only to one greater
    // than the last they saw.
    EXPECT_GT(vemra::signin::read_signed_out_at(dir_), first);
    store_->fail_get = true;
    EXPECT_EQ(word_of(forget_shared_record(dir_)), "no-vault");
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"[vemra-signin] forget: no record",
                                                     "[vemra-signin] forget: record removed",
                                                     "[vemra-signin] forget: no-vault"}));
}

// Whatever fails, no secret reaches a log line or a result.
TEST_F(Jobs, NoSecretInLogLinesOrWords) {
    std::vector<std::string> words;
    auto note = [&](const JobResult& r) { words.push_back(word_of(r)); };
    // The refusal echoes both secrets in its body, so a job that passed on any reply text would be
    // caught.
    route_ticket({{"status", 401}, {"body", kAccess + kTicket}});
    note(mint_shared_record(dir_, kAccess));
    signin_test::mock_reset();
    route_ticket({{"json", {{"ticket", kTicket}}}});
    // The @ makes the record rules reject this session after the job has received its tokens.
    route_session({{"json",
                    {{"user", {{"id", "@" + kUser}}},
                     {"token", kSessionToken},
                     {"refreshToken", kRefresh}}}});
    note(mint_shared_record(dir_, kAccess));
    note(mint_shared_record(dir_, kAccess + "\n"));  // cannot stand in a header
    note(adopt_shared_ticket(dir_, kTicket));
    // This record holds kRefresh, so forget runs with a secret in the store.
    store_text(R"({"v":1,"user_id":"u","refresh_token":")" + kRefresh + "\"}");
    note(forget_shared_record(dir_));
    std::string all;
    for (const auto& line : log_lines())
        all += line + "\n";
    for (const auto& w : words)
        all += w + "\n";
    // An empty text would pass the search for secrets without proving anything.
    EXPECT_FALSE(all.empty());
    expect_no_secret(all);
}

}  // namespace
