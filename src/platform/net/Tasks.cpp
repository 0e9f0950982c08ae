/*
 * Provides one background I/O thread, cancellation and a counting semaphore for asynchronous code.
 * The thread is created on first use and runs the handlers queued through post(). A source and its
 * tokens share one state; cancelling sets the flag, then runs the subscribed callbacks on the
 * cancelling thread. A queued semaphore waiter also subscribes to its token, and whichever takes
 * it off the queue first, a release or a cancel, decides the value its callback gets. That
 * callback is posted to the I/O thread, not run inside the call.
 */
#include "platform/net/Tasks.h"

#include "platform/net/IoThread_local.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

namespace net {

// --- I/O thread ---
namespace {

struct IoThread {
    boost::asio::io_context io;
    // Without this guard run() would return as soon as the queue was empty, and the thread would
    // end.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
    std::thread thread;
    std::thread::id id;

    IoThread() {
        thread = std::thread([this] {
            for (;;) {
                try {
                    io.run();
                    return;
                } catch (...) {
                    // A handler threw: the loop survives and carries on with the next one.
                }
            }
        });
        id = thread.get_id();
    }
    ~IoThread() {
        work.reset();
        // Makes run() return without starting the handlers still queued, so work posted just
        // before exit may not run.
        io.stop();
        if (thread.joinable()) thread.join();
    }
};

IoThread& ioThread() {
    static IoThread t;
    return t;
}

} // namespace

namespace detail {
boost::asio::io_context& ioContext() {
    return ioThread().io;
}
} // namespace detail

void post(std::function<void()> f) {
    boost::asio::post(ioThread().io, std::move(f));
}

bool onIoThread() {
    return std::this_thread::get_id() == ioThread().id;
}

// --- Cancellation ---
struct CancellationToken::State {
    std::mutex mutex; // guards callbacks and next
    std::atomic<bool> cancelled{false};
    std::map<Registration, std::function<void()>> callbacks;
    Registration next = 1;
};

bool CancellationToken::cancelled() const {
    return state_ && state_->cancelled.load();
}

CancellationToken::Registration CancellationToken::subscribe(std::function<void()> f) const {
    // Without a state there is nothing that could be cancelled, so f is dropped. The 0 means no
    // registration, since real ones start at 1.
    if (!state_) return 0;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // Checked under the lock that cancel() also takes: f is either in the map before the swap
        // or finds the flag set and runs below, so it cannot be missed.
        if (!state_->cancelled.load()) {
            Registration r = state_->next++;
            state_->callbacks.emplace(r, std::move(f));
            return r;
        }
    }
    f();
    return 0;
}

// Does not wait for callbacks: one that cancel() has already taken out of the map may still run
// after this returns.
void CancellationToken::unsubscribe(Registration r) const {
    if (!state_ || r == 0) return;
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->callbacks.erase(r);
}

CancellationSource::CancellationSource() : state_(std::make_shared<CancellationToken::State>()) {}

CancellationToken CancellationSource::token() const {
    return CancellationToken(state_);
}

void CancellationSource::cancel() {
    std::map<CancellationToken::Registration, std::function<void()>> run;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // Only the first call gets past this point, so a callback is not run twice.
        if (state_->cancelled.exchange(true)) return;
        run.swap(state_->callbacks);
    }
    // Run without the lock, since a callback may subscribe or unsubscribe on this same state.
    for (auto& [r, f] : run) f();
}

bool CancellationSource::cancelled() const {
    return state_->cancelled.load();
}

// --- Semaphore ---
struct IoSemaphore::State : std::enable_shared_from_this<IoSemaphore::State> {
    struct Waiter {
        uint64_t id = 0;
        CancellationToken token;
        CancellationToken::Registration registration = 0;
        std::function<void(bool)> done;
    };
    mutable std::mutex mutex; // guards count, waiters and nextId
    int count = 0;
    std::deque<Waiter> waiters;
    uint64_t nextId = 1;

    // Completes the waiter with that id, if it is still waiting, with `acquired`.
    void finish(uint64_t id, bool acquired) {
        Waiter w;
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = std::find_if(waiters.begin(), waiters.end(), [id](const Waiter& x) { return x.id == id; });
            // Removal under the lock settles who completes the waiter, so done is posted at most
            // once.
            if (it == waiters.end()) return;
            w = std::move(*it);
            waiters.erase(it);
        }
        // The registration is 0 if waitAsync has not stored it yet; unsubscribe ignores that, and
        // waitAsync removes it itself.
        w.token.unsubscribe(w.registration);
        post([done = std::move(w.done), acquired] { done(acquired); });
    }
};

IoSemaphore::IoSemaphore(int initial) : state_(std::make_shared<State>()) {
    state_->count = initial;
}

void IoSemaphore::release() {
    uint64_t wake = 0;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->waiters.empty())
            state_->count++;
        else
            wake = state_->waiters.front().id;
    }
    if (wake) state_->finish(wake, true);
}

void IoSemaphore::waitAsync(CancellationToken token, std::function<void(bool)> done) {
    if (token.cancelled()) {
        post([done = std::move(done)] { done(false); });
        return;
    }
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->count > 0) {
            state_->count--;
            // post() only queues, so done does not run while the mutex is held.
            post([done = std::move(done)] { done(true); });
            return;
        }
        id = state_->nextId++;
        state_->waiters.push_back({id, token, 0, std::move(done)});
    }
    // Registered outside the lock: a cancel that already happened runs the callback right here.
    std::weak_ptr<State> weak = state_;
    // The capture is weak because a queued waiter holds the token whose state holds this callback;
    // a shared_ptr would close a cycle.
    auto r = token.subscribe([weak, id] {
        if (auto s = weak.lock()) s->finish(id, false);
    });
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        for (auto& w : state_->waiters)
            if (w.id == id) {
                w.registration = r;
                return;
            }
    }
    // A release took the waiter in the meantime: drop the now useless registration.
    token.unsubscribe(r);
}

int IoSemaphore::count() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->count;
}

} // namespace net
