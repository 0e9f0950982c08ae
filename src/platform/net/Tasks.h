// Plumbing shared by the network clients and the code that drives them: cancellation, a thread-safe
// queue, a counting semaphore whose waits complete on the network I/O thread, and posting work to that
// thread. The I/O thread is one per process and runs every socket; game code never blocks on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace net {

// --- Cancellation ---
class CancellationSource;

// A read-only view of a cancellation source. A default token is never cancelled.
class CancellationToken {
public:
    using Registration = uint64_t; // 0 means "nothing registered"

    CancellationToken() = default;
    bool cancelled() const;
    bool canBeCancelled() const { return state_ != nullptr; }
    // Runs f once on the thread that cancels; at once, on this thread, when already cancelled (then the
    // result is 0). Unsubscribe before the captured state goes away.
    Registration subscribe(std::function<void()> f) const;
    void unsubscribe(Registration r) const;

    struct State;

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
};

class CancellationSource {
public:
    CancellationSource();
    CancellationToken token() const;
    // Idempotent; runs the subscribed callbacks on this thread.
    void cancel();
    bool cancelled() const;

private:
    std::shared_ptr<CancellationToken::State> state_;
};

// --- Queue ---
// Many producers, many consumers; a short internal lock guards the deque and nothing else.
template <class T> class ConcurrentQueue {
public:
    void push(T v) {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.push_back(std::move(v));
    }
    std::optional<T> tryPop() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (items_.empty()) return std::nullopt;
        T v = std::move(items_.front());
        items_.pop_front();
        return v;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.clear();
    }
    size_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_.size();
    }
    bool empty() const { return size() == 0; }

private:
    mutable std::mutex mutex_;
    std::deque<T> items_;
};

// --- Semaphore ---
// A counting semaphore for loops that run on the I/O thread: release() from any thread, waitAsync()
// completes on the I/O thread with true once a count is taken, or with false when the token is
// cancelled first.
class IoSemaphore {
public:
    explicit IoSemaphore(int initial = 0);
    void release();
    void waitAsync(CancellationToken token, std::function<void(bool acquired)> done);
    int count() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// --- I/O thread ---
// Runs f on the network I/O thread, after the work already queued there.
void post(std::function<void()> f);
// True on the I/O thread itself.
bool onIoThread();

} // namespace net
