#include "platform/thread.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace razad_platform {

std::string exception_text(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
    }
    return "unbekannter Fehler";
}

std::thread spawn_thread(std::function<void()> body, std::function<void(const std::string&)> on_error) {
    return std::thread([body = std::move(body), on_error = std::move(on_error)] {
        try {
            body();
        } catch (...) {
            if (on_error) {
                try {
                    on_error(exception_text(std::current_exception()));
                } catch (...) {
                }
            }
        }
    });
}

namespace {

struct Running {
    std::mutex mutex;
    std::condition_variable done;
    std::size_t count = 0;
};

// Never destroyed: a thread may still end after the program's static objects are gone.
Running& running() {
    static Running* r = new Running;
    return *r;
}

}  // namespace

RunningJob::RunningJob() {
    std::lock_guard lock(running().mutex);
    ++running().count;
}

RunningJob::~RunningJob() {
    Running& r = running();
    std::lock_guard lock(r.mutex);
    if (--r.count == 0) r.done.notify_all();
}

bool wait_for_jobs(std::chrono::milliseconds limit) {
    Running& r = running();
    std::unique_lock lock(r.mutex);
    return r.done.wait_for(lock, limit, [&] { return r.count == 0; });
}

}  // namespace razad_platform
