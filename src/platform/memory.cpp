#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/thread.h"

namespace razad_platform {

void keep_freed_memory() {
    // Setting the mapping threshold also ends the allocator's own adjusting of both values.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

std::size_t physical_memory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(size) : 0;
}

void map_in(void* data, std::size_t bytes) {
    // Whole pages only; less than a large page is not worth it.
    constexpr std::uintptr_t kPage = 4096, kLarge = 2 << 20, kPerThread = 64 << 20;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (to < from + kLarge) return;
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
#if defined(MADV_POPULATE_WRITE)
    // Stretches of whole large pages, one per thread.
    const std::size_t parts = parts_for(to - from, kPerThread);
    const std::uintptr_t stretch = ((to - from) / parts + kLarge - 1) & ~(kLarge - 1);
    run_parts(parts, [&](std::size_t k) {
        const std::uintptr_t a = from + k * stretch, b = std::min(to, a + stretch);
        if (a < b) madvise(reinterpret_cast<void*>(a), b - a, MADV_POPULATE_WRITE);
    });
#endif
}

}  // namespace razad_platform
