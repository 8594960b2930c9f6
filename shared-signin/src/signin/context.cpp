#include "vemra/signin/dir.hpp"
#include "vemra/signin/lock.hpp"
#include "vemra/signin/signin.hpp"

namespace vemra::signin {

SigninContext make_signin_context() {
    return SigninContext{credential_target(), signin_dir(), kLockTimeout, signin_client()};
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
    return text;
}

}  // namespace vemra::signin
