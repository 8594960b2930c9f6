/*
 * Gathers what one sign-in operation needs into a single context, with the client made anew on
 * each call, and turns a failure into its short word.
 */
#include "vemra/signin/lock.hpp"
#include "vemra/signin/signin.hpp"

namespace vemra::signin {

SigninContext make_signin_context(const SigninSettings& settings, std::filesystem::path dir) {
    return SigninContext{credential_target(settings.credential_service), std::move(dir),
                         kLockTimeout, signin_client(settings.web_origin)};
}

std::string SigninFail::word() const {
    switch (kind) {
        case Kind::Busy:
            return "busy";
        case Kind::Refused:
            return "refused";
        case Kind::NoVault:
            return "no-vault";
        case Kind::Other:
            return text;
    }
    // Reached only when kind holds none of the enumerators.
    return text;
}

}  // namespace vemra::signin
