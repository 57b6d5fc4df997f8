#pragma once
// Channel<T>: an unbounded many-producer queue between threads. Both ends can tell when the other
// side is gone: receivers see `Disconnected` once every Sender is dropped and the queue is empty;
// senders see `send` fail once the Receiver is dropped.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace razad_platform {

namespace detail {
template <class T>
struct ChannelState {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> queue;
    int senders = 0;
    bool receiver_alive = true;
};
}  // namespace detail

enum class RecvStatus { Value, Empty, Disconnected };

template <class T>
class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {
        if (s_) {
            std::lock_guard lock(s_->mutex);
            ++s_->senders;
        }
    }
    Sender(const Sender& o) : Sender(o.s_) {}
    Sender(Sender&& o) noexcept : s_(std::move(o.s_)) {}
    Sender& operator=(Sender o) noexcept {
        std::swap(s_, o.s_);
        return *this;
    }
    ~Sender() { reset(); }

    // Queues a value; false when the receiver is gone (the value is dropped).
    bool send(T value) const {
        if (!s_) return false;
        {
            std::lock_guard lock(s_->mutex);
            if (!s_->receiver_alive) return false;
            s_->queue.push_back(std::move(value));
        }
        s_->ready.notify_one();
        return true;
    }
    bool receiver_alive() const {
        if (!s_) return false;
        std::lock_guard lock(s_->mutex);
        return s_->receiver_alive;
    }
    explicit operator bool() const { return s_ != nullptr; }
    void reset() {
        if (!s_) return;
        {
            std::lock_guard lock(s_->mutex);
            --s_->senders;
        }
        s_->ready.notify_all();
        s_.reset();
    }

private:
    std::shared_ptr<detail::ChannelState<T>> s_;
};

template <class T>
class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&& o) noexcept : s_(std::move(o.s_)) {}
    Receiver& operator=(Receiver&& o) noexcept {
        if (this != &o) {
            reset();
            s_ = std::move(o.s_);
        }
        return *this;
    }
    ~Receiver() { reset(); }

    // The next value without waiting; none when the queue is empty (see `status` for why).
    std::optional<T> try_recv() {
        if (!s_) return std::nullopt;
        std::lock_guard lock(s_->mutex);
        return pop_locked();
    }
    // Waits up to `timeout` for a value.
    template <class Rep, class Period>
    std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
        if (!s_) return std::nullopt;
        std::unique_lock lock(s_->mutex);
        s_->ready.wait_for(lock, timeout, [&] { return !s_->queue.empty() || s_->senders == 0; });
        return pop_locked();
    }
    // Waits until a value arrives or every sender is gone.
    std::optional<T> recv() {
        if (!s_) return std::nullopt;
        std::unique_lock lock(s_->mutex);
        s_->ready.wait(lock, [&] { return !s_->queue.empty() || s_->senders == 0; });
        return pop_locked();
    }
    // Empty or Disconnected (no senders left and nothing queued); Value when something waits.
    RecvStatus status() const {
        if (!s_) return RecvStatus::Disconnected;
        std::lock_guard lock(s_->mutex);
        if (!s_->queue.empty()) return RecvStatus::Value;
        return s_->senders == 0 ? RecvStatus::Disconnected : RecvStatus::Empty;
    }
    bool disconnected() const { return status() == RecvStatus::Disconnected; }
    explicit operator bool() const { return s_ != nullptr; }
    void reset() {
        if (!s_) return;
        std::deque<T> dropped;  // destroyed after unlocking: a value may hold a sender of this channel
        {
            std::lock_guard lock(s_->mutex);
            s_->receiver_alive = false;
            dropped.swap(s_->queue);
        }
        s_.reset();
    }

private:
    std::optional<T> pop_locked() {
        if (s_->queue.empty()) return std::nullopt;
        std::optional<T> v(std::move(s_->queue.front()));
        s_->queue.pop_front();
        return v;
    }
    std::shared_ptr<detail::ChannelState<T>> s_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
    auto s = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(s), Receiver<T>(s)};
}

}  // namespace razad_platform
