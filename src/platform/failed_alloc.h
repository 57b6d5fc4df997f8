#pragma once
// Knowing for certain that memory ran out inside a library. A library such as the PDF library
// takes a failed allocation as a picture it may leave out and goes on; under a memory limit the
// page it draws then lacks that picture and still counts as drawn. Its calls of the allocation
// functions (malloc, calloc, realloc, aligned_alloc, posix_memalign, mmap) are bent to ones of
// ours that count each call that fails for want of memory, so that whoever asked can tell a page
// drawn whole from one drawn short.
#include <cstdint>

#include "platform/result.h"

namespace razad_platform {

// Has the loaded shared library that holds `function` (any function or object of it) count the
// allocations it makes that fail for want of memory, from now on until it is unloaded. Fails
// with "Speicherzählung nicht möglich: …" when the library's tables cannot be read.
Status count_failed_allocations(const void* function);

// The allocations counted so far that failed, by every library counted (only ever grows).
std::uint64_t failed_allocations();

}  // namespace razad_platform
