#pragma once
// How the program's heap treats freed memory, and memory about to be filled.
#include <cstddef>
#include <vector>

namespace razad_platform {

// Keeps memory the program frees for its own later use instead of handing it back to the system
// at once. The coverage analysis frees and takes back a few megabytes on every run, each on a
// thread of its own; handed back, every page is faulted in again on the next run, which costs
// more than the run's own arithmetic. Freed memory at the top of a heap goes back only beyond
// 64 MiB; blocks of 32 MiB and more (plan and page pictures) are mapped on their own and go back
// when freed. Call once at start, before other threads run.
void keep_freed_memory();

// Readies memory the program is about to fill for the first time (room reserved in a vector):
// the system is asked to back it with large pages and to map it in at once, on several threads
// when it is large, instead of page by page as it is first written. Contents stay as they are; a
// system that cannot do this leaves the memory as it was.
void map_in(void* data, std::size_t bytes);
// Room for `n` elements in `v`, the new room mapped in at once.
template <class T>
void reserve_mapped(std::vector<T>& v, std::size_t n) {
    v.reserve(n);
    map_in(v.data() + v.size(), (v.capacity() - v.size()) * sizeof(T));
}

}  // namespace razad_platform
