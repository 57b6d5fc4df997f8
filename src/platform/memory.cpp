#include "platform/memory.h"

#include <malloc.h>

namespace razad_platform {

void keep_freed_memory() {
    // Setting the mapping threshold also ends the allocator's own adjusting of both values.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace razad_platform
