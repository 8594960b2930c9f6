// The shared record in a real gnome-keyring that is locked, or that stops
// answering: every read (and, locked, every store and delete) is a store
// failure, never "no entry", and ends within the store's bound without asking
// to unlock; a sign-out that cannot read or delete the record fails with
// "no-vault" and leaves the record, the marker and the lock as they were.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../main/scoped.hpp"
#include "child_process.hpp"
#include "keyring_session.hpp"
#include "mock_control.hpp"
#include "vemra/signin/dir.hpp"
#include "vemra/signin/marker.hpp"
#include "vemra/signin/vault.hpp"

namespace fs = std::filesystem;
using namespace std::chrono;
using namespace vemra::signin;
using namespace signin_test;
using nlohmann::json;

namespace {

const std::string kService = "io.vemra.test.keyring-faults";

class KeyringFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root_.empty());
        keyring_ = std::make_unique<KeyringSession>(root_ / "keyring");
        ASSERT_TRUE(keyring_->ready()) << "no keyring of the test's own";
        dir_ = root_ / "signin";
        ASSERT_FALSE(create_signin_dir(dir_).has_value());
        ASSERT_TRUE(write_signed_out_at(dir_, 77));
        mock_reset();
        mock_route({{"path", "/api/auth/logout"}, {"method", "POST"}, {"json", json::object()}});
        ASSERT_EQ(run({"store", kService}), "ok");
    }
    void TearDown() override { keyring_.reset(); }

    // The helper's one line for `args`, run against the test's keyring, and
    // how long it took.
    std::string run(const std::vector<std::string>& args, milliseconds* took = nullptr) {
        auto start = steady_clock::now();
        Child child(args, {}, keyring_->env());
        auto line = child.read_line(seconds(20));
        if (took != nullptr) {
            *took = duration_cast<milliseconds>(steady_clock::now() - start);
        }
        child.wait(seconds(5));
        return line.value_or("(nothing)");
    }
    std::string sign_out(milliseconds* took) {
        return run({"sign-out", dir_.string(), kService, kMockOrigin}, took);
    }

    // Nothing of the sign-out happened: no logout, the marker unchanged, the
    // lock free.
    void expect_nothing_changed() {
        EXPECT_TRUE(mock_requests().empty());
        EXPECT_EQ(read_signed_out_at(dir_), 77);
        EXPECT_FALSE(fs::exists(dir_ / "device.lock"));
    }

    fakes::TempDir temp_{"keyring"};
    const fs::path& root_ = temp_.path();
    fs::path dir_;
    std::unique_ptr<KeyringSession> keyring_;
};

}  // namespace

TEST_F(KeyringFaults, LockedCollectionIsAStoreFailureAtOnce) {
    ASSERT_TRUE(keyring_->lock_default_collection());
    milliseconds took{};
    for (const char* command : {"read", "store", "delete"}) {
        EXPECT_EQ(run({command, kService}, &took), "failure") << command;
        EXPECT_LT(took, milliseconds(3000)) << command << ": no unlock prompt is waited for";
    }

    EXPECT_EQ(sign_out(&took), "no-vault");
    EXPECT_LT(took, milliseconds(3000));
    expect_nothing_changed();
    auto items = keyring_->items(kService, "shared");
    EXPECT_EQ(items.locked, 1u) << "the record is still stored";
    EXPECT_EQ(items.unlocked, 0u);
}

TEST_F(KeyringFaults, StoppedDaemonIsAStoreFailureWithinTheBound) {
    {
        KeyringSession::Stopped stopped(keyring_->daemon_pid());
        milliseconds took{};
        EXPECT_EQ(run({"read", kService}, &took), "failure");
        EXPECT_GE(took, milliseconds(4500));
        EXPECT_LT(took, milliseconds(8000));

        EXPECT_EQ(sign_out(&took), "no-vault");
        EXPECT_GE(took, milliseconds(4500));
        EXPECT_LT(took, milliseconds(8000)) << "well within the lock's 20 s";
        expect_nothing_changed();
    }
    // Continued, it has kept the record.
    EXPECT_EQ(run({"read", kService}), "record");
}

// The daemon stops once the record is read and the logout sent: the delete
// fails within its bound, and the marker is not advanced.
TEST_F(KeyringFaults, DaemonStoppedBeforeTheDeleteFailsTheSignOut) {
    mock_reset();
    mock_route({{"path", "/api/auth/logout"},
                {"method", "POST"},
                {"json", json::object()},
                {"delay_ms", 1500}});
    auto start = steady_clock::now();
    Child child({"sign-out", dir_.string(), kService, kMockOrigin}, {}, keyring_->env());
    ASSERT_TRUE(child.started());
    std::optional<std::string> line;
    {
        const auto deadline = steady_clock::now() + seconds(10);
        while (steady_clock::now() < deadline && mock_requests().empty()) {
            std::this_thread::sleep_for(milliseconds(20));
        }
        ASSERT_EQ(mock_requests().size(), 1u) << "the logout is sent";
        KeyringSession::Stopped stopped(keyring_->daemon_pid());
        line = child.read_line(seconds(15));
    }
    auto took = steady_clock::now() - start;
    EXPECT_EQ(line, "no-vault");
    EXPECT_LT(took, seconds(10));
    EXPECT_EQ(child.wait(seconds(5)), 0);
    EXPECT_EQ(read_signed_out_at(dir_), 77);
    EXPECT_FALSE(fs::exists(dir_ / "device.lock"));
    EXPECT_EQ(run({"read", kService}), "record");
}

// In one process, as in the running program: once the daemon answers again,
// the next read finds the record at once, whether the process had talked to
// the Secret Service before it stopped or met it stopped on its first call.
class KeyringRecovery : public KeyringFaults, public ::testing::WithParamInterface<bool> {};

TEST_P(KeyringRecovery, ReadsFindTheRecordOnceTheDaemonAnswersAgain) {
    // This process's own bus from now on; nothing here has used one before.
    ASSERT_EQ(::setenv("DBUS_SESSION_BUS_ADDRESS", keyring_->address().c_str(), 1), 0);
    const CredentialTarget target{kService, "shared"};
    auto has_record = [&] {
        auto record = read_shared_record(target);
        return record.has_value() && record->has_value();
    };
    if (GetParam()) {
        ASSERT_TRUE(has_record());
    }
    {
        KeyringSession::Stopped stopped(keyring_->daemon_pid());
        auto record = read_shared_record(target);
        EXPECT_FALSE(record.has_value()) << "a store failure";
    }
    auto start = steady_clock::now();
    EXPECT_TRUE(has_record());
    EXPECT_LT(steady_clock::now() - start, seconds(3));
}

INSTANTIATE_TEST_SUITE_P(Stopped, KeyringRecovery, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "AfterARead" : "OnTheFirstCall";
                         });
