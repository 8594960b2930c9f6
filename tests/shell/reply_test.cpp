// The reply answers a page call exactly once.

#include <gtest/gtest.h>

#include <vector>

#include "shell/invoke.hpp"

namespace {

struct Answer {
    bool ok;
    std::string body;
    bool operator==(const Answer&) const = default;
};

shell::Reply recording(std::vector<Answer>& log, std::string command = "tts_stop") {
    return shell::Reply(std::move(command), [&log](bool ok, std::string body) {
        log.push_back({ok, std::move(body)});
    });
}

TEST(Reply, AnswersOnlyOnce) {
    std::vector<Answer> log;
    {
        auto r = recording(log);
        EXPECT_FALSE(r.answered());
        r.resolve(shell::Json{{"a", 1}});
        EXPECT_TRUE(r.answered());
        r.resolve(nullptr);
        r.reject("late");
    }
    EXPECT_EQ(log, (std::vector<Answer>{{true, R"({"a":1})"}}));

    log.clear();
    {
        auto r = recording(log);
        r.reject("bad address");
        r.resolve(true);
    }
    EXPECT_EQ(log, (std::vector<Answer>{{false, "bad address"}}));
}

// A value that JSON cannot hold as it is (a text that is not UTF-8) still
// answers the call, with the bad bytes replaced.
TEST(Reply, ValueWithIllFormedTextStillAnswers) {
    std::vector<Answer> log;
    {
        auto r = recording(log);
        r.resolve(shell::Json{{"path", "/tmp/\xff.exe"}});
        EXPECT_TRUE(r.answered());
    }
    EXPECT_EQ(log, (std::vector<Answer>{{true, "{\"path\":\"/tmp/\xEF\xBF\xBD.exe\"}"}}));
}

// Object members reach the page in the order the program wrote them (and in
// the order a page's arguments had them), not sorted by key.
TEST(Reply, MembersKeepTheirOrder) {
    std::vector<Answer> log;
    {
        auto r = recording(log, "vemra_update_chunk");
        r.resolve(shell::Json{{"received", 524288}, {"total", 1048576}, {"percent", 50}});
    }
    {
        auto r = recording(log, "probe_echo");
        r.resolve(shell::Json::parse(R"({"z":1,"a":{"y":[{"q":1,"b":2}],"c":3}})"));
    }
    EXPECT_EQ(log,
              (std::vector<Answer>{{true, R"({"received":524288,"total":1048576,"percent":50})"},
                                   {true, R"({"z":1,"a":{"y":[{"q":1,"b":2}],"c":3}})"}}));
}

TEST(Reply, UnansweredReplyRejectsWhenDestroyed) {
    std::vector<Answer> log;
    { auto r = recording(log, "vemra_window_ctl"); }
    EXPECT_EQ(log,
              (std::vector<Answer>{{false, "command vemra_window_ctl ended without an answer"}}));
}

TEST(Reply, MovingCarriesTheDutyToAnswer) {
    std::vector<Answer> log;
    {
        auto a = recording(log);
        shell::Reply b(std::move(a));
        EXPECT_TRUE(a.answered());  // moved-from is inert
        a.resolve(1);
        a.reject("x");
        EXPECT_TRUE(log.empty());
        {
            shell::Reply c;
            c = std::move(b);
            EXPECT_TRUE(log.empty());
            c.resolve(2);
        }
    }
    EXPECT_EQ(log, (std::vector<Answer>{{true, "2"}}));
}

TEST(Reply, AssigningOverALiveReplyAnswersIt) {
    std::vector<Answer> first, second;
    {
        auto a = recording(first, "one");
        a = recording(second, "two");
        EXPECT_EQ(first, (std::vector<Answer>{{false, "command one ended without an answer"}}));
        a.resolve(nullptr);
    }
    EXPECT_EQ(second, (std::vector<Answer>{{true, "null"}}));
}

TEST(Reply, DefaultReplyIsInert) {
    shell::Reply r;
    EXPECT_TRUE(r.answered());
    r.resolve(1);
    r.reject("x");
}

}  // namespace
