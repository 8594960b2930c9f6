// The Page script: the desktop bridge followed by the scope guard.

#include <string_view>

#include "vemra/pages/pages.hpp"
#include "vemra_page_texts.hpp"

namespace vemra::pages {

std::string_view page_script() {
    const auto bytes = embedded::page_script;
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace vemra::pages
