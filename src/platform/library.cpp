/*
 * Ties a handle from dlopen to one owning object: opening creates the owner, moving leaves the
 * source empty, and closing gives the handle back, after which addresses got from `symbol` must
 * not be used.
 */
#include "platform/library.h"

#include <dlfcn.h>

#include <string>

namespace razad_platform {

namespace {

std::string dl_text() {
    const char* e = dlerror();
    return e ? std::string(e) : std::string("unbekannter Fehler");
}

}  // namespace

Library& Library::operator=(Library&& o) noexcept {
    // Moved onto itself, it would otherwise close the library it should keep.
    if (this != &o) {
        close();
        handle_ = std::exchange(o.handle_, nullptr);
    }
    return *this;
}

Result<Library> Library::open(const std::filesystem::path& path) {
    if (!path.is_absolute()) return fail("Bibliothek nicht ladbar: kein absoluter Pfad: " + path.string());
    dlerror();
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return fail("Bibliothek nicht ladbar: " + dl_text());
    return Library(h);
}

Result<void*> Library::symbol(const char* name) const {
    if (!handle_) return fail(std::string("Funktion fehlt in der Bibliothek: ") + name);
    dlerror();
    void* p = dlsym(handle_, name);
    if (!p) return fail(std::string("Funktion fehlt in der Bibliothek: ") + name);
    return p;
}

void Library::close() {
    // `handle_` is emptied before dlclose runs, so closing twice does nothing.
    if (handle_) dlclose(std::exchange(handle_, nullptr));
}

}  // namespace razad_platform
