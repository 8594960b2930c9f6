#pragma once
// What the sign-in job and command tests share: a Sign-in directory of their
// own, an in-memory credential store, the mock platform's sign-in routes and
// the log lines of one test.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../main/fakes.hpp"
#include "../signin/fake_credential_store.hpp"
#include "../signin/mock_control.hpp"
#include "vemra/app_signin/context.hpp"
#include "vemra/signin/net.hpp"
#include "vemra/signin/record.hpp"

namespace signin_app_test {

namespace fs = std::filesystem;
using nlohmann::json;

// Distinct texts, so that a log line or an answer that carries one is found.
inline const std::string kAccess = "access-SECRET-a1b2c3d4e5f6";
inline const std::string kTicket = "ticket-SECRET-0123456789";
inline const std::string kUser = "user_42-x";
inline const std::string kRefresh = "refresh/SECRET+0123456789=";
inline const std::string kSessionToken = "session-access-SECRET-999";

class SigninTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vemra::signin::init_http();
        signin_test::mock_reset();
        vemra::signin::credential::set_default_store(store_);
        ASSERT_FALSE(root_.empty());
        dir_ = root_ / "signin";
        signin_dir_env_.set(dir_.string());
        ::testing::internal::CaptureStderr();
        capturing_ = true;
    }
    void TearDown() override {
        if (capturing_)
            (void)::testing::internal::GetCapturedStderr();
        vemra::signin::credential::set_default_store(nullptr);
    }

    // The sign-in log lines written since the test began (ends the capture).
    std::vector<std::string> log_lines() {
        capturing_ = false;
        std::istringstream in(::testing::internal::GetCapturedStderr());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("[vemra-signin] "))
                lines.push_back(line);
        return lines;
    }

    // The platform's answers to a successful sign-in.
    static void route_ticket(json reply = {{"json", {{"ticket", kTicket}}}}) {
        reply["path"] = "/api/sso/ticket";
        reply["method"] = "POST";
        signin_test::mock_route(reply);
    }
    static void route_session(json reply = {{"json",
                                             {{"user", {{"id", kUser}}},
                                              {"token", kSessionToken},
                                              {"refreshToken", kRefresh}}}}) {
        reply["path"] = "/api/sso/client-session";
        reply["method"] = "POST";
        signin_test::mock_route(reply);
    }
    std::string service() const {
        return vemra::app_signin::build_signin_settings().credential_service;
    }
    const std::string* stored() const { return store_->secret(service(), "shared"); }
    void store_text(const std::string& text) { store_->secrets[{service(), "shared"}] = text; }
    void store_record() {
        store_text(
            vemra::signin::SharedRecord{1, "old-user", "old/refresh+0123456789", 7}.to_json());
    }
    bool lock_file_exists() const { return fs::exists(dir_ / "device.lock"); }
    // A fresh lock file of another holder.
    void hold_lock() const {
        fs::create_directories(dir_);
        std::ofstream(dir_ / "device.lock") << "4242\n";
    }
    void write_marker(const std::string& content) const {
        fs::create_directories(dir_);
        std::ofstream(dir_ / "signed-out-at") << content;
    }

    std::shared_ptr<signin_test::FakeCredentialStore> store_ =
        std::make_shared<signin_test::FakeCredentialStore>();
    fakes::TempDir temp_{"app-signin"};
    const fs::path& root_ = temp_.path();
    fs::path dir_;
    fakes::EnvVar signin_dir_env_{"VEMRA_SIGNIN_DIR"};
    fakes::EnvVar switch_env_{"VEMRA_SHARED_SIGNIN", std::nullopt};
    bool capturing_ = false;
};

// No secret text of the sign-in in `text`.
inline void expect_no_secret(const std::string& text) {
    for (const std::string& secret :
         {kAccess, kTicket, kRefresh, kSessionToken, std::string("SECRET")})
        EXPECT_EQ(text.find(secret), std::string::npos) << text;
}

}  // namespace signin_app_test
