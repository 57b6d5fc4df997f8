#include "platform/thread.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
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

namespace {

// Runs `body`; an exception escaping it goes to `on_error` with its text, and nothing escapes.
template <class Body>
void guarded(Body& body, const std::function<void(const std::string&)>& on_error) noexcept {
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
}

}  // namespace

std::thread spawn_thread(std::function<void()> body, std::function<void(const std::string&)> on_error) {
    return std::thread([body = std::move(body), on_error = std::move(on_error)] { guarded(body, on_error); });
}

std::jthread spawn_owned(std::function<void(std::stop_token)> body, std::function<void(const std::string&)> on_error) {
    return std::jthread([body = std::move(body), on_error = std::move(on_error)](std::stop_token stop) {
        auto run = [&] { body(std::move(stop)); };
        guarded(run, on_error);
    });
}

namespace {

// Threads kept for `run_parts`, each running the part of its number (worker w part w + 1) of one
// run at a time, so that a run does not wait for threads to start. Never destroyed: the workers
// wait for the next run until the program ends.
class Workers {
public:
    static Workers& get() {
        static Workers* w = new Workers;
        return *w;
    }
    // Runs parts 1 … n − 1 with `run` on workers while the caller runs part 0 (and the parts for
    // which no worker could be started, after it); false when another run uses the workers.
    bool run(std::size_t n, const std::function<void(std::size_t)>& run) {
        if (in_use_.exchange(true)) return false;
        struct Release {
            std::atomic<bool>& flag;
            ~Release() { flag = false; }
        } release{in_use_};
        while (threads_ < n - 1) {
            try {
                std::thread([this, w = threads_, last = round_] { serve(w, last); }).detach();
            } catch (...) {
                break;
            }
            ++threads_;
        }
        const std::size_t helped = std::min(n - 1, threads_);
        {
            std::lock_guard lock(mutex_);
            job_ = &run;
            parts_ = helped + 1;
            busy_ = helped;
            ++round_;
        }
        wake_.notify_all();
        run(0);
        for (std::size_t k = helped + 1; k < n; ++k) run(k);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return busy_ == 0; });
        job_ = nullptr;
        return true;
    }

private:
    // Worker `w`, started after run `seen`.
    void serve(std::size_t w, std::uint64_t seen) {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return round_ != seen; });
            seen = round_;
            if (w + 1 >= parts_) continue;
            const std::function<void(std::size_t)>& job = *job_;
            lock.unlock();
            job(w + 1);
            lock.lock();
            if (--busy_ == 0) done_.notify_one();
        }
    }

    std::atomic<bool> in_use_ = false;
    std::size_t threads_ = 0;  // workers started (changed only by the run using them)
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(std::size_t)>* job_ = nullptr;
    std::size_t parts_ = 0, busy_ = 0;
    std::uint64_t round_ = 0;
};

}  // namespace

void run_parts(std::size_t n, const std::function<void(std::size_t)>& part) {
    std::vector<std::exception_ptr> thrown(n);
    const std::function<void(std::size_t)> run = [&](std::size_t k) {
        try {
            part(k);
        } catch (...) {
            thrown[k] = std::current_exception();
        }
    };
    if (n == 1) {
        run(0);
    } else if (n > 1 && !Workers::get().run(n, run)) {
        // The workers serve another run (or this is a part of one): threads of its own.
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
        run(0);
        for (std::size_t k : left) run(k);
    }
    for (const std::exception_ptr& e : thrown)
        if (e) std::rethrow_exception(e);
}

namespace {

// The nice value of a thread that gives way.
constexpr int kGivingWay = 10;

// The processors the calling thread may run on: all of the machine's unless it is bound to some.
std::size_t processors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

}  // namespace

void give_way() {
    // The nice value of this thread alone, raised to 10 (which is always allowed) unless it is
    // that high already.
    const auto self = static_cast<id_t>(gettid());
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, self);
    if (errno == 0 && now < kGivingWay) setpriority(PRIO_PROCESS, self, kGivingWay);
}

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
