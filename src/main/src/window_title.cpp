#include "vemra/app/startup.hpp"

namespace vemra::app {

std::string title_for_locale(std::string_view locale) {
    std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    return language == "fa" ? "صندوقِ ورودی" : "Inbox";
}

std::string title_for_language_id(std::uint16_t language_id) {
    return (language_id & 0x3FF) == 0x29 ? "صندوقِ ورودی" : "Inbox";
}

}  // namespace vemra::app
