#pragma once
// The program's contexts of the shared sign-in: the build's settings and the
// Sign-in directory of the moment.

#include "vemra/signin/signin.hpp"

namespace vemra::app_signin {

// The build's Web origin and credential service name.
signin::SigninSettings build_signin_settings();

// A new context for one operation: the build's settings, the Sign-in directory
// computed now (signin_dir()), the lock time-out of 3 seconds and a new
// sign-in client. Each operation makes its own, just before it starts.
signin::SigninContext new_signin_context();

}  // namespace vemra::app_signin
