#include "platform/thread.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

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

void run_parts(std::size_t n, const std::function<void(std::size_t)>& part) {
    std::vector<std::exception_ptr> thrown(n);
    auto run = [&](std::size_t k) {
        try {
            part(k);
        } catch (...) {
            thrown[k] = std::current_exception();
        }
    };
    std::vector<std::jthread> helpers;
    std::vector<std::size_t> left;  // parts whose thread did not start
    helpers.reserve(n);
    left.reserve(n);
    for (std::size_t k = 1; k < n; ++k) {
        try {
            helpers.emplace_back(run, k);
        } catch (...) {
            left.push_back(k);
        }
    }
    if (n) run(0);
    for (std::size_t k : left) run(k);
    for (std::jthread& t : helpers) t.join();
    for (const std::exception_ptr& e : thrown)
        if (e) std::rethrow_exception(e);
}

namespace {

// The processors the calling thread may run on: all of the machine's unless it is bound to some.
std::size_t processors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

}  // namespace

std::size_t parts_for(std::size_t n, std::size_t per_part) {
    const std::size_t cores = std::clamp<std::size_t>(processors(), 1, 8);
    return std::clamp<std::size_t>(n / std::max<std::size_t>(per_part, 1), 1, cores);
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
