/*
 * Counts the allocations that fail inside one loaded shared library by redirecting that library's
 * own pointers to the allocation functions. `count_failed_allocations` finds the library from an
 * address in it, walks its relocation tables and writes the address of a counting wrapper into
 * each matching slot. The wrappers call the system's function and raise one atomic counter, which
 * `failed_allocations` reads. The counter is shared by all libraries and threads, so a caller
 * compares its value before and after a piece of work.
 */
#include "platform/failed_alloc.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace razad_platform {

namespace {

// Relaxed order is enough: the number guards no other data.
std::atomic<std::uint64_t> failures{0};

// Leaves errno alone, so the library still sees the value the system's function set.
void counted(bool failed) {
    if (failed) failures.fetch_add(1, std::memory_order_relaxed);
}

// The allocation functions as the library calls them: the system's own, each failure counted.
void* counted_malloc(std::size_t n) {
    void* p = std::malloc(n);
    // malloc(0) may return null without any shortage, so a null counts only for a size above zero.
    counted(!p && n);
    return p;
}
void* counted_calloc(std::size_t n, std::size_t size) {
    void* p = std::calloc(n, size);
    // A zero in either factor asks for no memory, and null is then a valid answer.
    counted(!p && n && size);
    return p;
}
void* counted_realloc(void* old, std::size_t n) {
    void* p = std::realloc(old, n);
    // A size of zero may free the old block and return null, which is no failure.
    counted(!p && n);
    return p;
}
void* counted_aligned_alloc(std::size_t alignment, std::size_t n) {
    void* p = std::aligned_alloc(alignment, n);
    // Null can also mean an unsupported alignment (EINVAL); only ENOMEM is a shortage.
    counted(!p && n && errno == ENOMEM);
    return p;
}
int counted_posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    const int err = ::posix_memalign(out, alignment, n);
    // This function returns its error code instead of setting errno.
    counted(err == ENOMEM);
    return err;
}
void* counted_mmap(void* at, std::size_t n, int protection, int flags, int fd, off_t offset) {
    void* p = ::mmap(at, n, protection, flags, fd, offset);
    // mmap reports failure as MAP_FAILED, not null, and also fails for reasons such as a bad
    // descriptor.
    counted(p == MAP_FAILED && errno == ENOMEM);
    return p;
}

struct Bent {
    std::string_view name;
    void* to;
};
// mmap and mmap64 can share a wrapper because off_t has 64 bits on x86-64, the one platform where
// slots are bent.
const Bent kBent[] = {
    {"malloc", reinterpret_cast<void*>(&counted_malloc)},
    {"calloc", reinterpret_cast<void*>(&counted_calloc)},
    {"realloc", reinterpret_cast<void*>(&counted_realloc)},
    {"aligned_alloc", reinterpret_cast<void*>(&counted_aligned_alloc)},
    {"posix_memalign", reinterpret_cast<void*>(&counted_posix_memalign)},
    {"mmap", reinterpret_cast<void*>(&counted_mmap)},
    {"mmap64", reinterpret_cast<void*>(&counted_mmap)},
};

// The part of a loaded object that is made read-only once it is relocated (its RELRO segment).
struct ReadOnlyAfterLoad {
    // `map` is the input and the range is the result; with no such segment it stays empty and no
    // slot counts as read-only.
    const link_map* map;
    ElfW(Addr) from = 0, to = 0;
};

// Callback of dl_iterate_phdr: 0 moves on to the next object, 1 ends the search once the object
// with the same load address and name is found.
int find_relro(dl_phdr_info* info, std::size_t, void* data) {
    auto* r = static_cast<ReadOnlyAfterLoad*>(data);
    if (info->dlpi_addr != r->map->l_addr || std::strcmp(info->dlpi_name, r->map->l_name) != 0) return 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_GNU_RELRO) {
            r->from = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
            r->to = r->from + info->dlpi_phdr[i].p_memsz;
        }
    return 1;
}

}  // namespace

std::uint64_t failed_allocations() { return failures.load(std::memory_order_relaxed); }

Status count_failed_allocations(const void* function) {
#if defined(__x86_64__)
    Dl_info info{};
    link_map* map = nullptr;
    if (!dladdr1(function, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map)
        return fail("Speicherzählung nicht möglich: Bibliothek nicht geladen");
    // The wrappers' own calls go through the slots of the object they live in. Bending those would
    // make each wrapper call itself without end, so that object is refused.
    link_map* own = nullptr;
    if (dladdr1(reinterpret_cast<const void*>(&failed_allocations), &info, reinterpret_cast<void**>(&own),
                RTLD_DL_LINKMAP) &&
        own == map)
        return fail("Speicherzählung nicht möglich: die Zählung zählt sich nicht selbst");

    // The tables of the dynamic section. The loader has moved most addresses there by the load
    // address already; one that lies below it has not been moved.
    const ElfW(Addr) base = map->l_addr;
    // With a load address of 0x7f0000000000, 0x3d8 becomes 0x7f00000003d8, while 0x7f00000003d8
    // stays as it is.
    auto at = [&](ElfW(Addr) a) { return a < base ? a + base : a; };
    const ElfW(Sym)* symbols = nullptr;
    const char* names = nullptr;
    // Index 0 holds the general relocations, index 1 those of the procedure linkage table. Address
    // and size come as separate entries in no fixed order, so the whole section is read before
    // either is used.
    const ElfW(Rela)* tables[2] = {nullptr, nullptr};
    std::size_t sizes[2] = {0, 0};
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
            case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym)*>(at(d->d_un.d_ptr)); break;
            case DT_STRTAB: names = reinterpret_cast<const char*>(at(d->d_un.d_ptr)); break;
            case DT_RELA: tables[0] = reinterpret_cast<const ElfW(Rela)*>(at(d->d_un.d_ptr)); break;
            case DT_RELASZ: sizes[0] = d->d_un.d_val; break;
            case DT_JMPREL: tables[1] = reinterpret_cast<const ElfW(Rela)*>(at(d->d_un.d_ptr)); break;
            case DT_PLTRELSZ: sizes[1] = d->d_un.d_val; break;
            default: break;
        }
    }
    if (!symbols || !names) return fail("Speicherzählung nicht möglich: keine Symboltabelle");
    ReadOnlyAfterLoad relro{map};
    dl_iterate_phdr(&find_relro, &relro);
    const auto page = static_cast<ElfW(Addr)>(::sysconf(_SC_PAGESIZE));

    for (int t = 0; t < 2; ++t) {
        if (!tables[t]) continue;
        // The sizes are in bytes: at 24 bytes an entry, 240 bytes make 10 relocations.
        for (std::size_t i = 0; i < sizes[t] / sizeof(ElfW(Rela)); ++i) {
            const ElfW(Rela)& r = tables[t][i];
            const auto type = ELF64_R_TYPE(r.r_info);
            // Calls, addresses taken and pointers in data to the function itself.
            if (type != R_X86_64_JUMP_SLOT && type != R_X86_64_GLOB_DAT && !(type == R_X86_64_64 && r.r_addend == 0))
                continue;
            // The relocation gives an index into the symbol table, and the symbol an offset into
            // the string table.
            const std::string_view name = names + symbols[ELF64_R_SYM(r.r_info)].st_name;
            for (const Bent& b : kBent) {
                if (b.name != name) continue;
                const ElfW(Addr) slot = base + r.r_offset;
                void** entry = reinterpret_cast<void**>(slot);
                // Already bent by an earlier call for the same library; calling again changes
                // nothing.
                if (*entry == b.to) break;
                const bool read_only = slot >= relro.from && slot < relro.to;
                // mprotect wants the start of a page: with 4096-byte pages, a slot at
                // 0x7f0000003fd8 gives 0x7f0000003000.
                void* first = reinterpret_cast<void*>(slot & ~(page - 1));
                if (read_only && ::mprotect(first, page, PROT_READ | PROT_WRITE) != 0)
                    return fail("Speicherzählung nicht möglich: " + errno_text(errno));
                *entry = b.to;
                // Only pages inside the read-only range are locked again; other slots lie in data
                // the library must still be able to write.
                if (read_only) ::mprotect(first, page, PROT_READ);
                break;
            }
        }
    }
    // Also reached when no slot matched, as in a library that uses none of these functions.
    return {};
#else
    (void)function;
    return fail("Speicherzählung nicht möglich: auf diesem Rechner nicht unterstützt");
#endif
}

}  // namespace razad_platform
