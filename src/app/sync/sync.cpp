/*
 * Polls the server for its change tag on a thread of its own and hands each move of the tag to the
 * UI thread. `set_session` leaves address and token in the shared state, each round copies them
 * from there, and the results come back as the `live` flag and as signals in a channel that
 * `changed` empties. `spawn` gives the thread's stop token to the HTTP client and to the default
 * pause, so that a stop request reaches both.
 */
#include "app/sync/sync.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/api/api.h"
#include "platform/thread.h"
#include "shared/json_read.h"
#include "shared/model_sync.h"

namespace veriroz_razad::sync {

namespace {

using std::chrono::milliseconds;

// One round: the pause before the next one, or none to poll again at once.
struct Poll {
    http::Client& client;
    SyncWatcher::Shared& shared;
    razad_platform::Sender<SyncWatcher::Change>& signals;
    const std::function<void()>& repaint;
    std::string since;
    std::optional<WatchSession> last;

    // False when the watcher is gone and the thread should end.
    bool round(const std::function<void(milliseconds)>& pause) {
        std::optional<WatchSession> session;
        {
            // Copied under the lock, which is released before the request, so that `set_session`
            // does not wait for a whole poll.
            std::lock_guard lock(shared.mutex);
            session = shared.session;
        }
        if (!session) {
            shared.live = false;
            since.clear();
            last.reset();
            pause(kPauseNoSession);
            return true;
        }
        // Tags are compared within one session only: with `since` empty, the next answer becomes
        // the starting point.
        if (session != last) {
            since.clear();
            last = session;
        }
        http::Call call(http::Method::Get, session->first + "/api/sync");
        call.bearer = session->second;
        call.query = {{"since", since}, {"wait", "25"}};
        auto sent = client.send(std::move(call));
        // A 404 is let through to its own branch, which pauses for 300 s instead of 5 s.
        if (!sent || (sent->status() != 404 && !sent->success())) {
            shared.live = false;
            pause(kPauseFailure);
            return true;
        }
        if (sent->status() == 404) {
            shared.live = false;
            pause(kPauseUnknown);
            return true;
        }
        auto body = sent->read_all(1 << 20);
        auto state = body ? razad_shared::json::from_text<razad_shared::model::SyncState>(*body)
                          : razad_platform::Result<razad_shared::model::SyncState>(razad_platform::fail(body.error()));
        if (!state) {
            pause(kPauseFailure);
            return true;
        }
        shared.live = true;
        if (state->tag == since) return true;
        // The first tag is only remembered: "a" gives no signal, a later "b" does.
        if (since.empty()) {
            since = state->tag;
            return true;
        }
        // Sent before `repaint`, so that the frame it asks for already finds the signal in
        // `changed`.
        if (!signals.send(SyncWatcher::Change{})) return false;
        if (repaint) repaint();
        since = state->tag;
        return true;
    }
};

}  // namespace

SyncWatcher SyncWatcher::spawn(std::function<void()> repaint) { return spawn(std::move(repaint), Options{}); }

SyncWatcher SyncWatcher::spawn(std::function<void()> repaint, Options options) {
    auto [tx, rx] = razad_platform::channel<Change>();
    SyncWatcher w;
    w.changes_ = std::move(rx);
    w.shared_ = std::make_shared<Shared>();
    options.http.timeout = kWatchTimeout;
    w.thread_ = razad_platform::spawn_owned([shared = w.shared_, tx = std::move(tx), repaint = std::move(repaint),
                                             options = std::move(options)](std::stop_token stop) mutable {
        // Dropping the watcher calls off the poll in hand and ends a pause.
        options.http.stop = stop;
        if (!options.pause) {
            options.pause = [stop](milliseconds d) {
                std::mutex mutex;
                std::condition_variable_any stopped;
                std::unique_lock lock(mutex);
                // The condition stays false and nobody notifies, so the wait ends after `d` or on
                // a stop request, not on a spurious wake-up.
                stopped.wait_for(lock, stop, d, [] { return false; });
            };
        }
        auto client = api::make_client(options.http);
        // Without a client the thread ends at once; `live` and `changed` then stay false.
        if (!client) return;
        // Holds references to the lambda's captures, which live until the loop has ended.
        Poll poll{*client, *shared, tx, repaint, {}, std::nullopt};
        while (!stop.stop_requested() && poll.round(options.pause)) {
        }
    });
    return w;
}

void SyncWatcher::set_session(const std::optional<WatchSession>& session) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->session != session) shared_->session = session;
}

bool SyncWatcher::live() const { return shared_->live; }

bool SyncWatcher::changed() {
    bool any = false;
    while (changes_.try_recv()) any = true;
    // Several pending signals give a single true.
    return any;
}

}  // namespace veriroz_razad::sync
