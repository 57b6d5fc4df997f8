#pragma once
// Helpers shared by the tests.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace razad_test {

// A fresh folder under the system's temporary folder, removed with its content at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

// Sets an environment variable (or removes it, for none) until the end of the scope, then
// restores the earlier value.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Sends all `n` bytes on a socket (never raising SIGPIPE); false when the peer has gone.
bool send_all(int fd, const char* data, std::size_t n);

// Writes `text` to `path`, creating missing folders; fails the calling test on error.
void write_text(const std::filesystem::path& path, const std::string& text);

}  // namespace razad_test
