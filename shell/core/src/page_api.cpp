// The page API script, compiled in.

#include "shell/context.hpp"
#include "shell_page_api.hpp"

namespace shell {

std::string page_api_script() {
    auto bytes = embedded::page_api_js;
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace shell
