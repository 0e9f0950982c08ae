// A real Beast WebSocket and HTTP server on 127.0.0.1 for network tests, optionally over TLS with a
// self-signed certificate made at start. It runs on its own thread; tests script what it sends (whole
// messages, fragments, close frames, dropped connections) and read what it received. Header-only so that
// each test program that needs it includes it in one test file.
#pragma once

// Sections: requests and answers, certificate, server (what arrived, what to send, sessions, accepting).

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace loopback {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// A copy of the parts of a request that tests look at, taken so that they outlive the connection.
// contentType is empty when the request had no such header.
struct HttpRequest {
    std::string method;
    std::string target;
    std::string body;
    std::string contentType;
};

// What the HTTP handler returns. The reply is labelled application/json whatever the body holds.
struct HttpResponse {
    int status = 200;
    std::string body;
    int delayMs = 0; // wait this long before answering
};

// Recorded only when a read ends with the WebSocket close handshake; a connection that is simply
// cut leaves no entry.
struct CloseSeen {
    int code = 0;
    std::string reason;
};

// Polls pred every few milliseconds until it holds or the time runs out.
inline bool waitFor(const std::function<bool()>& pred, double seconds = 5.0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A last check after the deadline, so a condition that came true during the final sleep still
    // counts, and pred runs once even with seconds at 0.
    return pred();
}

// A self-signed certificate for 127.0.0.1 (subject and IP address), written as PEM files.
struct Certificate {
    std::string certPath;
    std::string keyPath;

    // Creates dir if needed and overwrites earlier files of the same names. The result carries
    // only the paths; the key and certificate themselves live in the files.
    static Certificate make(const std::string& dir) {
        Certificate c;
        std::filesystem::create_directories(dir);
        c.certPath = dir + "/cert.pem";
        c.keyPath = dir + "/key.pem";
        EVP_PKEY* key = EVP_RSA_gen(2048);
        X509* x = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // Validity starts 3600 seconds in the past, so a client whose clock is slightly behind
        // does not see a certificate from the future. It ends 24 hours from now.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
        X509_set_pubkey(x, key);
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer equal to subject, together with signing by its own key below, is what makes the
        // certificate self-signed.
        X509_set_issuer_name(x, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        // Clients that connect to an IP address look for it in this extension as an IP entry, so
        // the common name alone would not be enough for host checks.
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
        // X509_add_ext stores a copy, so the extension made here must still be freed.
        X509_add_ext(x, san, -1);
        X509_EXTENSION_free(san);
        // Marked as a CA so that a client can load this same file as its trust root and verify the
        // server against it.
        X509_EXTENSION* bc = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "critical,CA:TRUE");
        X509_add_ext(x, bc, -1);
        X509_EXTENSION_free(bc);
        // Signing comes last because the signature covers every field and extension set above; a
        // later change would invalidate it.
        X509_sign(x, key, EVP_sha256());
        if (std::FILE* f = std::fopen(c.certPath.c_str(), "wb")) {
            PEM_write_X509(f, x);
            std::fclose(f);
        }
        if (std::FILE* f = std::fopen(c.keyPath.c_str(), "wb")) {
            // No cipher and no password: the key is written unencrypted, so the server can load it
            // without a password callback.
            PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
            std::fclose(f);
        }
        X509_free(x);
        EVP_PKEY_free(key);
        return c;
    }
};

// One thread runs io_, so all handlers run one after another. Test threads reach the server in two
// ways: they read or set shared records under mutex_, or they post work to io_. Sessions and
// sockets are never touched directly from a test thread.
class Server {
public:
    enum class Mode {
        Normal,       // HTTP and WebSocket
        SilentAccept, // accepts TCP connections and never answers (for time-outs)
    };

    // Port 0 lets the system pick a free port, so several servers can run side by side. The tls
    // files are read here, so the Certificate object is not needed afterwards.
    explicit Server(Mode mode = Mode::Normal, const Certificate* tls = nullptr)
        : mode_(mode), acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        if (tls) {
            tls_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
            tls_->use_certificate_chain_file(tls->certPath);
            tls_->use_private_key_file(tls->keyPath, asio::ssl::context::pem);
        }
        port_ = acceptor_.local_endpoint().port();
        // The first accept is queued before the thread starts, and port_ and tls_ are set by then
        // and do not change later, which is why they are read without a lock.
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }

    // Sockets are closed on the server thread, where they are used. The short sleep gives that
    // work and the handlers it aborts time to run; stop() then ends run() even if something is
    // still pending, and the join keeps the members alive until the thread is done.
    ~Server() {
        asio::post(io_, [this] {
            boost::system::error_code ec;
            acceptor_.close(ec);
            for (auto& s : sessions_) s->drop();
            for (auto& s : silent_) s.close(ec);
        });
        work_.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        io_.stop();
        thread_.join();
    }

    int port() const { return port_; }
    std::string wsUrl() const { return std::string(tls_ ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port_); }
    std::string httpUrl() const {
        return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
    }

    // May be called at any time; each request uses the handler set when it arrives. The handler
    // runs on the server thread without mutex_ held, so it may call the accessors below, but other
    // connections wait while it runs.
    void setHttpHandler(std::function<HttpResponse(const HttpRequest&)> h) {
        std::lock_guard<std::mutex> lock(mutex_);
        httpHandler_ = std::move(h);
    }

    // --- What arrived ---
    size_t accepted() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return accepted_;
    }
    size_t openConnections() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return open_;
    }
    std::vector<std::string> received() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    // Request targets of WebSocket upgrades, noted before the handshake is answered, so an entry
    // can appear before accepted() rises.
    std::vector<std::string> targets() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return targets_;
    }
    std::vector<CloseSeen> closes() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return closes_;
    }
    int pings() const { return pings_.load(); }
    std::vector<HttpRequest> httpRequests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return httpRequests_;
    }

    // --- What to send, to the newest open WebSocket connection, in order ---
    // One text message; with fragment > 0 it goes out in frames of at most that many bytes.
    void sendText(const std::string& text, size_t fragment = 0) {
        std::vector<std::string> pieces;
        if (fragment == 0 || text.empty()) pieces.push_back(text);
        for (size_t i = 0; fragment && i < text.size(); i += fragment) pieces.push_back(text.substr(i, fragment));
        for (size_t i = 0; i < pieces.size(); i++) enqueue(Frame{pieces[i], i + 1 == pieces.size()});
    }
    // One message cut exactly where the caller chose; an empty list sends nothing.
    void sendFrames(const std::vector<std::string>& pieces) {
        for (size_t i = 0; i < pieces.size(); i++) enqueue(Frame{pieces[i], i + 1 == pieces.size()});
    }
    void closeNewest(int code = 1000) { enqueue(CloseFrame{code}); }
    // Cuts the TCP connection without a close frame, after what was queued before.
    void dropNewest() { enqueue(Drop{}); }

private:
    struct Frame {
        std::string data;
        // Whether this frame ends its message; a frame sent with false is continued by the next
        // one.
        bool last = true;
    };
    struct CloseFrame {
        int code = 1000;
    };
    struct Drop {};
    using Job = std::variant<Frame, CloseFrame, Drop>;

    // One WebSocket connection over a plain or TLS stream.
    struct Session : std::enable_shared_from_this<Session> {
        Server& server;
        std::unique_ptr<websocket::stream<beast::tcp_stream>> plain;
        std::unique_ptr<websocket::stream<beast::ssl_stream<beast::tcp_stream>>> tls;
        beast::flat_buffer in;
        std::deque<Job> jobs;
        // True while a write or close is in progress. Beast allows only one at a time, so next()
        // starts nothing until it clears.
        bool busy = false;
        bool open = false;
        bool finished = false; // the connection ended; nothing more goes to it

        explicit Session(Server& s) : server(s) {}

        // The two stream types are unrelated, so callers pass a generic lambda that is compiled
        // for both.
        template <class F> void with(F&& f) {
            if (plain)
                f(*plain);
            else
                f(*tls);
        }

        void started() {
            open = true;
            with([&](auto& ws) {
                // Beast calls this from within a read and answers pings by itself, so pings are
                // counted only while read() keeps a read pending.
                ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
                    if (kind == websocket::frame_type::ping) server.pings_++;
                });
            });
            {
                std::lock_guard<std::mutex> lock(server.mutex_);
                server.accepted_++;
                server.open_++;
            }
            read();
            // Sends jobs that were queued while the handshake was still running; open must already
            // be true, or next() would return at once.
            next();
        }

        // Can be reached twice for one connection, by drop() and then by the failing read. The
        // open flag makes sure open_ goes down only once, and not at all if the handshake never
        // completed.
        void ended() {
            finished = true;
            if (!open) return;
            open = false;
            std::lock_guard<std::mutex> lock(server.mutex_);
            server.open_--;
        }

        // Keeps one read pending for the life of the connection; each completed message starts the
        // next read, and any error ends the session.
        void read() {
            auto self = shared_from_this();
            with([&](auto& ws) {
                ws.async_read(in, [self](boost::system::error_code ec, size_t) {
                    if (ec) {
                        if (ec == websocket::error::closed) {
                            CloseSeen c;
                            self->with([&](auto& s) {
                                c.code = s.reason().code;
                                c.reason = std::string(s.reason().reason.c_str());
                            });
                            std::lock_guard<std::mutex> lock(self->server.mutex_);
                            self->server.closes_.push_back(c);
                        }
                        self->ended();
                        return;
                    }
                    {
                        std::lock_guard<std::mutex> lock(self->server.mutex_);
                        self->server.received_.push_back(beast::buffers_to_string(self->in.data()));
                    }
                    // async_read appends to the buffer. Without this, "a" followed by "b" would be
                    // recorded as "a" and then "ab".
                    self->in.consume(self->in.size());
                    self->read();
                });
            });
        }

        // Starts the oldest job if the connection is open and idle. It is called when a job is
        // added, when the handshake completes and after each finished job, so the queue drains in
        // order.
        void next() {
            if (busy || jobs.empty() || !open) return;
            busy = true;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            auto self = shared_from_this();
            auto done = [self](boost::system::error_code, size_t = 0) {
                self->busy = false;
                self->next();
            };
            if (auto* f = std::get_if<Frame>(&job)) {
                // asio::buffer does not own its bytes, so the completion handler holds this
                // pointer to keep them alive until the write is done.
                auto data = std::make_shared<std::string>(std::move(f->data));
                bool last = f->last;
                with([&](auto& ws) {
                    // Stops Beast from splitting the data further, so each job goes out as exactly
                    // one frame and the test controls the boundaries.
                    ws.auto_fragment(false);
                    ws.text(true);
                    ws.async_write_some(last, asio::buffer(*data),
                                        [done, data](boost::system::error_code ec, size_t n) { done(ec, n); });
                });
            } else if (auto* c = std::get_if<CloseFrame>(&job)) {
                int code = c->code;
                with([&](auto& ws) {
                    ws.async_close(websocket::close_reason(static_cast<websocket::close_code>(code)),
                                   [done](boost::system::error_code ec) { done(ec); });
                });
            } else {
                drop();
                // Closing is immediate and has no completion handler to clear the flag. Jobs still
                // queued stay unsent, since drop() has set open to false.
                busy = false;
            }
        }

        // Closes the TCP socket beneath the WebSocket and TLS layers, so neither gets to say
        // goodbye. A pending read then fails and calls ended() again, which is harmless.
        void drop() {
            boost::system::error_code ec;
            with([&](auto& ws) { beast::get_lowest_layer(ws).socket().close(ec); });
            ended();
        }
    };

    // Callable from any thread; the job is moved onto the server thread and the target is chosen
    // there. With no live connection, the job is discarded.
    void enqueue(Job job) {
        asio::post(io_, [this, job = std::move(job)]() mutable {
            // The newest upgraded connection, even while its handshake is still finishing on this side:
            // the client may see its answer before the accept handler ran, and what the test sends then
            // waits in the connection's queue until it is open.
            std::shared_ptr<Session> newest;
            for (auto it = sessions_.rbegin(); it != sessions_.rend(); ++it)
                if (!(*it)->finished) {
                    newest = *it;
                    break;
                }
            if (!newest) return;
            newest->jobs.push_back(std::move(job));
            newest->next();
        });
    }

    // Handles one connection and then waits for the next. An error, such as the acceptor being
    // closed in the destructor, ends the chain.
    void accept() {
        acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
            if (ec) return;
            if (mode_ == Mode::SilentAccept) {
                // Keeping the socket holds the connection open; letting it go would close it and
                // the client would see an end instead of silence.
                silent_.push_back(std::move(socket));
            } else {
                auto s = std::make_shared<Session>(*this);
                if (tls_) {
                    s->tls = std::make_unique<websocket::stream<beast::ssl_stream<beast::tcp_stream>>>(
                        beast::tcp_stream(std::move(socket)), *tls_);
                    // The handler's copy of s is what keeps the session alive here, as it joins
                    // sessions_ only on upgrade. If the handshake fails, the last reference goes
                    // and the socket closes.
                    s->tls->next_layer().async_handshake(asio::ssl::stream_base::server,
                                                         [this, s](boost::system::error_code e) {
                                                             if (!e) readRequest(s);
                                                         });
                } else {
                    s->plain = std::make_unique<websocket::stream<beast::tcp_stream>>(std::move(socket));
                    readRequest(s);
                }
            }
            accept();
        });
    }

    // Reads the first request as plain HTTP from the layer below the WebSocket stream, because
    // only its headers tell which kind of client this is. The request and buffer are shared with
    // the handler so that they outlive this call.
    void readRequest(std::shared_ptr<Session> s) {
        auto req = std::make_shared<http::request<http::string_body>>();
        auto buffer = std::make_shared<beast::flat_buffer>();
        s->with([&](auto& ws) {
            http::async_read(ws.next_layer(), *buffer, *req,
                             [this, s, req, buffer](boost::system::error_code ec, size_t) {
                                 if (ec) return;
                                 if (websocket::is_upgrade(*req))
                                     upgrade(s, req);
                                 else
                                     answer(s, req);
                             });
        });
    }

    void upgrade(std::shared_ptr<Session> s, std::shared_ptr<http::request<http::string_body>> req) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            targets_.push_back(std::string(req->target()));
        }
        // Added before the handshake is answered, so that enqueue() can find the session as soon
        // as the client may believe it is connected.
        sessions_.push_back(s);
        s->with([&](auto& ws) {
            ws.async_accept(*req, [s, req](boost::system::error_code ec) {
                if (ec)
                    s->finished = true;
                else
                    s->started();
            });
        });
    }

    void answer(std::shared_ptr<Session> s, std::shared_ptr<http::request<http::string_body>> req) {
        HttpRequest r;
        r.method = std::string(req->method_string());
        r.target = std::string(req->target());
        r.body = req->body();
        r.contentType = std::string((*req)[http::field::content_type]);
        std::function<HttpResponse(const HttpRequest&)> handler;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            httpRequests_.push_back(r);
            // Copied under the lock but called after it is released: mutex_ is not recursive, so a
            // handler that used an accessor would otherwise deadlock.
            handler = httpHandler_;
        }
        HttpResponse out = handler ? handler(r) : HttpResponse{404, "", 0};
        auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(out.status), 11);
        res->set(http::field::content_type, "application/json");
        res->body() = out.body;
        res->keep_alive(false);
        // Sets Content-Length from the body, so it must come after the body is assigned.
        res->prepare_payload();
        // A timer rather than a sleep, so other connections are served during the delay. The
        // handler holds the timer, because destroying it would cancel the wait.
        auto timer = std::make_shared<asio::steady_timer>(io_, std::chrono::milliseconds(out.delayMs));
        timer->async_wait([s, res, timer](boost::system::error_code) {
            s->with([&](auto& ws) {
                http::async_write(ws.next_layer(), *res, [s, res](boost::system::error_code, size_t) {
                    boost::system::error_code ignored;
                    s->with([&](auto& w) {
                        // Ends only the sending side once the response is written, which tells the
                        // client that nothing more follows.
                        beast::get_lowest_layer(w).socket().shutdown(tcp::socket::shutdown_send, ignored);
                    });
                });
            });
        });
    }

    Mode mode_;
    asio::io_context io_;
    // Keeps run() from returning when no operation is pending; the destructor releases it.
    asio::executor_work_guard<asio::io_context::executor_type> work_{io_.get_executor()};
    tcp::acceptor acceptor_;
    std::unique_ptr<asio::ssl::context> tls_;
    int port_ = 0;
    std::thread thread_;
    // Ended sessions stay in the list until the server is destroyed, which is why enqueue() checks
    // finished.
    std::vector<std::shared_ptr<Session>> sessions_; // server thread only
    std::vector<tcp::socket> silent_;                // server thread only
    std::atomic<int> pings_{0};

    mutable std::mutex mutex_; // guards everything below
    std::function<HttpResponse(const HttpRequest&)> httpHandler_;
    size_t accepted_ = 0;
    size_t open_ = 0;
    std::vector<std::string> received_;
    std::vector<std::string> targets_;
    std::vector<CloseSeen> closes_;
    std::vector<HttpRequest> httpRequests_;
};

} // namespace loopback
