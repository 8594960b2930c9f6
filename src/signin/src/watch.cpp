#include "vemra/app_signin/app_signin.hpp"

namespace vemra::app_signin {

void start_sign_out_drivers(const shell::Window& /*main_window*/,
                            std::string_view /*start_address*/) {}

}  // namespace vemra::app_signin
