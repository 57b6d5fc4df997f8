#pragma once
// Work that must not hold up the frame, each on a short-lived thread of its own: a job whose result
// is a status text, and the reading of an offline copy's changed plan images before its upload.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/api/session.h"
#include "app/shell/app_time.h"
#include "app/shell/repaint.h"
#include "app/sync/offline.h"
#include "platform/channel.h"
#include "platform/result.h"
#include "platform/thread.h"

namespace veriroz_razad::server {

// Runs `job` on a new thread and sends its value, or `on_fault` of the message of an internal
// fault escaping it; then asks `repaint` for a frame, so that the value is taken without waiting
// for input. A value whose receiver is gone is dropped.
template <class T, class Job, class Fault>
razad_platform::Receiver<T> send_then_wake(Job job, Fault on_fault, std::shared_ptr<Repaint> repaint) {
    auto [tx, rx] = razad_platform::channel<T>();
    auto running = std::make_unique<razad_platform::RunningJob>();
    std::thread([job = std::move(job), on_fault = std::move(on_fault), tx = std::move(tx),
                 repaint = std::move(repaint), running = std::move(running)]() mutable {
        {
            // Everything the job holds goes before the thread stops counting.
            Job work = std::move(job);
            Fault fault = std::move(on_fault);
            std::optional<T> value;
            try {
                value.emplace(work());
            } catch (...) {
                value.emplace(fault(app::panic_text(std::current_exception())));
            }
            tx.send(std::move(*value));
            tx.reset();
            if (repaint) repaint->wake();
            repaint.reset();
        }
        running.reset();
    }).detach();
    return std::move(rx);
}

// Runs `job` on a thread of its own; its text arrives on the receiver, followed by a repaint. An
// internal fault gives "Fehler im Hintergrund: {}" with its message.
razad_platform::Receiver<std::string> background(std::function<std::string()> job, std::shared_ptr<Repaint> repaint);

// The plan images of the copy that go up with it, read from the store: the floors in
// `changed_plans` and, when `plan_changed` is set, the first floor ("main" without floors), each
// once and only while the floor still exists. A plan that is due but cannot be read fails the
// whole list ("Grundriss „{name}“ auf diesem Gerät nicht lesbar"): an upload without it would
// clear its change mark while the server still has the old image.
razad_platform::Result<std::vector<api::FloorPlan>> load_local_plans(const offline::OfflineStore* store,
                                                                    const offline::CopyHeader& copy);

}  // namespace veriroz_razad::server
