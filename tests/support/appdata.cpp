/*
 * Points the whole process's APPDATA at a newly made private folder.
 */
#include "support/appdata.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/dirs.h"

TempAppData::TempAppData() {
    auto dir = razad_platform::make_private_temp_dir();
    if (!dir) throw std::runtime_error(dir.error());
    root_ = *dir;
    setenv("APPDATA", root_.c_str(), 1);
}

TempAppData::~TempAppData() {
    // With an error code, a failed removal does not throw from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}
