#include "vemra/app/boot_language.hpp"

namespace vemra::app {

std::optional<std::string> read_boot_language(const shell::AppHandle& /*app*/) {
    return std::nullopt;
}

}  // namespace vemra::app
