#pragma once
// Helpers shared by the tests.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// UTF-8 text padded with spaces to a width in characters, for tables (printf pads by bytes).
std::string padded(std::string text, std::size_t width);

// A program run to its end: its wait status and what it wrote to its standard error.
struct Ran {
    int status = 0;
    std::string error_output;
};
// Runs `program` with `arguments` and no standard input; none when it could not be started or
// did not end within `time` (it is killed then).
std::optional<Ran> run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                               std::chrono::milliseconds time);

// The processes this one started that are still there (ended ones not yet reaped too).
std::vector<int> child_processes();
// The fields the system gives of process `pid` after its name (/proc/<pid>/stat): state, parent,
// …, minor faults (7), major faults (9), user time (11), system time (12) in clock ticks, …; none
// when it is gone.
std::vector<std::string> process_stat(int pid);

}  // namespace razad_test
