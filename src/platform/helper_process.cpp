#include "platform/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "platform/failed_alloc.h"
#include "platform/files.h"

extern char** environ;

namespace razad_platform {

namespace {

using Clock = std::chrono::steady_clock;

// The helper's end of the connection: this descriptor in the helper program.
constexpr int kHelperFd = 3;
// A message is its length as 8 bytes, then its bytes; these lengths instead mark an answer's end,
// the second one also the helper's.
constexpr std::uint64_t kAnswerEnd = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kLastAnswerEnd = kAnswerEnd - 1;
// The exit status of a helper that ran out of memory.
constexpr int kOutOfMemoryExit = 86;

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

std::string how_it_ended(int status) {
    if (WIFSIGNALED(status)) {
        const int number = WTERMSIG(status);
        const bool from_outside =
            number == SIGKILL || number == SIGTERM || number == SIGINT || number == SIGHUP || number == SIGQUIT;
        return std::string(from_outside ? "wurde von aussen beendet" : "ist abgestürzt") + " (Signal " +
               std::to_string(number) + ")";
    }
    return "hat sich unerwartet beendet (Code " + std::to_string(WEXITSTATUS(status)) + ")";
}

}  // namespace

bool HelperOut::send(std::string_view message) { return write_message(fd_, message); }

bool HelperOut::end(bool last) {
    const std::uint64_t mark = last ? kLastAnswerEnd : kAnswerEnd;
    return write_all(fd_, reinterpret_cast<const char*>(&mark), sizeof mark);
}

// A started helper: its process, this end of the connection, and a thread that waits for its end
// and reaps it at once, whenever it comes. The process id stays the helper's until `mutex` is
// released after its end, so the helper can be stopped without hitting another process.
struct HelperProcess::Running {
    pid_t pid;
    int socket;
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    int status = 0;
    std::thread reaper;

    Running(pid_t p, int s) : pid(p), socket(s), reaper([this] { reap(); }) {}
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    ~Running() {
        {
            std::lock_guard lock(mutex);
            if (!ended) ::kill(pid, SIGKILL);
        }
        reaper.join();
        ::close(socket);
    }

    void reap() {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        std::lock_guard lock(mutex);
        int s = 0;
        while (::waitpid(pid, &s, 0) < 0 && errno == EINTR) {
        }
        status = s;
        ended = true;
        changed.notify_all();
    }
    bool has_ended() {
        std::lock_guard lock(mutex);
        return ended;
    }
    // How the helper ended, waiting for it at most `wait`; none while it runs.
    std::optional<int> end_status(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, wait, [&] { return ended; })) return std::nullopt;
        return status;
    }
};

HelperProcess::HelperProcess(std::filesystem::path program, std::vector<std::string> arguments, HelperLimits limits)
    : program_(std::move(program)), arguments_(std::move(arguments)), limits_(limits) {}

HelperProcess::~HelperProcess() { stop(); }

void HelperProcess::stop() { running_.reset(); }

void HelperProcess::set_limits(HelperLimits limits) {
    if (limits.memory == limits_.memory && limits.time == limits_.time) return;
    stop();
    limits_ = limits;
}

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
    try {
        running_ = std::make_unique<Running>(pid, ends[0]);
    } catch (const std::exception&) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        ::close(ends[0]);
        return fail("Hilfsprozess nicht gestartet: kein Thread verfügbar");
    }
    return {};
}

Result<HelperAnswer> HelperProcess::ask(std::string_view request, const std::function<bool(std::string&&)>& take) {
    // A helper that has ended since the last answer (it was killed) is replaced.
    if (running_ && running_->has_ended()) stop();
    if (!running_)
        if (auto started = start(); !started) return std::move(started).take_error();
    auto stopped = [&](HelperEnd end, std::string how = {}) {
        stop();
        return HelperAnswer{end, std::move(how)};
    };
    // The connection broke: the helper ended, or is ending. Its end closes the connection before
    // the system reports it.
    auto ended = [&] {
        const std::optional<int> status = running_->end_status(std::chrono::seconds(5));
        if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == kOutOfMemoryExit) return stopped(HelperEnd::OutOfMemory);
        return stopped(HelperEnd::Ended, status ? how_it_ended(*status) : "antwortet nicht mehr");
    };
    const int socket = running_->socket;
    if (!write_message(socket, request)) return ended();

    std::uint64_t length = 0;
    std::size_t header = 0;  // bytes of the length read
    std::string message;
    std::size_t filled = 0;  // bytes of the message read
    Clock::time_point deadline = Clock::now() + limits_.time;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return stopped(HelperEnd::OutOfTime);
        pollfd p{socket, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60'000)));
        if (ready < 0 && errno != EINTR) return ended();
        if (ready <= 0) continue;
        const bool in_header = header < sizeof length;
        char* into = in_header ? reinterpret_cast<char*>(&length) + header : message.data() + filled;
        const std::size_t want = in_header ? sizeof length - header : message.size() - filled;
        const ssize_t n = ::read(socket, into, want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return ended();
        if (in_header) {
            header += static_cast<std::size_t>(n);
            if (header < sizeof length) continue;
            if (length == kLastAnswerEnd) stop();
            if (length == kAnswerEnd || length == kLastAnswerEnd) return HelperAnswer{};
            // No message can be larger than the memory the helper may take.
            if (length > limits_.memory) return stopped(HelperEnd::Refused);
            message.assign(static_cast<std::size_t>(length), '\0');
            filled = 0;
        } else {
            filled += static_cast<std::size_t>(n);
        }
        if (filled < message.size()) continue;
        header = 0;
        if (!take(std::move(message))) return stopped(HelperEnd::Refused);
        message.clear();
        deadline = Clock::now() + limits_.time;
    }
}

HelperLimitLifted::HelperLimitLifted() {
    rlimit data{};
    if (::getrlimit(RLIMIT_DATA, &data) != 0) return;
    limit_ = data.rlim_cur;
    data.rlim_cur = data.rlim_max;
    ::setrlimit(RLIMIT_DATA, &data);
}

HelperLimitLifted::~HelperLimitLifted() {
    rlimit data{};
    if (::getrlimit(RLIMIT_DATA, &data) != 0) return;
    data.rlim_cur = std::min<rlim_t>(data.rlim_max, limit_);
    ::setrlimit(RLIMIT_DATA, &data);
}

namespace {

// The failed allocations counted when the request being answered came.
std::atomic<std::uint64_t> failed_before_request{0};

// A helper that crashes after an allocation failed within the request (the library it runs gives
// up where memory runs out) ends as one that ran out of memory; any other crash is a crash.
extern "C" void on_crash(int number) {
    if (failed_allocations() != failed_before_request.load()) ::_exit(kOutOfMemoryExit);
    ::signal(number, SIG_DFL);
    ::raise(number);
}

}  // namespace

int serve_requests(int argc, char** argv, const std::function<void(std::string_view, HelperOut&)>& answer) {
    std::size_t memory = 0;
    const std::string_view limit = argc >= 2 ? argv[argc - 1] : "";
    const auto [rest, ec] = std::from_chars(limit.data(), limit.data() + limit.size(), memory);
    struct stat connection {};
    if (limit.empty() || ec != std::errc{} || rest != limit.data() + limit.size() || ::fstat(kHelperFd, &connection) != 0 ||
        !S_ISSOCK(connection.st_mode)) {
        std::fprintf(stderr, "%s: ist ein Hilfsprozess und wird nur vom Programm selbst gestartet, mit seiner "
                             "Speichergrenze und seiner Verbindung\n",
                     argc >= 1 ? argv[0] : "");
        return 2;
    }
    // No core file when it crashes; it ends as soon as the program that started it is gone.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    std::thread([] {
        pollfd p{kHelperFd, POLLRDHUP, 0};
        while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }).detach();
    struct sigaction crash {};
    crash.sa_handler = &on_crash;
    crash.sa_flags = SA_NODEFER | SA_RESETHAND;
    for (const int number : {SIGSEGV, SIGBUS, SIGILL, SIGTRAP, SIGABRT, SIGFPE}) ::sigaction(number, &crash, nullptr);
    // Each request may map `memory` beyond what the helper holds when it comes.
    rlimit data{};
    auto limit_from_here = [&] {
        data.rlim_cur = std::min<rlim_t>(data.rlim_max, static_cast<rlim_t>(mapped_data() + memory));
        return ::setrlimit(RLIMIT_DATA, &data) == 0;
    };
    const std::size_t ready = mapped_data();
    if (::getrlimit(RLIMIT_DATA, &data) != 0 || !limit_from_here()) return 1;

    HelperOut out(kHelperFd);
    for (;;) {
        std::uint64_t n = 0;
        std::string request;
        if (!read_all(kHelperFd, reinterpret_cast<char*>(&n), sizeof n)) return 0;
        failed_before_request = failed_allocations();
        try {
            request.resize(static_cast<std::size_t>(n));
            if (!read_all(kHelperFd, request.data(), request.size()) || !limit_from_here()) return 0;
            answer(request, out);
        } catch (const std::bad_alloc&) {
            ::_exit(kOutOfMemoryExit);  // its end is never sent
        } catch (...) {
            ::_exit(1);
        }
        // A helper that holds on to more of what the answer took than it may keep for the next
        // one (the stacks of the threads it keeps and some freed memory to serve it: half its
        // limit, at most 128 MB), or in which an allocation failed, ends after the answer: the
        // next request starts on a new helper. (Whatever a helper keeps, a request may map all of
        // its limit beyond it.)
        const std::size_t kept = std::min(memory / 2, std::size_t{128} << 20);
        const bool last = failed_allocations() != failed_before_request || mapped_data() > ready + kept;
        if (!out.end(last) || last) return 0;
    }
}

}  // namespace razad_platform
