/*
 * Runs HTTP transfers on a worker thread and hands their results back to the main thread. A call
 * on the public side builds a Request, files it in live, queues it in incoming and wakes the
 * worker, which gives it a curl handle and drives the handles through one multi handle. A transfer
 * that ends becomes a Finished entry, which poll() matches by id against live before running
 * callbacks. Both threads hold the Request through a shared_ptr, but its fields are divided
 * between them, and one mutex guards the queues.
 */
#include "platform/net/HttpClient.h"

#include "platform/util/Log.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Sections: requests, the worker, the public face.

namespace {

// --- Requests ---
enum class Kind { Get, Post, Download };

struct Request {
    HttpClient::RequestId id = 0;
    Kind kind = Kind::Get;
    std::string url;
    std::string body; // what a post sends
    std::string path; // where a download goes
    float timeout = 10.0f;
    float stall = 30.0f;
    HttpClient::Done done;
    HttpClient::Progress progress;

    // Written by the worker, read by the main thread.
    std::atomic<int64_t> received{0};
    std::atomic<int64_t> total{-1};
    // Starts at -1 so that a count of 0 is still reported once.
    int64_t shownReceived = -1; // main thread: the last progress handed out

    // Worker only.
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string answer;
    std::FILE* file = nullptr;
    bool tooLarge = false;
    bool writeFailed = false;
};

struct Finished {
    HttpClient::RequestId id = 0;
    int status = 0;
    std::string body;
};

// curl's write callback, run on the worker inside curl_multi_perform. Returning fewer bytes than
// were offered makes curl end the transfer with a write error, so completed() then sees a code
// other than CURLE_OK.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    size_t n = size * count;
    if (r->kind == Kind::Download) {
        if (std::fwrite(data, 1, n, r->file) != n) {
            r->writeFailed = true;
            return 0;
        }
        return n;
    }
    // Checked before appending, so the stored answer stays within the limit: exactly 16,777,216
    // bytes pass and one more fails.
    if (r->answer.size() + n > HttpClient::kMaxBody) {
        r->tooLarge = true;
        return 0; // stops the transfer
    }
    r->answer.append(data, n);
    return n;
}

int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* r = static_cast<Request*>(user);
    // The total first: the main thread reads the count first, so a count it sees comes with its total.
    r->total = total > 0 ? static_cast<int64_t>(total) : -1;
    r->received = static_cast<int64_t>(now);
    return 0;
}

} // namespace

// --- The worker ---
struct HttpClient::Impl {
    CURLM* multi = nullptr;
    std::thread worker;
    std::string extraCa; // guarded by mutex

    std::mutex mutex; // guards stop, incoming, cancels, finished, extraCa
    bool stop = false;
    std::vector<std::shared_ptr<Request>> incoming;
    std::vector<RequestId> cancels;
    std::vector<Finished> finished;

    // Main thread only.
    std::map<RequestId, std::shared_ptr<Request>> live;
    // Ids count up and are not reused, so a late result for a cancelled request cannot be taken
    // for a newer one.
    RequestId nextId = 1;

    // Worker only.
    std::map<RequestId, std::shared_ptr<Request>> running;

    Impl() {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
        // Started last, since run() uses multi and the queues straight away.
        worker = std::thread([this] { run(); });
    }

    ~Impl() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        curl_multi_wakeup(multi);
        if (worker.joinable()) worker.join();
        // The worker has been joined, so its map can be used from this thread. The handles must
        // leave multi before multi itself is cleaned up.
        for (auto& [id, r] : running) release(*r, true);
        curl_multi_cleanup(multi);
    }

    void wake() { curl_multi_wakeup(multi); }

    void finish(Request& r, int status, std::string body) {
        std::lock_guard<std::mutex> lock(mutex);
        finished.push_back({r.id, status, std::move(body)});
    }

    // Frees the transfer; a download that did not succeed leaves no file behind.
    void release(Request& r, bool removePart) {
        if (r.easy) {
            // The order matters: the handle is detached before it is freed, the header list
            // outlives the handle that points to it, and the file is closed before its name is
            // removed.
            curl_multi_remove_handle(multi, r.easy);
            curl_easy_cleanup(r.easy);
            r.easy = nullptr;
        }
        if (r.headers) {
            curl_slist_free_all(r.headers);
            r.headers = nullptr;
        }
        if (r.file) {
            std::fclose(r.file);
            r.file = nullptr;
            if (removePart) std::remove((r.path + ".part").c_str());
        }
    }

    // Builds the transfer on the worker thread. After false the caller must still call release(),
    // which frees whatever had been made by then.
    bool setUp(Request& r, const std::string& ca) {
        r.easy = curl_easy_init();
        if (!r.easy) return false;
        CURL* e = r.easy;
        curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!ca.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
        // curl keeps these as bare pointers; the worker's shared_ptr must hold the Request until
        // release() has freed the handle.
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &r);
        curl_easy_setopt(e, CURLOPT_PRIVATE, &r);
        // curl reads a total time-out of 0 as no limit, so a zero or negative value is raised to 1
        // ms.
        long timeoutMs = static_cast<long>(std::max(0.001f, r.timeout) * 1000.0f);
        if (r.kind == Kind::Download) {
            r.file = std::fopen((r.path + ".part").c_str(), "wb");
            if (!r.file) {
                logging::warn("Http", "cannot write " + r.path + ".part");
                return false;
            }
            // A download has no total time limit, because a large file may rightly take long. At
            // most 15 s go to connecting; after that it fails when it stays below 1 byte per
            // second for the stall time.
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 15000L));
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1.0f, r.stall)));
            curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
            curl_easy_setopt(e, CURLOPT_XFERINFODATA, &r);
        } else {
            curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
            r.headers = curl_slist_append(r.headers, "Accept: application/json");
        }
        if (r.kind == Kind::Post) {
            r.headers = curl_slist_append(r.headers, "Content-Type: application/json; charset=utf-8");
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // curl does not copy the body but reads r.body during the transfer, so the string must
            // stay unchanged until the handle is freed.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.c_str());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        }
        if (r.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, r.headers);
        return curl_multi_add_handle(multi, e) == CURLM_OK;
    }

    // Turns curl's end message into a result for poll(). Status 0 covers failures where no usable
    // HTTP answer came; a 404 to a get is an answer and keeps both its status and its body.
    void completed(CURL* easy, CURLcode code) {
        Request* raw = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
        if (!raw) return;
        auto it = running.find(raw->id);
        if (it == running.end()) return;
        // Holds the Request past the erase, as cancel() may already have dropped the reference in
        // live.
        std::shared_ptr<Request> r = it->second;
        running.erase(it);
        long status = 0;
        if (code == CURLE_OK) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (r->kind == Kind::Download && code == CURLE_OK) {
            // The progress callback need not run after the last bytes: the finished count is curl's own.
            curl_off_t got = 0, all = -1;
            curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &got);
            curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &all);
            if (all > 0) r->total = static_cast<int64_t>(all);
            r->received = static_cast<int64_t>(got);
        }
        if (r->tooLarge) logging::warn("Http", "answer larger than the limit; dropped");
        if (r->tooLarge || r->writeFailed) status = 0;
        bool ok = status >= 200 && status < 300;
        std::string body = status == 0 ? std::string() : std::move(r->answer);
        if (r->kind == Kind::Download) {
            // release() closes the file first, so the rename moves a closed file. The final path
            // is touched only after a 2xx answer; a failed download leaves an older file there as
            // it was.
            release(*r, !ok);
            if (ok && std::rename((r->path + ".part").c_str(), r->path.c_str()) != 0) {
                std::remove((r->path + ".part").c_str());
                status = 0;
            }
            body.clear();
        } else {
            release(*r, true);
        }
        finish(*r, static_cast<int>(status), std::move(body));
    }

    // Each turn takes the queued work under the lock and then sets up, drops and drives transfers
    // without it, apart from brief use in finish(). The main thread therefore does not wait on
    // network work when it queues or polls.
    void run() {
        for (;;) {
            std::vector<std::shared_ptr<Request>> fresh;
            std::vector<RequestId> dropped;
            std::string ca;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stop) return;
                fresh.swap(incoming);
                dropped.swap(cancels);
                ca = extraCa;
            }
            for (auto& r : fresh) {
                if (!setUp(*r, ca)) {
                    release(*r, true);
                    finish(*r, 0, "");
                    continue;
                }
                running[r->id] = r;
            }
            // Handled after the new requests, so one that was started and cancelled within the
            // same turn is already in running and can be found. An id that has finished is skipped
            // here, and poll() discards its result.
            for (RequestId id : dropped) {
                auto it = running.find(id);
                if (it == running.end()) continue;
                release(*it->second, true);
                running.erase(it);
            }
            int active = 0;
            curl_multi_perform(multi, &active);
            int left = 0;
            // completed() receives copies of both fields, because removing the handle from multi
            // invalidates the message.
            while (CURLMsg* m = curl_multi_info_read(multi, &left))
                if (m->msg == CURLMSG_DONE) completed(m->easy_handle, m->data.result);
            // Waits for socket activity or a wakeup, at most 500 ms. A wakeup sent before the wait
            // begins makes it return at once, so a request queued during this turn is not held up.
            curl_multi_poll(multi, nullptr, 0, 500, nullptr);
        }
    }

    RequestId start(std::shared_ptr<Request> r) {
        r->id = nextId++;
        live[r->id] = r;
        {
            std::lock_guard<std::mutex> lock(mutex);
            incoming.push_back(r);
        }
        wake();
        return r->id;
    }
};

// --- The public face ---
HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}
HttpClient::~HttpClient() = default;

HttpClient& HttpClient::shared() {
    static HttpClient client;
    return client;
}

HttpClient::RequestId HttpClient::get(const std::string& url, float timeoutSeconds, Done done) {
    auto r = std::make_shared<Request>();
    r->kind = Kind::Get;
    r->url = url;
    r->timeout = timeoutSeconds;
    r->done = std::move(done);
    return impl_->start(std::move(r));
}

HttpClient::RequestId HttpClient::post(const std::string& url, std::string jsonBody, float timeoutSeconds, Done done) {
    auto r = std::make_shared<Request>();
    r->kind = Kind::Post;
    r->url = url;
    r->body = std::move(jsonBody);
    r->timeout = timeoutSeconds;
    r->done = std::move(done);
    return impl_->start(std::move(r));
}

HttpClient::RequestId HttpClient::download(const std::string& url, const std::string& path, Progress progress,
                                           Done done, float stallSeconds) {
    auto r = std::make_shared<Request>();
    r->kind = Kind::Download;
    r->url = url;
    r->path = path;
    r->stall = stallSeconds;
    r->timeout = 15.0f;
    r->progress = std::move(progress);
    r->done = std::move(done);
    return impl_->start(std::move(r));
}

void HttpClient::cancel(RequestId id) {
    // Leaving live is what silences the callbacks at once; the worker stops the transfer later. An
    // unknown or already delivered id ends here.
    if (impl_->live.erase(id) == 0) return;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->cancels.push_back(id);
    }
    impl_->wake();
}

namespace {
// Hands out a download's progress when it moved since it was last shown.
void reportProgress(Request& r) {
    int64_t now = r.received.load();
    if (r.progress && now != r.shownReceived) {
        r.shownReceived = now;
        r.progress(now, r.total.load());
    }
}
} // namespace

void HttpClient::poll() {
    for (auto& [id, r] : impl_->live) reportProgress(*r);
    std::vector<Finished> done;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // Swapped out so that callbacks run without the lock, which cancel() and new requests need
        // to take.
        done.swap(impl_->finished);
    }
    for (auto& f : done) {
        // Looked up afresh for each result, since a callback earlier in this batch may have
        // cancelled it.
        auto it = impl_->live.find(f.id);
        if (it == impl_->live.end()) continue; // cancelled
        std::shared_ptr<Request> r = it->second;
        // Erased before the callback runs, so pending() no longer counts this request there; r
        // keeps it alive.
        impl_->live.erase(it);
        reportProgress(*r); // the last bytes before the end, which may have come after the loop above
        if (r->done) r->done(f.status, std::move(f.body));
    }
}

size_t HttpClient::pending() const {
    return impl_->live.size();
}

// The worker copies the path together with the queued requests, so a change reaches only requests
// it has yet to set up.
void HttpClient::setExtraCaFile(std::string pemPath) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->extraCa = std::move(pemPath);
}
