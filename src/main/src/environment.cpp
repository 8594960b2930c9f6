#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "vemra/app/startup.hpp"

namespace vemra::app {

void set_webkit_switches() {
    // overwrite = 0: a variable that is present keeps its value.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
}

void keep_large_buffers() {
#if defined(__GLIBC__)
    // An installer chunk's text and its bytes are more than a megabyte each,
    // one chunk after the other. Mapped afresh and given back for every
    // chunk, their pages cost as much as reading the chunk: buffers up to
    // 4 MiB come from the heap, and up to 8 MiB free at its top is kept.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

}  // namespace vemra::app
