#pragma once
// Threads that never end the program: every escaped exception becomes the job's error result.
#include <exception>
#include <functional>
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

}  // namespace razad_platform
