#include <windows.h>

#include "vemra/app/startup.hpp"

namespace vemra::app {

std::string window_title() {
    return title_for_language_id(GetUserDefaultUILanguage());
}

}  // namespace vemra::app
