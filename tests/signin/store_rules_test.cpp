// Pure rules of the store: directory names, the marker text, the clock, the
// record's validation, its JSON text and the strict reader.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "vemra/signin/clock.hpp"
#include "vemra/signin/dir.hpp"
#include "vemra/signin/lock.hpp"
#include "vemra/signin/marker.hpp"
#include "vemra/signin/record.hpp"

namespace fs = std::filesystem;
using namespace vemra::signin;

namespace {

const std::string kToken16 = "abcdefghij012345";

// Sets or unsets environment variables for one test and restores them.
class EnvScope {
  public:
    void set(const char* name, const char* value) {
        remember(name);
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvScope() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

  private:
    void remember(const char* name) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST(SigninDir, NameIsFnv1aOfHome) {
    EXPECT_EQ(signin_dir_name(std::nullopt), "vemra-signin-84222325");
    EXPECT_EQ(signin_dir_name(""), "vemra-signin-84222325");
    EXPECT_EQ(signin_dir_name("/home/user"), "vemra-signin-09ba673d");
    // A HOME that is not valid UTF-8 hashes as no bytes.
    EXPECT_EQ(signin_dir_name("/home/\xff"), "vemra-signin-84222325");
}

TEST(SigninDir, EnvironmentChoosesTheBase) {
    EnvScope env;
    env.set("HOME", "/home/user");
    env.set("VEMRA_SIGNIN_DIR", "relative/dir");
    EXPECT_EQ(signin_dir(), fs::path("relative/dir"));

    env.set("VEMRA_SIGNIN_DIR", "");
    env.set("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(signin_dir(), fs::path("/run/user/1000/vemra-signin-09ba673d"));

    env.set("XDG_RUNTIME_DIR", "");
    env.set("TMPDIR", "/var/tmp");
    env.set("HOME", nullptr);
    EXPECT_EQ(signin_dir(), fs::path("/var/tmp/vemra-signin-84222325"));

    env.set("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(signin_dir(), fs::path("/var/tmp/vemra-signin-84222325"));
}

TEST(SignOutMarker, ParsesStrictly) {
    struct Case {
        std::string text;
        std::int64_t value;
    } cases[] = {
        {"1700000000000\n", 1700000000000},
        {"  42  ", 42},
        {"+7", 7},
        {"-5", -5},
        {"\t9\r\n", 9},
        {"\xc2\xa0"
         "3\xe3\x80\x80",
         3},  // Unicode spaces
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"", 0},
        {"+", 0},
        {"-", 0},
        {"12a", 0},
        {"1.5", 0},
        {"1 2", 0},
        {"+-1", 0},
        {"9223372036854775808", 0},
        {"-9223372036854775809", 0},
        {"12\xff", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_signed_out_at(c.text), c.value) << "text: " << c.text;
    }
}

TEST(SignOutMarker, ReadsTheFileAndWritesOwnerOnly) {
    auto dir = fs::path(::testing::TempDir()) / ("marker-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    EXPECT_EQ(read_signed_out_at(dir), 0);  // no directory, no file
    ASSERT_FALSE(create_signin_dir(dir).has_value());
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(read_signed_out_at(dir), 0);

    ASSERT_TRUE(write_signed_out_at(dir, 1700000000000));
    std::ifstream in(dir / "signed-out-at");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "1700000000000\n");
    EXPECT_EQ(read_signed_out_at(dir), 1700000000000);
    EXPECT_EQ(fs::status(dir / "signed-out-at").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    std::ofstream(dir / "signed-out-at", std::ios::binary) << "\xfe\xff"
                                                              "12";
    EXPECT_EQ(read_signed_out_at(dir), 0);

    // A marker that cannot be read (here a directory) is no marker.
    fs::remove(dir / "signed-out-at");
    fs::create_directory(dir / "signed-out-at");
    EXPECT_EQ(read_signed_out_at(dir), 0);
    auto written = write_signed_out_at(dir, 5);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), MarkerWriteError::NotRegular);
    fs::remove_all(dir);
}

// Another user, or everyone, able to write the directory: it is not used, so
// nobody else can hold the lock or move the marker.
TEST(SigninDir, NotPrivateIsNotUsed) {
    auto dir = fs::path(::testing::TempDir()) / ("shared-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    ASSERT_FALSE(create_signin_dir(dir).has_value());
    ASSERT_TRUE(write_signed_out_at(dir, 42));
    EXPECT_EQ(read_signed_out_at(dir), 42);

    fs::permissions(dir, fs::perms::all);  // 0777
    EXPECT_FALSE(is_private_signin_dir(dir));
    EXPECT_TRUE(create_signin_dir(dir).has_value());
    EXPECT_EQ(read_signed_out_at(dir), 0);
    auto lock = acquire_lock(dir, std::chrono::seconds(0));
    ASSERT_FALSE(lock.has_value());
    EXPECT_EQ(lock.error().kind, LockError::Kind::Io);

    fs::permissions(dir, fs::perms::owner_all);
    if (::geteuid() == 0) {  // the test sandbox runs as root: hand it to another user
        ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(is_private_signin_dir(dir));
        EXPECT_TRUE(create_signin_dir(dir).has_value());
        EXPECT_EQ(read_signed_out_at(dir), 0);
        ASSERT_EQ(::chown(dir.c_str(), 0, 0), 0);
    }
    EXPECT_TRUE(is_private_signin_dir(dir));
    fs::remove_all(dir);
}

// A FIFO in place of the marker reads as no marker, at once.
TEST(SignOutMarker, FifoIsNoMarker) {
    auto dir = fs::path(::testing::TempDir()) / ("fifo-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    ASSERT_FALSE(create_signin_dir(dir).has_value());
    ASSERT_EQ(::mkfifo((dir / "signed-out-at").c_str(), 0600), 0);
    EXPECT_EQ(read_signed_out_at(dir), 0);
    fs::remove_all(dir);
}

TEST(Clock, UnixMillisecondsTruncate) {
    using namespace std::chrono;
    auto epoch = system_clock::time_point{};
    EXPECT_EQ(unix_ms(epoch + microseconds(900)), 0);
    EXPECT_EQ(unix_ms(epoch + microseconds(1234500)), 1234);
    EXPECT_EQ(unix_ms(epoch - seconds(1)), 0);
    auto before = unix_ms(system_clock::now());
    auto now = now_ms();
    EXPECT_GE(now, before);
    EXPECT_GT(now, 1700000000000);
}

TEST(SharedRecord, Validation) {
    struct Case {
        std::string user_id;
        std::string token;
        bool ok;
    } cases[] = {
        {"Ab9_-z", kToken16, true},
        {std::string(64, 'u'), kToken16, true},
        {std::string(65, 'u'), kToken16, false},
        {"", kToken16, false},
        {"user@example", kToken16, false},
        {"u1", "abcdefghij01234", false},  // 15 characters
        {"u1", "abcdefghij 12345", false},
        {"u1", "AZaz09+/=._~-xyz", true},
        {"u1", std::string(4096, 't'), true},
        {"u1", std::string(4097, 't'), false},
        {"u1", "abcdefghij01234\xc3\xa9", false},
    };
    for (const auto& c : cases) {
        auto record = SharedRecord::make(c.user_id, c.token);
        EXPECT_EQ(record.has_value(), c.ok) << c.user_id << " / " << c.token.size();
        if (record) {
            EXPECT_EQ(record->v, 1);
            EXPECT_EQ(record->user_id, c.user_id);
            EXPECT_EQ(record->refresh_token, c.token);
            EXPECT_GT(record->updated_at, 1700000000000);
        }
    }
    EXPECT_TRUE(is_token_text(""));
    EXPECT_FALSE(is_token_text("a,b"));
}

TEST(SharedRecord, JsonText) {
    SharedRecord record{1, "u1", kToken16, 5};
    std::string text = record.to_json();
    EXPECT_EQ(text, R"({"v":1,"user_id":"u1","refresh_token":"abcdefghij012345","updated_at":5})");
    EXPECT_EQ(text.size(), 72u);
    EXPECT_EQ(parse_shared_record(text), record);

    SharedRecord negative{1, "u1", kToken16, -1700000000000};
    EXPECT_EQ(parse_shared_record(negative.to_json()), negative);
}

TEST(SharedRecord, ReaderAcceptsTheTwoForms) {
    const std::string t = kToken16;
    struct Case {
        std::string text;
        std::int64_t updated_at;
    } cases[] = {
        {R"({"updated_at":7,"refresh_token":")" + t + R"(","user_id":"u1","v":1})", 7},
        {R"({"v":1,"x":{"v":2,"user_id":[1,2]},"user_id":"u1","y":null,"refresh_token":")" + t +
             R"(","z":1.5,"updated_at":9})",
         9},
        {" \t\r\n"
         R"({"v":1,"user_id":"u1","refresh_token":")" +
             t + "\"}\n ",
         0},
        {R"({"v":1,"user_id":"u\u0031","refresh_token":")" + t + R"("})", 0},
        {R"([1,"u1",")" + t + R"("])", 0},
        {R"([1,"u1",")" + t + R"(",-3])", -3},
        {R"({"v":1,"user_id":"u1","refresh_token":")" + t +
             R"(","updated_at":9223372036854775807})",
         INT64_MAX},
    };
    for (const auto& c : cases) {
        auto record = parse_shared_record(c.text);
        ASSERT_TRUE(record.has_value()) << c.text;
        EXPECT_EQ(record->user_id, "u1");
        EXPECT_EQ(record->refresh_token, t);
        EXPECT_EQ(record->updated_at, c.updated_at);
    }
}

TEST(SharedRecord, ReaderRejects) {
    const std::string t = kToken16;
    const std::string rest = R"(,"user_id":"u1","refresh_token":")" + t + "\"";
    const std::string cases[] = {
        "",
        " ",
        "null",
        "1",
        "\"text\"",
        R"({"v":2)" + rest + "}",
        R"({"v":"1")" + rest + "}",
        R"({"v":1.0)" + rest + "}",
        R"({"v":1e0)" + rest + "}",
        R"({"v":256)" + rest + "}",
        R"({"v":-1)" + rest + "}",
        R"({"v":true)" + rest + "}",
        R"({"v":1)" + rest + R"(,"user_id":"u2"})",
        R"({"v":1)" + rest + R"(,"v":1})",
        R"({"v":1)" + rest + "}x",
        R"({"v":1)" + rest + "}{}",
        R"({"v":1)" + rest + "",
        R"({"user_id":"u1","refresh_token":")" + t + "\"}",
        R"({"v":1,"refresh_token":")" + t + "\"}",
        R"({"v":1,"user_id":"u1"})",
        R"({"v":1)" + rest + R"(,"updated_at":1.5})",
        R"({"v":1)" + rest + R"(,"updated_at":9223372036854775808})",
        R"({"v":1)" + rest + R"(,"updated_at":"5"})",
        R"({"v":1)" + rest + R"(,"updated_at":null})",
        R"({"v":1,"user_id":1,"refresh_token":")" + t + "\"}",
        R"({"v":1,"user_id":["u1"],"refresh_token":")" + t + "\"}",
        R"({"v":1,"user_id":"u@1","refresh_token":")" + t + "\"}",
        R"({"v":1,"user_id":"u1","refresh_token":"short"})",
        R"([1,"u1"])",
        R"([1,"u1",")" + t + R"(",0,0])",
        R"([1,"u1",")" + t + R"(",0.0])",
        R"([[1],"u1",")" + t + R"("])",
        "\xEF\xBB\xBF"
        R"({"v":1)" +
            rest + "}",
        R"({"v":1)" + rest + ",}",
        "{'v':1}",
    };
    for (const auto& text : cases) {
        EXPECT_FALSE(parse_shared_record(text).has_value()) << text;
    }
}
