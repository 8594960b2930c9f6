// The program's main function on a sign-in switch: it ends with the switch's
// exit code before it touches the environment or makes the window shell.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "../signin/fake_credential_store.hpp"
#include "fakes.hpp"
#include "vemra/app/shell_main.hpp"
#include "vemra/build_settings.hpp"

namespace {

TEST(ShellMain, ASwitchEndsItBeforeTheWebKitSwitchesAreSet) {
    fakes::EnvVar dmabuf("WEBKIT_DISABLE_DMABUF_RENDERER", std::nullopt);
    fakes::EnvVar compositing("WEBKIT_DISABLE_COMPOSITING_MODE", std::nullopt);
    fakes::EnvVar off("VEMRA_SHARED_SIGNIN", "0");  // plays no part
    auto store = std::make_shared<signin_test::FakeCredentialStore>();
    store->secrets[{std::string(vemra::build::kCredentialService), "shared"}] =
        R"({"v":1,"user_id":"u-1","refresh_token":"0123456789abcdef","updated_at":5})";
    vemra::signin::credential::set_default_store(store);

    std::string program = "vemra-inbox";
    std::string address = "https://app.vemra.test/x";
    std::string state = "--vemra-signin-state";
    char* argv[] = {program.data(), address.data(), state.data(), nullptr};
    testing::internal::CaptureStdout();
    const int code = vemra::app::shell_main(3, argv);
    const std::string out = testing::internal::GetCapturedStdout();
    vemra::signin::credential::set_default_store(nullptr);

    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "shared sign-in: signed in\n");
    EXPECT_EQ(std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), nullptr);
    EXPECT_EQ(std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE"), nullptr);
}

}  // namespace
