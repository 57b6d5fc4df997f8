/*
 * Gives tests their surroundings: temporary folders, environment variables, child programs and a
 * look at processes through /proc. The scoped objects undo their change in the destructor.
 * run_program catches a child's standard error in such a temporary folder, and child_processes
 * finds children by the parent field that process_stat returns.
 */
#include "support/support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;


namespace razad_test {

namespace fs = std::filesystem;

// A send may take fewer bytes than offered, so pointer and count move on by what went. With `n` =
// 0 the socket is not touched and the result is true.
bool send_all(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        ssize_t k = ::send(fd, data, n, MSG_NOSIGNAL);
        if (k <= 0) return false;
        data += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

TempDir::TempDir() {
    // mkdtemp replaces the six X in place, so it needs a writable string that then holds the real
    // name.
    std::string templ = (fs::temp_directory_path() / "razad-test-XXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    // Errors are collected here instead of thrown, since an exception leaving a destructor would
    // end the test program.
    std::error_code ec;
    // Make read-only folders a test left behind removable again.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    // The old value is copied before setenv can invalidate the pointer. old_ stays empty for a
    // variable that was not set, which makes the destructor remove it again rather than leave it
    // empty.
    if (const char* v = std::getenv(name_.c_str())) old_ = v;
    if (value)
        ::setenv(name_.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        ::setenv(name_.c_str(), old_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    // The assertion returns from this function only; the caller goes on after a failure unless it
    // checks for one.
    ASSERT_TRUE(out.good()) << path;
}

std::string padded(std::string text, std::size_t width) {
    // Counts the bytes that do not continue a UTF-8 character (10xxxxxx). "Tür" has 4 bytes but 3
    // characters, so a width of 5 adds two spaces. Longer text is returned uncut.
    const auto chars = static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    if (chars < width) text.append(width - chars, ' ');
    return text;
}

}  // namespace razad_test

namespace razad_test {

std::optional<Ran> run_program(const fs::path& program, const std::vector<std::string>& arguments,
                               std::chrono::milliseconds time) {
    TempDir dir;
    const std::string caught = (dir / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Keeps the child from inheriting sockets or terminals of the tests, which would stay open in
    // it after the test closed its own copy.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into `words`, which must not change until the spawn is done.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int err = ::posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return std::nullopt;
    const auto end = std::chrono::steady_clock::now() + time;
    Ran ran;
    while (::waitpid(pid, &ran.status, WNOHANG) == 0) {
        // After the kill the child is waited for as well, so no zombie remains for child_processes
        // to list.
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &ran.status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(caught, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ran.error_output = text.str();
    return ran;
}

std::vector<std::string> process_stat(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t name_end = stat.rfind(')');  // the name may hold blanks and parentheses
    std::vector<std::string> fields;
    if (name_end == std::string::npos) return fields;
    // From "42 (my (x) y) S 7" the fields start with "S" and "7": index 0 is the state, index 1
    // the parent.
    std::istringstream words(stat.substr(name_end + 1));
    for (std::string word; words >> word;) fields.push_back(word);
    return fields;
}

std::vector<int> child_processes() {
    const std::string self = std::to_string(::getpid());
    std::vector<int> children;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::vector<std::string> fields = process_stat(std::stoi(name));
        // A process may end between the listing and the reading; its fields are then empty and the
        // size test skips it.
        if (fields.size() > 1 && fields[1] == self) children.push_back(std::stoi(name));
    }
    return children;
}

}  // namespace razad_test
