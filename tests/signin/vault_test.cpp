// The credential entry against the real Secret Service of the test session
// (gnome-keyring), and without any session bus.

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "child_process.hpp"
#include "vemra/signin/vault.hpp"

using namespace vemra::signin;
using namespace std::chrono;
using signin_test::Child;

namespace {

const std::string kToken = "abcdefghij012345";

// Each test uses a service name of its own, so parallel runs never meet.
class CredentialEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        target_ = CredentialTarget{
            "io.vemra.test.signin." + std::string(info->name()) + "." + std::to_string(::getpid()),
            "shared"};
        ASSERT_TRUE(vault_delete(target_).has_value());
    }
    void TearDown() override { (void)vault_delete(target_); }

    std::string stored_text() {
        auto entry = open_entry(target_);
        EXPECT_TRUE(entry.has_value());
        auto secret = (*entry)->get_secret();
        return secret ? *secret : std::string("<none>");
    }

    CredentialTarget target_;
};

}  // namespace

TEST_F(CredentialEntry, PutReadDeleteRoundTrip) {
    auto none = read_shared_record(target_);
    ASSERT_TRUE(none.has_value()) << none.error();
    EXPECT_FALSE(none->has_value());

    SharedRecord first{1, "user-1", kToken, 1700000000000};
    ASSERT_TRUE(vault_put(target_, first.to_json()).has_value());
    auto read = read_shared_record(target_);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->value(), first);

    // Storing again replaces the whole secret.
    SharedRecord second{1, "user-2", kToken + "xyz", 1700000000001};
    ASSERT_TRUE(vault_put(target_, second.to_json()).has_value());
    read = read_shared_record(target_);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->value(), second);

    ASSERT_TRUE(vault_delete(target_).has_value());
    read = read_shared_record(target_);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->has_value());
    // Deleting what is gone succeeds; the layer itself tells no entry apart.
    EXPECT_TRUE(vault_delete(target_).has_value());
    auto entry = open_entry(target_);
    ASSERT_TRUE(entry.has_value());
    auto gone = (*entry)->delete_credential();
    ASSERT_FALSE(gone.has_value());
    EXPECT_TRUE(gone.error().is_no_entry());
    auto missing = (*entry)->get_secret();
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().is_no_entry());
}

TEST_F(CredentialEntry, EntriesAreKeptApartByServiceAndAccount) {
    CredentialTarget other{target_.service, "other"};
    ASSERT_TRUE(vault_put(target_, SharedRecord{1, "u1", kToken, 1}.to_json()).has_value());
    auto read = read_shared_record(other);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->has_value());
    EXPECT_TRUE(vault_delete(other).has_value());
    EXPECT_TRUE(read_shared_record(target_)->has_value());
}

TEST_F(CredentialEntry, DamagedEntryIsNoRecordAndStaysStored) {
    const std::string damaged[] = {
        "not json",
        R"({"v":2,"user_id":"u1","refresh_token":")" + kToken + "\"}",
        R"({"v":1,"user_id":"u1","user_id":"u2","refresh_token":")" + kToken + "\"}",
        R"({"v":1,"user_id":"u1","refresh_token":")" + kToken + "\"} trailing",
        R"({"v":1,"user_id":"u1","refresh_token":"short"})",
        "",
    };
    for (const auto& text : damaged) {
        ASSERT_TRUE(vault_put(target_, text).has_value());
        auto read = read_shared_record(target_);
        ASSERT_TRUE(read.has_value()) << "a damaged text is no store failure: " << text;
        EXPECT_FALSE(read->has_value()) << text;
        EXPECT_EQ(stored_text(), text);
    }
}

namespace {

// A schema of the two attributes "service" and "account".
SecretSchema service_account_schema(const char* name, SecretSchemaFlags flags) {
    SecretSchema s{};
    s.name = name;
    s.flags = flags;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
}

// Stores raw bytes as the entry's secret, bypassing the layer.
void store_raw(const CredentialTarget& target, std::string_view bytes) {
    static const SecretSchema schema =
        service_account_schema("io.vemra.signin.Credential", SECRET_SCHEMA_DONT_MATCH_NAME);
    SecretValue* value = secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()),
                                          "application/octet-stream");
    GError* error = nullptr;
    EXPECT_TRUE(secret_password_store_binary_sync(
        &schema, SECRET_COLLECTION_DEFAULT, "damaged", value, nullptr, &error, "service",
        target.service.c_str(), "account", "shared", nullptr));
    if (error != nullptr) {
        g_error_free(error);
    }
    secret_value_unref(value);
}

}  // namespace

// An entry that another app stored under a schema name of its own (as
// secret-tool does) is the same entry: storing replaces its secret and leaves
// exactly one item behind.
TEST_F(CredentialEntry, StoringReplacesAnEntryMadeUnderAnotherSchemaName) {
    static const SecretSchema generic =
        service_account_schema("org.freedesktop.Secret.Generic", SECRET_SCHEMA_NONE);
    GError* error = nullptr;
    ASSERT_TRUE(secret_password_store_sync(&generic, SECRET_COLLECTION_DEFAULT, "other app", "old",
                                           nullptr, &error, "service", target_.service.c_str(),
                                           "account", "shared", nullptr));
    SharedRecord record{1, "u1", kToken, 1};
    ASSERT_TRUE(vault_put(target_, record.to_json()).has_value());

    static const SecretSchema any = service_account_schema("any", SECRET_SCHEMA_DONT_MATCH_NAME);
    GList* items =
        secret_password_search_sync(&any, SECRET_SEARCH_ALL, nullptr, &error, "service",
                                    target_.service.c_str(), "account", "shared", nullptr);
    EXPECT_EQ(g_list_length(items), 1u);
    g_list_free_full(items, g_object_unref);
    EXPECT_EQ(stored_text(), record.to_json());
}

TEST_F(CredentialEntry, SecretThatIsNotUtf8IsAStoreFailure) {
    store_raw(target_, "{\xff\xfe}");
    auto read = read_shared_record(target_);
    ASSERT_FALSE(read.has_value());
    EXPECT_FALSE(read.error().empty());
    EXPECT_TRUE(vault_delete(target_).has_value());
}

TEST_F(CredentialEntry, SecretWithAZeroByteIsADamagedRecord) {
    store_raw(target_, std::string_view("{\0}", 3));
    auto read = read_shared_record(target_);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_FALSE(read->has_value());
    // Stored where the layer looks, and left there: not the same as no entry.
    EXPECT_EQ(stored_text(), std::string("{\0}", 3));
}

TEST(CredentialEntryWithoutBus, EveryOperationFailsQuickly) {
    auto runtime =
        std::filesystem::path(::testing::TempDir()) / ("no-bus-" + std::to_string(::getpid()));
    std::filesystem::create_directories(runtime);
    const std::vector<std::vector<std::string>> environments = {
        {"XDG_RUNTIME_DIR=" + runtime.string()},
        {"XDG_RUNTIME_DIR=" + runtime.string(),
         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (runtime / "none").string()},
    };
    for (const auto& env : environments) {
        auto start = steady_clock::now();
        Child child({"vault", "io.vemra.test.signin.no-bus"}, {"DBUS_SESSION_BUS_ADDRESS"}, env);
        ASSERT_TRUE(child.started());
        for (int step = 0; step < 4; ++step) {
            EXPECT_EQ(child.read_line(seconds(10)), "failure") << "step " << step;
        }
        EXPECT_EQ(child.wait(seconds(10)), 0);
        EXPECT_LT(steady_clock::now() - start, seconds(10));
    }
    std::filesystem::remove_all(runtime);
}

// A session bus that takes the connection and never says a word: each
// operation gives up after at most about 5 seconds with a store failure (a
// later one may fail sooner, once the bus connection has failed).
TEST(CredentialEntryWithSilentBus, EveryOperationEndsWithinItsBound) {
    auto root =
        std::filesystem::path(::testing::TempDir()) / ("silent-bus-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    const std::string socket_path = (root / "bus").string();
    int listener = signin_test::bound_unix_socket(socket_path);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::listen(listener, 16), 0);  // connections wait in the backlog, unanswered

    Child child({"vault", "io.vemra.test.signin.silent-bus"}, {},
                {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + socket_path});
    ASSERT_TRUE(child.started());
    for (int step = 0; step < 4; ++step) {
        auto start = steady_clock::now();
        EXPECT_EQ(child.read_line(seconds(9)), "failure") << "step " << step;
        auto took = steady_clock::now() - start;
        if (step == 0) {
            EXPECT_GE(took, seconds(4)) << "the first call meets the silent bus";
        }
        EXPECT_LT(took, seconds(7)) << "step " << step;
    }
    EXPECT_EQ(child.wait(seconds(5)), 0);
    ::close(listener);
    std::filesystem::remove_all(root);
}
