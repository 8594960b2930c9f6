#include <cstdlib>

#include "vemra/app/startup.hpp"

namespace vemra::app {

void set_webkit_switches() {
    // overwrite = 0: a variable that is present keeps its value.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
}

}  // namespace vemra::app
