#include <cstdlib>

#include "vemra/app/startup.hpp"

namespace vemra::app {
namespace {

// The UI language on Linux: the first non-empty of LC_ALL, LC_MESSAGES, LANG.
std::string_view ui_locale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return {};
}

}  // namespace

std::string window_title() {
    return title_for_locale(ui_locale());
}

}  // namespace vemra::app
