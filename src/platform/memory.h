#pragma once
// How the program's heap treats freed memory, and memory about to be filled.
#include <algorithm>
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

// The machine's memory in bytes (0 when the system does not tell).
std::size_t physical_memory();

// Readies memory the program is about to fill for the first time (room reserved in a vector):
// the system is asked to back it with large pages and to map it in at once, on several threads
// when it is large, instead of page by page as it is first written. Contents stay as they are; a
// system that cannot do this leaves the memory as it was.
void map_in(void* data, std::size_t bytes);
// Room for at least `n` elements in `v`. A vector that must move for it takes half as much again
// as it had room for, at least, so that one that grows a little at a time seldom moves (room
// reserved for just what it holds moves it, and copies all it holds, every time it grows).
template <class T>
void reserve_growing(std::vector<T>& v, std::size_t n) {
    if (n > v.capacity()) v.reserve(std::max(n, v.capacity() + v.capacity() / 2));
}
// Room for `n` elements in `v` as `reserve_growing` makes it, mapped in at once up to the `n`th.
template <class T>
void reserve_mapped(std::vector<T>& v, std::size_t n) {
    reserve_growing(v, n);
    if (n > v.size()) map_in(v.data() + v.size(), (n - v.size()) * sizeof(T));
}

}  // namespace razad_platform
