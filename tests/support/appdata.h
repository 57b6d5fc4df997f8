#pragma once
// A temporary APPDATA: a fresh private folder set as $APPDATA while the object lives, removed
// with everything in it afterwards.
#include <filesystem>

class TempAppData {
public:
    TempAppData();
    ~TempAppData();
    TempAppData(const TempAppData&) = delete;
    TempAppData& operator=(const TempAppData&) = delete;

    // The folder $APPDATA names.
    const std::filesystem::path& root() const { return root_; }
    // The program's configuration folder inside it ("VeRiroz Razad"; not created).
    std::filesystem::path config() const { return root_ / "VeRiroz Razad"; }

private:
    std::filesystem::path root_;
};
