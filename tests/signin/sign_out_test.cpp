// The shared sign-out: every row of its failure table, with the mock platform
// checking the logout request.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <string>
#include <thread>

#include "child_process.hpp"
#include "fake_credential_store.hpp"
#include "mock_control.hpp"
#include "vemra/signin/clock.hpp"
#include "vemra/signin/dir.hpp"
#include "vemra/signin/lock.hpp"
#include "vemra/signin/marker.hpp"
#include "vemra/signin/signin.hpp"

namespace fs = std::filesystem;
using namespace std::chrono;
using namespace vemra::signin;
using namespace signin_test;
using nlohmann::json;

namespace {

// The slash, plus and equals signs are there for the comparison of the logout body: they must
// reach the platform as they stand, with no backslash before the slash and no percent encoding.
const std::string kToken = "refresh/token+0123456789=";
const SigninSettings kSettings{kMockOrigin, "io.vemra.test.sign-out"};

class SignOut : public ::testing::Test {
  protected:
    // The store is swapped before a test body runs, so the sign-outs of this fixture work on the
    // map in store_. The directory context_.dir is named here but not created: a test that writes
    // a marker ahead of the sign-out has to create it first, and the others show that the sign-out
    // makes it itself.
    void SetUp() override {
        mock_reset();
        mock_route({{"path", "/api/auth/logout"}, {"method", "POST"}, {"json", json::object()}});
        credential::set_default_store(store_);
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name and pid together keep two tests, or two runs at the same time, out of each
        // other's lock and marker files.
        root_ = fs::path(::testing::TempDir()) /
                ("sign-out-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        context_.dir = root_ / "signin";
    }
    // The default store outlives the fixture, so it has to be reset here. DeletesTheRealEntry
    // installs no store of its own and would otherwise find the fake one.
    void TearDown() override {
        credential::set_default_store(nullptr);
        fs::remove_all(root_);
    }

    // Null means that there is no entry, so a test has to check the pointer before it reads the
    // text behind it.
    const std::string* stored() const {
        return store_->secret(context_.credential.service, "shared");
    }
    // Writes straight into the map and not through the store's interface, so store_->calls stays
    // at 0 and a test can still show that the sign-out made no call. The text is not checked,
    // which lets a test plant a damaged record.
    void store_text(const std::string& text) {
        store_->secrets[{context_.credential.service, "shared"}] = text;
    }
    static json logout_requests() { return mock_requests_of("/api/auth/logout"); }
    bool lock_file_exists() const { return fs::exists(context_.dir / "device.lock"); }

    // Shared with the credential code through set_default_store; the fixture keeps its own pointer
    // to set the failure flags and to look at the entries.
    std::shared_ptr<FakeCredentialStore> store_ = std::make_shared<FakeCredentialStore>();
    fs::path root_;
    // The directory given here is a placeholder that SetUp replaces, because the real one depends
    // on the name of the running test.
    SigninContext context_ = make_signin_context(kSettings, "unused");
};

}  // namespace

TEST_F(SignOut, ValidRecordLogsOutEverywhereAndAdvancesTheMarker) {
    store_text(SharedRecord{1, "user-1", kToken, 1}.to_json());
    // Taken before the call, so a marker written by this sign-out cannot be smaller. A marker left
    // unwritten would read as 0 and fail the comparison.
    auto before = now_ms();
    auto result = sign_out_shared(context_);
    // The result has two layers: an error says that the sign-out failed, while the value says
    // whether a valid record was found and removed. False is therefore still a success, as the
    // next two tests show.
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    EXPECT_EQ(stored(), nullptr);
    EXPECT_GE(read_signed_out_at(context_.dir), before);
    EXPECT_FALSE(lock_file_exists());

    json logouts = logout_requests();
    ASSERT_EQ(logouts.size(), 1u);
    EXPECT_EQ(logouts[0]["method"], "POST");
    // Compared as raw text, so the order of the keys and the absence of spaces are fixed too. The
    // refresh token travels in the body alone; the last check makes sure that no authorization
    // header goes with it.
    EXPECT_EQ(logouts[0]["body"], R"({"everywhere":true,"refreshToken":")" + kToken + R"("})");
    EXPECT_EQ(logouts[0]["headers"]["content-type"], "application/json");
    EXPECT_EQ(logouts[0]["headers"]["user-agent"], "VemraDesktop-Signin/0.1.0");
    EXPECT_FALSE(logouts[0]["headers"].contains("authorization"));
}

// Having no record of its own does not excuse the sign-out from moving the marker: that is how
// start-up code that reads it learns of the sign-out.
TEST_F(SignOut, NoRecordSendsNothingAndStillAdvancesTheMarker) {
    auto result = sign_out_shared(context_);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
    EXPECT_TRUE(mock_requests().empty());
    EXPECT_GT(read_signed_out_at(context_.dir), 0);
    EXPECT_FALSE(lock_file_exists());
}

TEST_F(SignOut, InvalidRecordIsDeletedWithoutLogout) {
    // A version of 2, a token of five characters and text that is not JSON. The first one carries
    // a well-formed token, and even that must not be sent.
    const std::string invalid[] = {
        R"({"v":2,"user_id":"u1","refresh_token":")" + kToken + "\"}",
        R"({"v":1,"user_id":"u1","refresh_token":"short"})",
        "not json",
    };
    for (const auto& text : invalid) {
        store_text(text);
        auto result = sign_out_shared(context_);
        ASSERT_TRUE(result.has_value()) << text;
        // False although an entry was deleted: the value speaks of a valid record, not of whatever
        // text lay in the store.
        EXPECT_FALSE(*result);
        EXPECT_EQ(stored(), nullptr);
    }
    EXPECT_TRUE(mock_requests().empty());
}

TEST_F(SignOut, FailedLogoutIsIgnored) {
    const json replies[] = {
        {{"status", 500}},
        {{"status", 401}},
        // A reply whose body never ends is not read at all.
        {{"status", 200}, {"body", std::string(1000, 'x')}, {"stall_body", true}},
    };
    for (const auto& reply : replies) {
        // Clears the route and the recorded requests of the round before; without it the count of
        // one logout at the end would fail from the second round on.
        mock_reset();
        json route = reply;
        route["path"] = "/api/auth/logout";
        mock_route(route);
        store_text(SharedRecord{1, "user-1", kToken, 1}.to_json());
        auto start = steady_clock::now();
        auto result = sign_out_shared(context_);
        ASSERT_TRUE(result.has_value()) << reply.dump();
        EXPECT_TRUE(*result);
        EXPECT_EQ(stored(), nullptr);
        // The client's request time-out is 8 seconds, so a sign-out that waited for the stalled
        // body would run past 4. The limit shows that the status and headers are enough to go on.
        EXPECT_LT(steady_clock::now() - start, seconds(4));
        EXPECT_EQ(logout_requests().size(), 1u);
    }
}

// The platform out of reach, or a logout that never gets its headers: the
// sign-out still removes the record and advances the marker, bounded by the
// client's time-outs, and the lock is free for the next holder at once.
TEST_F(SignOut, PlatformFaultsDuringTheLogoutStillSignOut) {
    // The bounds follow from the client's time-outs, 4 seconds to connect and 8 for the request.
    // An unanswered connect must end before 6000 ms, and a stalled logout between 7500 and 10500
    // ms, which also proves that it did wait for the 8000. Whoever changes a time-out has to move
    // these bounds with it.
    struct Case {
        const char* what;
        std::string origin;
        bool stall;
        milliseconds at_least;
        milliseconds below;
    };
    const Case cases[] = {
        {"connection refused", "https://127.0.0.1:9", false, milliseconds(0), milliseconds(3000)},
        // The sandbox's dead-end link: nobody answers there.
        {"no answer to connect", "https://198.18.0.2", false, milliseconds(0), milliseconds(6000)},
        {"logout stalls before its headers", kMockOrigin, true, milliseconds(7500),
         milliseconds(10500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Also drops the route from SetUp, so only the stalling case has one.
        mock_reset();
        if (c.stall) {
            mock_route({{"path", "/api/auth/logout"}, {"method", "POST"}, {"stall", true}});
        }
        // Only the origin differs from context_. Service and directory are the same, so stored()
        // and lock_file_exists(), which look through context_, still see what this sign-out does.
        SigninContext context =
            make_signin_context({c.origin, kSettings.credential_service}, context_.dir);
        store_text(SharedRecord{1, "user-1", kToken, 1}.to_json());
        const auto before = now_ms();
        const auto start = steady_clock::now();
        auto result = sign_out_shared(context);
        const auto took = duration_cast<milliseconds>(steady_clock::now() - start);
        ASSERT_TRUE(result.has_value()) << result.error().word();
        EXPECT_TRUE(*result) << "record removed";
        EXPECT_EQ(stored(), nullptr);
        EXPECT_GE(read_signed_out_at(context_.dir), before);
        EXPECT_GE(took, c.at_least);
        EXPECT_LT(took, c.below);
        EXPECT_FALSE(lock_file_exists());
        // A wait of zero gets the lock only if it is free at this moment. The result is a
        // temporary that ends with the statement, so the lock is not kept into the next case.
        EXPECT_TRUE(acquire_lock(context_.dir, milliseconds(0)).has_value());
        // The first two origins are not the mock's, so no request can show up there; the stalled
        // one was received before it hung.
        EXPECT_EQ(logout_requests().size(), c.stall ? 1u : 0u);
    }
}

TEST_F(SignOut, StoreFailureOnReadChangesNothing) {
    std::string record = SharedRecord{1, "user-1", kToken, 1}.to_json();
    store_text(record);
    // The comma expression creates the directory first and then passes its path on, since the
    // marker needs a directory to be written into. The 77 is a value that no clock would give, so
    // a marker touched by the sign-out would show.
    ASSERT_TRUE(write_signed_out_at((fs::create_directories(context_.dir), context_.dir), 77));
    // Set only after the record is planted. The read is the first step under the lock, so its
    // failure must leave record, marker and platform alone.
    store_->fail_get = true;
    auto result = sign_out_shared(context_);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, SigninFail::Kind::NoVault);
    EXPECT_EQ(result.error().word(), "no-vault");
    ASSERT_NE(stored(), nullptr);
    EXPECT_EQ(*stored(), record);
    EXPECT_EQ(read_signed_out_at(context_.dir), 77);
    EXPECT_TRUE(mock_requests().empty());
    EXPECT_FALSE(lock_file_exists());
}

// Shows the order of the steps: logout, delete, marker. The delete fails after the request has
// gone out, and the marker, which would announce a finished sign-out, still reads 0 as a missing
// one does.
TEST_F(SignOut, FailedDeleteLeavesTheMarker) {
    store_text(SharedRecord{1, "user-1", kToken, 1}.to_json());
    store_->fail_delete = true;
    auto result = sign_out_shared(context_);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, SigninFail::Kind::NoVault);
    EXPECT_EQ(logout_requests().size(), 1u);  // already sent
    EXPECT_EQ(read_signed_out_at(context_.dir), 0);
    EXPECT_FALSE(lock_file_exists());
}

TEST_F(SignOut, UnwritableMarkerIsStillSuccess) {
    store_text(SharedRecord{1, "user-1", kToken, 1}.to_json());
    // Files of this process may not grow past 4 bytes: the marker's 14 cannot
    // be written.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // A write past the limit raises SIGXFSZ, which ends the process by default. Ignored, it turns
    // into an ordinary write error that the sign-out can handle.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit goes down. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Limit and signal handler are put back before the result is checked: a failing ASSERT returns
    // from the test at once, and the limit would then hold for the files of the tests after it.
    auto result = sign_out_shared(context_);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_TRUE(result.has_value()) << result.error().word();
    EXPECT_TRUE(*result);
    EXPECT_EQ(stored(), nullptr);
    EXPECT_FALSE(lock_file_exists());
}

// Something other than a regular file named "signed-out-at" is refused at
// once, with the lock held: the sign-out fails with "io" after the entry is
// deleted, and the thing is left as it was.
TEST_F(SignOut, MarkerThatIsNotARegularFileFailsAtOnce) {
    // `make` puts the thing at the marker's path, and `type` is what must still be there after the
    // sign-out.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        fs::file_type type;
    };
    // Filled by the second case through its capture by reference and closed at the end of that
    // round; -1 means that no reader is open.
    int reader = -1;
    const Case cases[] = {
        {"a FIFO nobody reads", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         fs::file_type::fifo},
        {"a FIFO with a reader",
         [&](const fs::path& p) {
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
             // With O_NONBLOCK the read end opens at once although there is no writer. From then
             // on a writer's open would succeed too, so here only a look at the file type can make
             // the sign-out refuse.
             reader = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             ASSERT_GE(reader, 0);
         },
         fs::file_type::fifo},
        {"a directory", [](const fs::path& p) { fs::create_directory(p); },
         fs::file_type::directory},
        {"a socket",
         [](const fs::path& p) {
             // Closing the descriptor does not remove the name, so the socket file stays in the
             // directory for the sign-out to find.
             int s = bound_unix_socket(p.string());
             ASSERT_GE(s, 0);
             ::close(s);
         },
         fs::file_type::socket},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(context_.dir);
        fs::create_directories(context_.dir);
        const fs::path marker = context_.dir / "signed-out-at";
        c.make(marker);
        store_text(SharedRecord{1, "user-1", kToken, 1}.to_json());

        // On a thread of its own, so that a sign-out that waits can be freed
        // (a reader lets a blocked opening of the FIFO go on).
        std::packaged_task<std::expected<bool, SigninFail>()> task(
            [this] { return sign_out_shared(context_); });
        auto outcome = task.get_future();
        // The thread is detached, yet it cannot outlive the fixture it uses: both ways below wait
        // for the outcome before the round goes on.
        std::thread(std::move(task)).detach();
        if (outcome.wait_for(seconds(3)) != std::future_status::ready) {
            ADD_FAILURE() << "the sign-out waits for the marker";
            // Held open until the outcome is there, so a writer that was blocked in its open finds
            // a reader and can finish. The test has failed by then, but it ends instead of
            // hanging.
            int freeing = ::open(marker.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            outcome.wait();
            ::close(freeing);
        }
        auto result = outcome.get();
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().word(), "io");
        EXPECT_EQ(stored(), nullptr);
        // The logout went out and the entry is gone before the marker is tried, so this failure
        // undoes neither.
        EXPECT_EQ(logout_requests().size(), 1u);
        EXPECT_FALSE(lock_file_exists());
        // symlink_status looks at the name itself without opening it, so the check cannot block on
        // a FIFO.
        EXPECT_EQ(fs::symlink_status(marker).type(), c.type);
        if (reader >= 0) {
            char byte;
            // A read of 0 is the end of the file: no writer has the FIFO open and no byte is left
            // in it. A marker written there would give 1.
            EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
            ::close(reader);
            reader = -1;
        }
        mock_reset();
        mock_route({{"path", "/api/auth/logout"}, {"method", "POST"}, {"json", json::object()}});
    }
}

TEST_F(SignOut, MarkerAlwaysGrows) {
    fs::create_directories(context_.dir);
    // A marker about eleven and a half days ahead, as after a clock set back. The current time
    // would be a step down, so the sign-out writes the old value plus one.
    const std::int64_t future = now_ms() + 1000000000;
    ASSERT_TRUE(write_signed_out_at(context_.dir, future));
    ASSERT_TRUE(sign_out_shared(context_).has_value());
    EXPECT_EQ(read_signed_out_at(context_.dir), future + 1);

    // At the largest value the marker cannot grow: the current time is written.
    ASSERT_TRUE(write_signed_out_at(context_.dir, std::numeric_limits<std::int64_t>::max()));
    // Adding one to the largest value would overflow, so the result has to lie between the two
    // clock readings around the call. This is the one case here where the marker goes down.
    auto before = now_ms();
    ASSERT_TRUE(sign_out_shared(context_).has_value());
    auto value = read_signed_out_at(context_.dir);
    EXPECT_GE(value, before);
    EXPECT_LE(value, now_ms());

    std::ifstream in(context_.dir / "signed-out-at");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file holds the decimal number and one newline: 13 digits for a present-day time make 14
    // bytes.
    EXPECT_EQ(content, std::to_string(value) + "\n");
}

TEST_F(SignOut, LockHeldElsewhereIsBusyAndTouchesNothing) {
    store_text(SharedRecord{1, "user-1", kToken, 1}.to_json());
    Child holder({"hold", context_.dir.string()});
    // The child prints "held" once it has the lock; without waiting for that line the sign-out
    // could get there first.
    ASSERT_EQ(holder.read_line(seconds(5)), "held");
    context_.lock_timeout = milliseconds(500);
    auto result = sign_out_shared(context_);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().word(), "busy");
    // No call at all shows that the lock is taken before the store is read.
    EXPECT_EQ(store_->calls, 0);
    EXPECT_NE(stored(), nullptr);
    EXPECT_EQ(read_signed_out_at(context_.dir), 0);
    EXPECT_TRUE(mock_requests().empty());
    EXPECT_TRUE(lock_file_exists());  // still the holder's
}

TEST_F(SignOut, UnusableDirectoryIsBusy) {
    fs::create_directories(root_);
    // A regular file stands where the directory belongs, so no lock file can be made in it. That
    // is reported as busy too, though nobody holds the lock.
    std::ofstream(context_.dir) << "a file";
    store_text(SharedRecord{1, "user-1", kToken, 1}.to_json());
    auto result = sign_out_shared(context_);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, SigninFail::Kind::Busy);
    EXPECT_EQ(store_->calls, 0);
}

// Runs without the fixture and so without the fake store: it needs a Secret Service on the session
// bus. The pid in the service name keeps runs apart in a keyring that they share.
TEST(SignOutWithSecretService, DeletesTheRealEntry) {
    mock_reset();
    mock_route({{"path", "/api/auth/logout"}, {"json", json::object()}});
    auto root = fs::path(::testing::TempDir()) / ("sign-out-real-" + std::to_string(::getpid()));
    auto context = make_signin_context(
        {kMockOrigin, "io.vemra.test.sign-out." + std::to_string(::getpid())}, root / "signin");
    ASSERT_TRUE(vault_put(context.credential, SharedRecord{1, "u1", kToken, 1}.to_json()));
    auto result = sign_out_shared(context);
    ASSERT_TRUE(result.has_value()) << result.error().word();
    EXPECT_TRUE(*result);
    auto read = read_shared_record(context.credential);
    ASSERT_TRUE(read.has_value());
    // The outer value says that the read worked, the inner one that it found no entry. A store
    // that failed would stop at the line before.
    EXPECT_FALSE(read->has_value());
    EXPECT_EQ(mock_requests().size(), 1u);
    fs::remove_all(root);
}

// These words end up in log lines such as "start: own sign-in (busy)". The first three are fixed,
// while other() hands its text through.
TEST(SigninFailWords, AreTheStatusWords) {
    EXPECT_EQ(SigninFail::busy().word(), "busy");
    EXPECT_EQ(SigninFail::refused().word(), "refused");
    EXPECT_EQ(SigninFail::no_vault().word(), "no-vault");
    EXPECT_EQ(SigninFail::other("bad-ticket").word(), "bad-ticket");
}

// The bounds in PlatformFaultsDuringTheLogoutStillSignOut rest on the two client time-outs checked
// here, and the fixtures look up their entries under the account "shared".
TEST(SigninContextDefaults, FromTheCallersSettings) {
    auto context = make_signin_context({"https://web.example", "com.example.signin"}, "/run/x");
    EXPECT_EQ(context.credential.service, "com.example.signin");
    EXPECT_EQ(context.credential.account, "shared");
    EXPECT_EQ(context.lock_timeout, seconds(3));
    EXPECT_EQ(context.dir, "/run/x");
    EXPECT_EQ(context.client.config().web_origin, "https://web.example");
    EXPECT_EQ(context.client.config().connect_timeout, seconds(4));
    EXPECT_EQ(context.client.config().request_timeout, seconds(8));
    EXPECT_EQ(context.client.config().user_agent, "VemraDesktop-Signin/0.1.0");
}

TEST(SigninLog, OneLineWithThePrefix) {
    const std::pair<const char*, const char*> cases[] = {
        {"mint: shared record written", "[vemra-signin] mint: shared record written\n"},
        {"start: own sign-in (busy)", "[vemra-signin] start: own sign-in (busy)\n"},
        {"start: off", "[vemra-signin] start: off\n"},
    };
    for (const auto& [message, line] : cases) {
        ::testing::internal::CaptureStderr();
        // log_line adds the prefix and the newline itself, so callers pass the bare message. The
        // capture sees stderr only.
        log_line(message);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), line);
    }
}
