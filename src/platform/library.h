#pragma once
// Loading a shared library file at run time.
#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/result.h"

namespace razad_platform {

// An open shared library; closed when the last owner drops it (moves only).
class Library {
public:
    Library() = default;
    Library(Library&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
    Library& operator=(Library&& o) noexcept;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() { close(); }

    // Opens the library at `path`, which must be absolute (no search of the system's library
    // folders); all its symbols are bound at once and kept private to this handle.
    static Result<Library> open(const std::filesystem::path& path);

    // The address of the exported symbol `name`; fails with "Funktion fehlt in der Bibliothek: …".
    Result<void*> symbol(const char* name) const;

    // The symbol as a function pointer of type F (a pointer type such as `int (*)(int)`).
    template <class F>
    Result<F> function(const char* name) const {
        auto s = symbol(name);
        if (!s) return std::move(s).take_error();
        return reinterpret_cast<F>(*s);
    }

    bool is_open() const { return handle_ != nullptr; }
    void close();

private:
    explicit Library(void* handle) : handle_(handle) {}
    void* handle_ = nullptr;
};

}  // namespace razad_platform
