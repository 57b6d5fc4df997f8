#pragma once
// Work that outside input may drive without bound (a page the PDF library parses ever deeper) done
// by a helper program: a process of its own, started on the first request and kept for the next
// ones, that may map only so much memory and must answer in time. A helper that runs out ends (or
// is ended) alone; this process goes on, and the next request starts a new helper. Each request
// may map all of the limit beyond what the helper holds when it comes; a helper that holds on to
// much of what an answer took ends after the answer, and one that ends while idle is reaped at
// once.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/result.h"

namespace razad_platform {

struct HelperLimits {
    // The memory the helper may map for a request beyond what it has mapped when the request comes.
    std::size_t memory = 0;
    // The time the helper may take until the first message of an answer, from each message to the
    // next, and from the last to the answer's end.
    std::chrono::milliseconds time{0};
};

// The helper's way to answer: each message arrives whole or not at all.
class HelperOut {
public:
    explicit HelperOut(int fd) : fd_(fd) {}
    // False when the program that asked no longer listens.
    bool send(std::string_view message);
    // Marks the end of the answer; `last`: the helper ends after it.
    bool end(bool last = false);

private:
    int fd_;
};

enum class HelperEnd {
    Finished,     // the answer came whole
    OutOfTime,    // the helper was stopped after the time it was allowed
    OutOfMemory,  // the helper ran out of the memory it may map, and ended
    Ended,        // the helper ended otherwise: it crashed, or was ended from outside
    Refused,      // a message was refused: the helper is stopped
};

// How an answer ended; for `Ended`, how the helper ended, as the end of a sentence about it:
// "ist abgestürzt (Signal 11)", "wurde von aussen beendet (Signal 9)", "hat sich unerwartet
// beendet (Code 3)".
struct HelperAnswer {
    HelperEnd end = HelperEnd::Finished;
    std::string how;
};

// A helper program, started on the first request and kept. One request at a time: its user holds a
// lock around `ask`.
class HelperProcess {
public:
    // The program at `program` (an absolute path), started with `arguments` and its memory limit;
    // its `main` hands over to `serve_requests` then.
    HelperProcess(std::filesystem::path program, std::vector<std::string> arguments, HelperLimits limits);
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Sends `request` and hands each message of the answer to `take`, in order; `take` returning
    // false stops the helper. How the answer ended, or "Hilfsprozess nicht gestartet: …" when no
    // helper could be started.
    Result<HelperAnswer> ask(std::string_view request, const std::function<bool(std::string&&)>& take);

    const HelperLimits& limits() const { return limits_; }
    // Other limits from the next request on: a running helper is stopped when they differ.
    void set_limits(HelperLimits limits);
    // Stops the helper: the next request starts a new one.
    void stop();

private:
    struct Running;
    Status start();
    std::filesystem::path program_;
    std::vector<std::string> arguments_;
    HelperLimits limits_;
    std::unique_ptr<Running> running_;
};

// The helper program's work, for its `main`: takes its memory limit from its last argument and
// the connection to the program that started it, then answers every request with `answer` until
// that program is gone (it ends then, within an answer too). Started otherwise (by hand, without
// its limit or its connection), it says so on stderr and ends. The exit status for `main`.
int serve_requests(int argc, char** argv, const std::function<void(std::string_view request, HelperOut& out)>& answer);

// In the helper: its memory limit lifted while one lives, for work of a known size that the limit
// is not for (loading a library maps its code and data).
class HelperLimitLifted {
public:
    HelperLimitLifted();
    ~HelperLimitLifted();
    HelperLimitLifted(const HelperLimitLifted&) = delete;
    HelperLimitLifted& operator=(const HelperLimitLifted&) = delete;

private:
    std::uint64_t limit_ = 0;
};

// A message of plain values one after another, read back in the same order by `MessageReader`.
class MessageWriter {
public:
    template <class T>
        requires std::is_trivially_copyable_v<T>
    void put(const T& value) {
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void put(std::string_view text) {
        put(text.size());
        bytes_.append(text);
    }
    template <class T>
        requires std::is_trivially_copyable_v<T>
    void put(const std::vector<T>& items) {
        put(items.size());
        if (!items.empty()) bytes_.append(reinterpret_cast<const char*>(items.data()), items.size() * sizeof(T));
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Reads what a `MessageWriter` put; false when the message ends before the value does.
class MessageReader {
public:
    explicit MessageReader(std::string_view bytes) : rest_(bytes) {}
    template <class T>
        requires std::is_trivially_copyable_v<T>
    bool get(T& value) {
        if (rest_.size() < sizeof value) return false;
        std::memcpy(&value, rest_.data(), sizeof value);
        rest_.remove_prefix(sizeof value);
        return true;
    }
    bool get(std::string& text) {
        std::size_t n = 0;
        if (!get(n) || n > rest_.size()) return false;
        text.assign(rest_.substr(0, n));
        rest_.remove_prefix(n);
        return true;
    }
    template <class T>
        requires std::is_trivially_copyable_v<T>
    bool get(std::vector<T>& items) {
        std::size_t n = 0;
        if (!get(n) || n > rest_.size() / sizeof(T)) return false;
        items.resize(n);
        if (n) std::memcpy(items.data(), rest_.data(), n * sizeof(T));
        rest_.remove_prefix(n * sizeof(T));
        return true;
    }
    bool at_end() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

}  // namespace razad_platform
