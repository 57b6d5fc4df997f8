#include "platform/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <limits>
#include <thread>
#include <utility>

#include "platform/files.h"

extern char** environ;

namespace razad_platform {

namespace {

using Clock = std::chrono::steady_clock;

// The helper's end of the connection: this descriptor in the helper program.
constexpr int kHelperFd = 3;
// A message is its length as 8 bytes, then its bytes; this length instead marks an answer's end.
constexpr std::uint64_t kAnswerEnd = std::numeric_limits<std::uint64_t>::max();

bool write_all(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t done = ::send(fd, data, n, MSG_NOSIGNAL);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

bool read_all(int fd, char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t done = ::read(fd, data, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

bool write_message(int fd, std::string_view message) {
    const std::uint64_t n = message.size();
    return write_all(fd, reinterpret_cast<const char*>(&n), sizeof n) && write_all(fd, message.data(), message.size());
}

// The writable private memory this process has mapped (its heaps, the stacks of its threads): what
// the system counts against the limit of a process's data.
std::size_t mapped_data() {
    std::ifstream status("/proc/self/status");
    std::string key;
    std::size_t kib = 0;
    while (status >> key) {
        if (key == "VmData:" && status >> kib) return kib * 1024;
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

}  // namespace

bool HelperOut::send(std::string_view message) { return write_message(fd_, message); }

bool HelperOut::end() { return write_all(fd_, reinterpret_cast<const char*>(&kAnswerEnd), sizeof kAnswerEnd); }

HelperProcess::HelperProcess(std::filesystem::path program, std::vector<std::string> arguments, HelperLimits limits)
    : program_(std::move(program)), arguments_(std::move(arguments)), limits_(limits) {}

HelperProcess::~HelperProcess() { stop(); }

Status HelperProcess::start() {
    std::array<int, 2> ends{-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0)
        return fail("Hilfsprozess nicht gestartet: " + errno_text(errno));
    // Moved onto its place in the helper, where it must not stay marked to close on start.
    if (ends[1] == kHelperFd) {
        const int moved = ::fcntl(ends[1], F_DUPFD_CLOEXEC, kHelperFd + 1);
        ::close(ends[1]);
        ends[1] = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], kHelperFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, kHelperFd + 1);
    std::vector<std::string> words{program_.string()};
    words.insert(words.end(), arguments_.begin(), arguments_.end());
    words.push_back(std::to_string(limits_.memory));
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int err = ends[1] < 0 ? errno : ::posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (ends[1] >= 0) ::close(ends[1]);
    if (err != 0) {
        ::close(ends[0]);
        return fail("Hilfsprozess nicht gestartet: " + errno_text(err));
    }
    pid_ = pid;
    socket_ = ends[0];
    return {};
}

void HelperProcess::stop() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

Result<HelperEnd> HelperProcess::ask(std::string_view request, const std::function<bool(std::string&&)>& take) {
    // A helper that has ended since the last answer (it was killed) is replaced.
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        stop();
    }
    if (pid_ <= 0)
        if (auto started = start(); !started) return std::move(started).take_error();
    auto broken = [&](HelperEnd end) {
        stop();
        return end;
    };
    if (!write_message(socket_, request)) return broken(HelperEnd::Broken);

    std::uint64_t length = 0;
    std::size_t header = 0;  // bytes of the length read
    std::string message;
    std::size_t filled = 0;  // bytes of the message read
    Clock::time_point deadline = Clock::now() + limits_.time;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return broken(HelperEnd::OutOfTime);
        pollfd p{socket_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60'000)));
        if (ready < 0 && errno != EINTR) return broken(HelperEnd::Broken);
        if (ready <= 0) continue;
        const bool in_header = header < sizeof length;
        char* into = in_header ? reinterpret_cast<char*>(&length) + header : message.data() + filled;
        const std::size_t want = in_header ? sizeof length - header : message.size() - filled;
        const ssize_t n = ::read(socket_, into, want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return broken(HelperEnd::Broken);  // the helper died
        if (in_header) {
            header += static_cast<std::size_t>(n);
            if (header < sizeof length) continue;
            if (length == kAnswerEnd) return HelperEnd::Finished;
            // No message can be larger than the memory the helper may take.
            if (length > limits_.memory) return broken(HelperEnd::Broken);
            message.assign(static_cast<std::size_t>(length), '\0');
            filled = 0;
        } else {
            filled += static_cast<std::size_t>(n);
        }
        if (filled < message.size()) continue;
        header = 0;
        if (!take(std::move(message))) return broken(HelperEnd::Broken);
        message.clear();
        deadline = Clock::now() + limits_.time;
    }
}

int serve_requests(int argc, char** argv, const std::function<void(std::string_view, HelperOut&)>& answer) {
    std::size_t memory = 0;
    const std::string_view limit = argc >= 2 ? argv[argc - 1] : "";
    if (std::from_chars(limit.data(), limit.data() + limit.size(), memory).ec != std::errc{}) return 2;
    // No core file when it crashes; it ends as soon as the program that started it is gone.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    std::thread([] {
        pollfd p{kHelperFd, POLLRDHUP, 0};
        while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }).detach();
    rlimit data{};
    if (::getrlimit(RLIMIT_DATA, &data) != 0) return 1;
    data.rlim_cur = std::min<rlim_t>(data.rlim_max, static_cast<rlim_t>(mapped_data() + memory));
    if (::setrlimit(RLIMIT_DATA, &data) != 0) return 1;

    HelperOut out(kHelperFd);
    for (;;) {
        std::uint64_t n = 0;
        std::string request;
        if (!read_all(kHelperFd, reinterpret_cast<char*>(&n), sizeof n)) return 0;
        try {
            request.resize(static_cast<std::size_t>(n));
            if (!read_all(kHelperFd, request.data(), request.size())) return 0;
            answer(request, out);
        } catch (...) {
            ::_exit(1);  // out of memory within the answer: its end is never sent
        }
        if (!out.end()) return 0;
    }
}

}  // namespace razad_platform
