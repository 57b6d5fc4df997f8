#pragma once
// The change watcher: one thread for the whole run keeps a long poll open against the server's
// "/api/sync" and tells the UI thread when the server's change tag moves on, so that the project
// list is asked for again only when something changed.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "app/api/http.h"
#include "platform/channel.h"

namespace veriroz_razad::sync {

// The server base address and bearer token the watcher polls with.
using WatchSession = std::pair<std::string, std::string>;

class SyncWatcher {
public:
    struct Options {
        // The client's settings; the whole-call time-out is set to 40 s.
        http::Options http;
        // How the thread waits between rounds (none: a sleep that dropping the watcher ends).
        std::function<void(std::chrono::milliseconds)> pause;
    };

    // Starts the thread; `repaint` asks the GUI to draw again (called from the thread). Dropping
    // the watcher calls off its poll or pause and waits until the thread has ended.
    static SyncWatcher spawn(std::function<void()> repaint);
    static SyncWatcher spawn(std::function<void()> repaint, Options options);

    // The session to poll with, or none (no login, offline). An unchanged value changes nothing,
    // so this may be called every frame; a new address or token starts over without a signal.
    void set_session(const std::optional<WatchSession>& session);
    // Whether the last poll reached the server and got a readable answer.
    bool live() const;
    // Whether the server's tag moved on since the previous call (all pending signals are taken).
    bool changed();

    struct Change {};
    struct Shared {
        std::mutex mutex;
        std::optional<WatchSession> session;
        std::atomic<bool> live{false};
    };

private:
    SyncWatcher() = default;
    razad_platform::Receiver<Change> changes_;
    std::shared_ptr<Shared> shared_;
    std::jthread thread_;
};

// The poll's constants.
inline constexpr std::chrono::seconds kWatchTimeout{40};
inline constexpr std::chrono::seconds kPauseNoSession{1};
inline constexpr std::chrono::seconds kPauseFailure{5};
inline constexpr std::chrono::seconds kPauseUnknown{300};

}  // namespace veriroz_razad::sync
