#include "vemra/app_signin/context.hpp"

#include "vemra/build_settings.hpp"
#include "vemra/signin/dir.hpp"

namespace vemra::app_signin {

signin::SigninSettings build_signin_settings() {
    return {std::string(build::kWebOrigin), std::string(build::kCredentialService)};
}

signin::SigninContext new_signin_context() {
    return signin::make_signin_context(build_signin_settings(), signin::signin_dir());
}

}  // namespace vemra::app_signin
