#pragma once
// The shell's asset scheme: "shell://localhost/<path>" served from the
// embedded assets.

#include <webkit2/webkit2.h>

#include "shell/assets.hpp"

namespace shell::gtk {

// `assets` must outlive the web context.
void register_asset_scheme(WebKitWebContext* context, const Assets& assets);

}  // namespace shell::gtk
