/*
 * Loads a shared library at run time, calls a function found in it and checks the errors for a
 * relative name, an absent file and an absent symbol. The test that loads takes its path from the
 * math library already in the process, so no install location is fixed here. Moving the handle
 * passes the open state on, and closing it ends the lookups.
 */
#include "platform/library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

using razad_platform::Library;

namespace {

// The absolute path of the loaded math library, found through one of its functions.
std::string math_library() {
    Dl_info info{};
    // The pointer's type picks the double overload of cos; <cmath> declares others, and without it
    // the name would be ambiguous.
    double (*cos_fn)(double) = &::cos;
    if (!dladdr(reinterpret_cast<void*>(cos_fn), &info) || !info.dli_fname) return {};
    return info.dli_fname;
}

}  // namespace

TEST(Library, LoadsByAbsolutePathAndFindsFunctions) {
    std::string path = math_library();
    ASSERT_EQ(path.front(), '/') << path;
    auto lib = Library::open(path);
    ASSERT_TRUE(lib.ok()) << lib.error();
    auto cosine = lib->function<double (*)(double)>("cos");
    ASSERT_TRUE(cosine.ok()) << cosine.error();
    EXPECT_EQ((*cosine)(0.0), 1.0);

    auto missing = lib->symbol("gibt_es_nicht");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Funktion fehlt in der Bibliothek: gibt_es_nicht");

    Library moved = std::move(*lib);
    EXPECT_TRUE(moved.is_open());
    EXPECT_FALSE(lib->is_open());
    moved.close();
    EXPECT_FALSE(moved.symbol("cos").ok());
}

TEST(Library, RefusesRelativeNamesAndMissingFiles) {
    auto relative = Library::open("libm.so.6");
    ASSERT_FALSE(relative.ok());
    EXPECT_EQ(relative.error(), "Bibliothek nicht ladbar: kein absoluter Pfad: libm.so.6");
    auto missing = Library::open("/nicht/vorhanden/libpdfium.so");
    ASSERT_FALSE(missing.ok());
    // rfind from position 0 compares the prefix only, so the reason that follows may vary.
    EXPECT_EQ(missing.error().rfind("Bibliothek nicht ladbar: ", 0), 0u);
}
