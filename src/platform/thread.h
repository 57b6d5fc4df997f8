#pragma once
// Threads that never end the program: every escaped exception becomes the job's error result.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/channel.h"

namespace razad_platform {

// The text of an escaped exception, for messages ("Interner Fehler: …").
std::string exception_text(std::exception_ptr e);

// Starts a thread running `body`. An exception escaping it is handed to `on_error` with the
// exception's text; nothing escapes the thread. The thread is returned joinable.
std::thread spawn_thread(std::function<void()> body, std::function<void(const std::string&)> on_error = {});
// As `spawn_thread`, for a thread that must not outlive its owner: `body` gets the thread's stop
// token, and dropping (or replacing) the returned thread asks it to stop and waits until it ends.
// A thread still inside a library (HTTP, TLS) while the process tears down would crash it.
std::jthread spawn_owned(std::function<void(std::stop_token)> body,
                         std::function<void(const std::string&)> on_error = {});

// Runs `part(k)` for k = 0 … n-1 side by side: part 0 on the calling thread, each other on a
// thread of its own (threads kept from run to run, unless another run uses them), and returns
// when all have ended. A part whose thread cannot start runs on the calling thread after part 0.
// When parts throw, the first of them by number is thrown again once all have ended.
void run_parts(std::size_t n, const std::function<void(std::size_t)>& part);
// Into how many parts to split work on `n` items for `run_parts`: at least `per_part` items each,
// at most one part per processor the calling thread may run on (and eight).
std::size_t parts_for(std::size_t n, std::size_t per_part);

// Items 0 … n − 1 shared out among the parts of a `run_parts` run in stretches: each part takes
// the next stretch not taken yet until none is left, so that parts whose items take long take
// fewer of them.
class Stretches {
public:
    Stretches(std::size_t n, std::size_t stretch) : n_(n), stretch_(std::max<std::size_t>(stretch, 1)) {}
    // The next stretch, items `from` up to `to`; false when none is left.
    bool take(std::size_t& from, std::size_t& to) {
        from = next_.fetch_add(stretch_);
        if (from >= n_) return false;
        to = std::min(from + stretch_, n_);
        return true;
    }

private:
    std::size_t n_, stretch_;
    std::atomic<std::size_t> next_ = 0;
};

// Lets the calling thread give way to the program's other threads whenever they want the
// processors: for work that nothing waits for frame by frame (it lowers the thread's priority).
void give_way();

// Starts a one-shot thread that sends the value of `job()` into the returned receiver. When `job`
// throws, `on_error(text)` is sent instead; when that throws as well, nothing is sent and the
// receiver sees the channel disconnected. The thread is detached; it ends after sending.
template <class F, class E, class T = std::invoke_result_t<F&>>
    requires std::is_convertible_v<std::invoke_result_t<E&, const std::string&>, T>
Receiver<T> spawn_job(F job, E on_error) {
    auto [tx, rx] = channel<T>();
    std::thread([job = std::move(job), on_error = std::move(on_error), tx = std::move(tx)]() mutable {
        try {
            tx.send(job());
        } catch (...) {
            std::string text = exception_text(std::current_exception());
            try {
                tx.send(on_error(text));
            } catch (...) {
            }
        }
    }).detach();
    return std::move(rx);
}

// Counts a detached thread from before it starts until after everything it used is gone, so that
// the program can wait for such threads before it ends: a thread still inside a library (the PDF
// renderer, TLS) while the process tears down would crash it.
class RunningJob {
public:
    RunningJob();
    ~RunningJob();
    RunningJob(const RunningJob&) = delete;
    RunningJob& operator=(const RunningJob&) = delete;
};

// Waits until no counted thread runs any more or `limit` has passed; true when none runs.
bool wait_for_jobs(std::chrono::milliseconds limit);

}  // namespace razad_platform
