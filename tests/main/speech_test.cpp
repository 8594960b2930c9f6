// The speech commands against a recording spd-say and which put first on
// PATH.

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "dispatch_answer.hpp"
#include "fakes.hpp"
#include "vemra/app/speech.hpp"

namespace {

namespace fs = std::filesystem;
using fakes::answer_of;
using shell::Json;
using Args = std::vector<std::string>;

// One record of the call log: where the program's two output streams went, then its arguments.
struct SpokenRun {
    std::string out;  // where its standard output went
    std::string err;
    Args args;
};

// Gives each test a folder of its own with copies of the fake programs, at the front of PATH, and
// a log file named `calls` in it. Tests remove or restore spd-say there without touching the
// shared originals.
class Speech : public testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "vemra-speech-XXXXXX").string();
        // mkdtemp fills in the name in place. If it fails, the test body is skipped but TearDown
        // still runs, and remove_all on the empty dir_ removes nothing.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        for (const char* name : {"which", "spd-say"})
            fs::copy_file(fs::path(VEMRA_FAKE_BIN_DIR) / name, dir_ / name);
        // The fakes hide real programs of the same name, while the old PATH behind them keeps
        // other tools within reach.
        path_.set(dir_.string() + ":" + (saved_path_ ? *saved_path_ : "/usr/bin:/bin"));
        log_.set((dir_ / "calls").string());
    }
    void TearDown() override { fs::remove_all(dir_); }

    void remove_speech_program() { fs::remove(dir_ / "spd-say"); }
    void restore_speech_program() {
        fs::copy_file(fs::path(VEMRA_FAKE_BIN_DIR) / "spd-say", dir_ / "spd-say");
    }

    // The recorded runs, once there are at least `count` (or after 5 s).
    std::vector<SpokenRun> runs(std::size_t count) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            // Reading comes before the clock is checked, so a run recorded during the last sleep
            // is still seen. After the deadline the list may be shorter than `count`, and callers
            // must check its size.
            std::vector<SpokenRun> got = read_runs();
            if (got.size() >= count || std::chrono::steady_clock::now() > deadline)
                return got;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // The spoken run's arguments after the silencing -C run.
    Args spoken(const Json& body) {
        auto [ok, answer] = answer_of("tts_speak", body);
        EXPECT_TRUE(ok) << answer;
        EXPECT_EQ(answer, "null");
        // Counts all records in the log, so a test that speaks more than once must delete `calls`
        // in between.
        std::vector<SpokenRun> got = runs(2);
        // A third run is as wrong as a missing one. ADD_FAILURE is used because the ASSERT macros
        // work only in functions that return void.
        if (got.size() != 2) {
            ADD_FAILURE() << "expected the -C run and the speaking run, got " << got.size();
            return {};
        }
        EXPECT_EQ(got[0].args, Args{"-C"});
        EXPECT_EQ(got[1].out, "/dev/null");
        EXPECT_EQ(got[1].err, "/dev/null");
        return got[1].args;
    }

    // Splits the log into records that end in \x1e and a newline, with each field ending in \x1f.
    // A missing file gives an empty list.
    std::vector<SpokenRun> read_runs() {
        std::ifstream in(dir_ / "calls", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string all = ss.str();
        std::vector<SpokenRun> out;
        std::size_t at = 0;
        while (true) {
            // A record without its end mark is still being written; it is left for the next read.
            std::size_t end = all.find("\x1e\n", at);
            if (end == std::string::npos)
                break;
            std::vector<std::string> fields;
            std::string record = all.substr(at, end - at);
            std::size_t f = 0;
            while (f < record.size()) {
                // The last field must end in \x1f too: next + 1 then equals record.size() and ends
                // the loop. Two marks in a row give an empty field, which is how an empty argument
                // after -l is kept.
                std::size_t next = record.find('\x1f', f);
                fields.push_back(record.substr(f, next - f));
                f = next + 1;
            }
            // The first two fields are the output targets; a shorter record has no arguments to
            // take and is dropped.
            if (fields.size() >= 2)
                out.push_back({fields[0], fields[1], Args(fields.begin() + 2, fields.end())});
            at = end + 2;
        }
        return out;
    }

    fs::path dir_;
    std::optional<std::string> saved_path_ =
        std::getenv("PATH") ? std::optional<std::string>(std::getenv("PATH")) : std::nullopt;
    // With a name alone, EnvVar only remembers the value; SetUp changes it, and the destructor
    // puts it back.
    fakes::EnvVar path_{"PATH"};
    fakes::EnvVar log_{"VEMRA_TEST_TTS_LOG"};
    fakes::EnvVar which_always_{"VEMRA_TEST_WHICH_ALWAYS", std::nullopt};
};

TEST_F(Speech, RateBecomesTheSpeedValue) {
    // The expected values follow (rate - 1) * 100, rounded and held between -90 and 100. So 0.25
    // gives -75, 5 would give 400 and becomes 100, -1 would give -200 and becomes -90, and 0.994
    // gives -0.6 and becomes -1. A null rate counts as 1.
    const std::pair<Json, std::string> cases[] = {
        {0.25, "-75"}, {5, "100"},   {-1, "-90"},   {nullptr, "0"}, {0.1, "-90"},
        {0.5, "-50"},  {1.5, "50"},  {2.0, "100"},  {1, "0"},       {1e300, "100"},
        {0.995, "0"},  {1.005, "0"}, {0.994, "-1"}, {1.006, "1"},   {-1e300, "-90"},
    };
    for (const auto& [rate, n] : cases) {
        fs::remove(dir_ / "calls");
        EXPECT_EQ(spoken(Json{{"text", "hello"}, {"rate", rate}}), (Args{"-r", n, "--", "hello"}))
            << "rate " << rate.dump();
    }
    fs::remove(dir_ / "calls");
    EXPECT_EQ(spoken(Json{{"text", "hello"}}), (Args{"-r", "0", "--", "hello"}));
}

TEST_F(Speech, LanguagePartOfTheTag) {
    // The part ends at the first "-" or "_". When nothing stands before it, as in "-x", -l is
    // still passed, with an empty argument.
    const std::pair<std::string, std::string> cases[] = {
        {"fa-IR", "fa"}, {"en_US", "en"}, {"de", "de"}, {"", ""}, {"-x", ""}, {"zh_Hant-TW", "zh"},
    };
    for (const auto& [lang, part] : cases) {
        fs::remove(dir_ / "calls");
        EXPECT_EQ(spoken(Json{{"text", "salam"}, {"lang", lang}, {"rate", 1}}),
                  (Args{"-r", "0", "-l", part, "--", "salam"}))
            << "lang " << lang;
    }
}

TEST_F(Speech, TextIsNeverAnOption) {
    // The "--" ends the options, so spd-say takes a text that looks like switches as words to
    // speak.
    EXPECT_EQ(spoken(Json{{"text", "-C --wait"}}), (Args{"-r", "0", "--", "-C --wait"}));
}

TEST_F(Speech, TextIsCutTo400ScalarValuesAndKeepsItsBlanks) {
    // This letter takes two bytes in UTF-8, so a cut at 400 bytes would leave only 200 letters.
    std::string long_text;
    for (int i = 0; i < 1000; ++i)
        long_text += "ب";
    std::string first_400;
    for (int i = 0; i < 400; ++i)
        first_400 += "ب";
    EXPECT_EQ(spoken(Json{{"text", long_text}}), (Args{"-r", "0", "--", first_400}));

    fs::remove(dir_ / "calls");
    // These blanks stand after the 400th character and fall to the cut, not to trimming; the next
    // case shows that blanks within the limit stay.
    EXPECT_EQ(spoken(Json{{"text", std::string(400, 'x') + "   \n"}}),
              (Args{"-r", "0", "--", std::string(400, 'x')}));

    fs::remove(dir_ / "calls");
    EXPECT_EQ(spoken(Json{{"text", "  hi\t"}}), (Args{"-r", "0", "--", "  hi\t"}));
}

TEST_F(Speech, BlankTextStartsNothing) {
    // The last text holds an ideographic space, a no-break space and a paragraph separator: blank
    // means Unicode white space, not just ASCII.
    for (const char* blank : {"", " ", " \t\n\r", "\u3000\u00a0\u2029"}) {
        auto [ok, answer] = answer_of("tts_speak", Json{{"text", blank}});
        EXPECT_TRUE(ok);
        EXPECT_EQ(answer, "null");
    }
    // Blanks after the first 400 characters do not count: 400 spaces and a word.
    auto [ok, answer] = answer_of("tts_speak", Json{{"text", std::string(400, ' ') + "word"}});
    EXPECT_TRUE(ok);
    EXPECT_EQ(answer, "null");
    // There is no run to wait for, so a fixed pause gives a program started by mistake time to
    // leave its record.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(read_runs().empty());
}

TEST_F(Speech, StopSilencesAndWaits) {
    auto [ok, answer] = answer_of("tts_stop", Json::object());
    EXPECT_TRUE(ok);
    EXPECT_EQ(answer, "null");
    std::vector<SpokenRun> got = read_runs();  // waited for: already recorded
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].args, Args{"-C"});
}

TEST_F(Speech, NoSpeechProgram) {
    remove_speech_program();
    auto [speak_ok, speak] = answer_of("tts_speak", Json{{"text", "hello"}});
    EXPECT_FALSE(speak_ok);
    EXPECT_EQ(speak, "no tts backend");
    // Stopping with no program to silence is a success, unlike speaking.
    auto [stop_ok, stop] = answer_of("tts_stop", Json::object());
    EXPECT_TRUE(stop_ok);
    EXPECT_EQ(stop, "null");
    vemra::app::speech::AvailabilityCache cache;
    EXPECT_EQ(vemra::app::speech::tts_available(cache), Json(false));
    EXPECT_TRUE(read_runs().empty());
}

TEST_F(Speech, AvailabilityIsProbedOnce) {
    vemra::app::speech::AvailabilityCache cache;
    remove_speech_program();
    EXPECT_EQ(vemra::app::speech::tts_available(cache), Json(false));
    restore_speech_program();
    // The cache keeps either answer: false outlives the program's return here, and true outlives
    // its removal below.
    EXPECT_EQ(vemra::app::speech::tts_available(cache), Json(false));
    // Speaking probes afresh.
    EXPECT_EQ(spoken(Json{{"text", "hello"}}), (Args{"-r", "0", "--", "hello"}));

    vemra::app::speech::AvailabilityCache fresh;
    EXPECT_EQ(vemra::app::speech::tts_available(fresh), Json(true));
    remove_speech_program();
    EXPECT_EQ(vemra::app::speech::tts_available(fresh), Json(true));
}

TEST_F(Speech, AvailableCommandAnswersWhetherTheProgramIsOnPath) {
    // The command keeps its first answer for the life of the process, so each
    // case asks in a process of its own (a fresh run of this test).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::pair<bool, const char*> cases[] = {{true, "true"}, {false, "false"}};
    // The removal is not undone, so the case with the program present has to come first.
    for (const auto& [present, expected] : cases) {
        if (!present)
            remove_speech_program();
        // In the threadsafe style the child runs the test from its start, with its own SetUp and
        // folder. std::_Exit skips TearDown, so the block removes that folder itself. The answer
        // goes to standard error because that is the text EXPECT_EXIT matches.
        EXPECT_EXIT(
            {
                auto answered = answer_of("tts_available", Json::object());
                std::fprintf(stderr, "answered ok=%d %s\n", answered.first,
                             answered.second.c_str());
                fs::remove_all(dir_);
                std::_Exit(0);
            },
            testing::ExitedWithCode(0), std::string("answered ok=1 ") + expected)
            << (present ? "with" : "without") << " spd-say on PATH";
    }
}

TEST_F(Speech, StartFailureAnswersTheSystemText) {
    remove_speech_program();
    // Makes the lookup succeed although spd-say is gone, so the start itself fails. Without it the
    // answer would be "no tts backend", as in NoSpeechProgram.
    which_always_.set("1");
    auto [ok, answer] = answer_of("tts_speak", Json{{"text", "hello"}});
    EXPECT_FALSE(ok);
    EXPECT_EQ(answer, "No such file or directory");
}

// Children of this process that have ended but were not reaped.
int zombie_children() {
    int zombies = 0;
    std::string me = std::to_string(getpid());
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // Skips entries with no readable stat file, such as /proc/meminfo or a process that ended
        // after it was listed.
        if (!std::getline(stat, line))
            continue;
        // The program name stands in parentheses and may itself hold spaces or ")", so only the
        // last ")" ends it. In "42 (a) b) Z 7" the state is Z and the parent is 7.
        auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == me && state == "Z")
            ++zombies;
    }
    return zombies;
}

TEST_F(Speech, SpeakingRunIsReaped) {
    EXPECT_EQ(spoken(Json{{"text", "hello"}}), (Args{"-r", "0", "--", "hello"}));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The record is written while the program still runs, so its end and its reaping may come a
    // little after spoken returns.
    while (zombie_children() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(zombie_children(), 0);
}

}  // namespace
