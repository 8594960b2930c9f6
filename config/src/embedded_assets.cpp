#include "vemra/config/app_context.hpp"
#include "vemra_config_assets.hpp"

namespace vemra::config {

shell::Assets embedded_assets() {
    return shell::Assets({{"/index.html", embedded::index_html}});
}

}  // namespace vemra::config
