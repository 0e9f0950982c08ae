/*
 * Runs one WebSocket connection, plain or TLS, as a chain of asynchronous steps on a Boost.Asio
 * strand. The public methods hand their arguments to the strand; there an attempt passes through
 * start, resolved, connected, upgrade and upgraded, and each callback of that chain stops if the
 * state has left Connecting. Once open, reads run one at a time and writes leave from a queue.
 * Errors while connecting, reading or writing end in fail, which records a kind, closes the socket
 * and flushes the queue. Handlers hold a shared pointer to the state, so it outlives the client
 * object while an operation is pending.
 */
#include "platform/net/WebSocketClient.h"

#include "platform/net/IoThread_local.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <atomic>
#include <cctype>
#include <chrono>
#include <deque>
#include <mutex>

// Sections: address parsing, the connection state, connecting, reading and writing, closing, public face.

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// --- Address parsing ---
struct Address {
    bool tls = false;
    std::string host; // without brackets for IPv6
    std::string port;
    std::string hostHeader; // host[:port] as the Host header carries it
    std::string target;     // path and query, at least "/"
};

// Only s is lower-cased, so prefix must already be in lower case.
bool startsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = std::char_traits<char>::length(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

bool parseAddress(const std::string& url, Address& out) {
    size_t at = 0;
    if (startsWithNoCase(url, "wss://")) {
        out.tls = true;
        at = 6;
    } else if (startsWithNoCase(url, "ws://")) {
        out.tls = false;
        at = 5;
    } else {
        return false;
    }
    size_t end = url.find_first_of("/?#", at);
    std::string authority = url.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (authority.empty() || authority.find('@') != std::string::npos) return false; // no user info in the address
    std::string port;
    if (authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        out.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return false;
            port = authority.substr(close + 2);
        }
    } else {
        // The first colon ends the host, so an IPv6 address needs brackets: "::1" leaves an empty
        // host, and "fe80::1" leaves the port ":1", which fails the digit check.
        size_t colon = authority.find(':');
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
    }
    if (out.host.empty()) return false;
    for (char c : out.host)
        if (static_cast<unsigned char>(c) <= ' ') return false;
    if (!port.empty()) {
        // At most five digits reach stoi, so it cannot overflow; the range check then refuses
        // values such as 0 or 70000.
        if (port.size() > 5) return false;
        for (char c : port)
            if (c < '0' || c > '9') return false;
        int p = std::stoi(port);
        if (p < 1 || p > 65535) return false;
    }
    out.port = port.empty() ? (out.tls ? "443" : "80") : port;
    out.hostHeader = authority;
    std::string rest = end == std::string::npos ? "" : url.substr(end);
    rest = rest.substr(0, rest.find('#'));
    if (rest.empty() || rest[0] == '?') rest = "/" + rest;
    // A space or line break here would break up the HTTP request line of the handshake.
    for (char c : rest)
        if (static_cast<unsigned char>(c) <= ' ') return false;
    out.target = rest;
    return true;
}

// Maps an error to one of the names that failure() reports. The order matters: the specific codes
// are tested before the categories that contain them.
const char* kindOf(const error_code& ec) {
    if (ec == asio::error::connection_refused) return "ConnectionRefused";
    if (ec == asio::error::host_not_found || ec == asio::error::host_not_found_try_again || ec == asio::error::no_data)
        return "HostNotFound";
    if (ec == beast::error::timeout || ec == asio::error::timed_out) return "Timeout";
    if (ec.category() == asio::error::get_ssl_category() || ec == asio::ssl::error::stream_truncated) return "TlsError";
    // This code belongs to the WebSocket category tested next, so in the other order a close by
    // the peer would be reported as HandshakeRejected.
    if (ec == websocket::error::closed) return "Closed";
    if (ec.category() == websocket::make_error_code(websocket::error::closed).category() ||
        ec.category() == beast::http::make_error_code(beast::http::error::end_of_stream).category())
        return "HandshakeRejected";
    return "NetworkError";
}

using PlainSocket = websocket::stream<beast::tcp_stream>;
using TlsSocket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
using State = WebSocketClient::State;

} // namespace

// --- The connection state ---
// Lives on the I/O thread's strand; every field below `state` is touched only there.
struct WebSocketClient::Impl : std::enable_shared_from_this<WebSocketClient::Impl> {
    // Must stay the first member: the resolver and the timer are constructed from it, and members
    // are initialised in the order of declaration.
    asio::strand<asio::io_context::executor_type> strand;
    tcp::resolver resolver;
    asio::steady_timer deadline;
    // Atomic because state() reads it from any thread and connect() moves it from Idle to
    // Connecting on the caller's thread; the other changes happen on the strand.
    std::atomic<State> state{State::Idle};
    mutable std::mutex failureMutex; // guards failureKind, read from any thread
    std::string failureKind;

    // Options, fixed before connect.
    float keepAlive = 15.0f;
    size_t maxMessage = 16u << 20;
    std::string extraCa;

    Address address;
    std::chrono::milliseconds timeout{10000};
    net::CancellationToken cancel;
    net::CancellationToken::Registration cancelRegistration = 0;
    // Declared before tls so that it is destroyed after the stream that was built from it.
    std::unique_ptr<asio::ssl::context> tlsContext;
    std::unique_ptr<PlainSocket> plain;
    std::unique_ptr<TlsSocket> tls;

    struct Write {
        // Shared with the completion handler of the write, so the bytes stay valid even when
        // failWrites drops the queue entry while the socket is still using them.
        std::shared_ptr<std::string> text;
        std::function<void(bool)> done;
    };
    std::deque<Write> writes;
    // True from the start of a write until the queue runs dry or is flushed; it keeps a second
    // async_write from overlapping the first, which Beast forbids.
    bool writing = false;
    bool reading = false;
    bool closeStarted = false;

    Impl() : strand(asio::make_strand(net::detail::ioContext())), resolver(strand), deadline(strand) {}

    // Calls f with whichever stream exists. The two have different types, so f must be a generic
    // lambda. Before resolved() has created a stream, nothing is called.
    template <class F> void withSocket(F&& f) {
        if (plain)
            f(*plain);
        else if (tls)
            f(*tls);
    }

    // The first kind recorded wins, so errors that merely follow from closing the socket cannot
    // hide the original cause.
    void setFailure(const std::string& kind) {
        std::lock_guard<std::mutex> lock(failureMutex);
        if (failureKind.empty()) failureKind = kind;
    }

    // Ends the connection at once: pending operations complete with errors.
    void fail(const std::string& kind) {
        // Makes a second call harmless, for instance when the aborted read and write both report
        // errors after the socket was closed.
        if (state == State::Closed) return;
        // Recorded before the state changes, so a thread that sees Closed also finds the reason in
        // failure().
        setFailure(kind);
        state = State::Closed;
        cancel.unsubscribe(cancelRegistration);
        cancelRegistration = 0;
        resolver.cancel();
        deadline.cancel();
        error_code ignored;
        if (plain) beast::get_lowest_layer(*plain).socket().close(ignored);
        if (tls) beast::get_lowest_layer(*tls).socket().close(ignored);
        failWrites();
    }

    // Reports false for each queued write, including the one in flight, whose entry stays at the
    // front until its handler runs.
    void failWrites() {
        // The queue is emptied before the callbacks run, because a callback may call writeText,
        // which can run at once on this strand and must not meet a deque that is being walked.
        auto pending = std::move(writes);
        writes.clear();
        writing = false;
        for (auto& w : pending)
            if (w.done) w.done(false);
    }

    // --- Connecting ---
    void start(const std::string& url) {
        if (!parseAddress(url, address)) {
            fail("InvalidUrl");
            return;
        }
        auto self = shared_from_this();
        deadline.expires_after(timeout);
        deadline.async_wait(asio::bind_executor(strand, [self](error_code ec) {
            // Cancelling the timer normally gives an error here, but an expiry already queued
            // still arrives without one, so the state is tested too.
            if (!ec && self->state == State::Connecting) self->fail("Timeout");
        }));
        // A weak pointer, so that a long-lived token does not keep a finished connection alive.
        // The callback runs on the cancelling thread, hence the post to the strand before any
        // field is touched.
        std::weak_ptr<Impl> weak = self;
        cancelRegistration = cancel.subscribe([weak] {
            if (auto s = weak.lock())
                asio::post(s->strand, [s] {
                    if (s->state == State::Connecting) s->fail("Cancelled");
                });
        });
        if (state != State::Connecting) return; // the token had already fired
        resolver.async_resolve(address.host, address.port,
                               asio::bind_executor(strand, [self](error_code ec, tcp::resolver::results_type r) {
                                   self->resolved(ec, std::move(r));
                               }));
    }

    // Builds the stream only now, once the scheme and the endpoints are known. Exactly one of
    // plain and tls is set, and the other stays null for the life of the object.
    void resolved(error_code ec, tcp::resolver::results_type results) {
        if (state != State::Connecting) return;
        if (ec) return fail(kindOf(ec));
        auto self = shared_from_this();
        auto onConnect =
            asio::bind_executor(strand, [self](error_code e, const tcp::endpoint&) { self->connected(e); });
        if (address.tls) {
            tlsContext = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
            error_code caError;
            // caError is not examined: if no usable root certificate gets loaded, peer
            // verification fails the handshake later, as TlsError.
            tlsContext->set_default_verify_paths(caError);
            if (!extraCa.empty()) tlsContext->load_verify_file(extraCa, caError);
            tlsContext->set_verify_mode(asio::ssl::verify_peer);
            tls = std::make_unique<TlsSocket>(strand, *tlsContext);
            auto& ssl = tls->next_layer();
            // verify_peer alone checks only the certificate chain; this callback also requires the
            // certificate to match the host that was asked for. The next call sends that name in
            // the handshake, so that a server with several hosts can choose its certificate.
            ssl.set_verify_callback(asio::ssl::host_name_verification(address.host));
            SSL_set_tlsext_host_name(ssl.native_handle(), address.host.c_str());
            beast::get_lowest_layer(*tls).async_connect(results, onConnect);
        } else {
            plain = std::make_unique<PlainSocket>(strand);
            beast::get_lowest_layer(*plain).async_connect(results, onConnect);
        }
    }

    void connected(error_code ec) {
        if (state != State::Connecting) return;
        if (ec) return fail(kindOf(ec));
        error_code ignored;
        auto self = shared_from_this();
        if (tls) {
            // Turns off Nagle's algorithm so that small messages are not held back; failure to set
            // it is harmless and ignored.
            beast::get_lowest_layer(*tls).socket().set_option(tcp::no_delay(true), ignored);
            tls->next_layer().async_handshake(asio::ssl::stream_base::client,
                                              asio::bind_executor(strand, [self](error_code e) {
                                                  if (self->state != State::Connecting) return;
                                                  if (e) return self->fail("TlsError");
                                                  self->upgrade();
                                              }));
        } else {
            beast::get_lowest_layer(*plain).socket().set_option(tcp::no_delay(true), ignored);
            upgrade();
        }
    }

    // Sends the HTTP upgrade request over the connected stream, after the TLS handshake if there
    // is one.
    void upgrade() {
        auto self = shared_from_this();
        withSocket([&](auto& ws) {
            // The deadline timer bounds the handshake; Beast's own timer takes over once open.
            websocket::stream_base::timeout t{};
            t.handshake_timeout = websocket::stream_base::none();
            t.idle_timeout = websocket::stream_base::none();
            t.keep_alive_pings = false;
            ws.set_option(t);
            ws.read_message_max(maxMessage);
            ws.async_handshake(address.hostHeader, address.target,
                               asio::bind_executor(strand, [self](error_code e) { self->upgraded(e); }));
        });
    }

    // The attempt has succeeded, so the deadline and the token lose their hold: from here a
    // cancelled token no longer ends the connection; close() does.
    void upgraded(error_code ec) {
        if (state != State::Connecting) return;
        if (ec) return fail(kindOf(ec));
        deadline.cancel();
        cancel.unsubscribe(cancelRegistration);
        cancelRegistration = 0;
        withSocket([&](auto& ws) {
            // Pings after keepAlive seconds of silence; a peer silent for twice that is gone. A close
            // handshake gets five seconds.
            websocket::stream_base::timeout t{};
            t.handshake_timeout = std::chrono::seconds(5);
            if (keepAlive > 0.0f) {
                // Beast pings after half of the idle timeout, hence the doubling: 15 seconds gives
                // 30000 ms, with a ping after 15 seconds of silence and a timeout after 30.
                t.idle_timeout = std::chrono::milliseconds(static_cast<int64_t>(keepAlive * 2000.0f));
                t.keep_alive_pings = true;
            } else {
                t.idle_timeout = websocket::stream_base::none();
                t.keep_alive_pings = false;
            }
            ws.set_option(t);
        });
        state = State::Open;
        // Sends what was queued by writeText while the attempt was still running.
        if (!writes.empty() && !writing) nextWrite();
    }

    // --- Reading and writing ---
    void read(void* buffer, size_t size, ReadDone done) {
        // Reading stays allowed while Closing, since data from the peer may still arrive. A read
        // that overlaps another is refused at once and leaves the running one alone.
        if ((state != State::Open && state != State::Closing) || reading) {
            done(false, 0, false);
            return;
        }
        reading = true;
        auto self = shared_from_this();
        withSocket([&](auto& ws) {
            ws.async_read_some(asio::buffer(buffer, size),
                               asio::bind_executor(strand, [self, done = std::move(done)](error_code ec, size_t n) {
                                   // Cleared before done runs, so that done may start the next
                                   // read itself.
                                   self->reading = false;
                                   if (ec) {
                                       // Fails first, so that done already sees the Closed state
                                       // and the reason.
                                       self->fail(kindOf(ec));
                                       done(false, n, false);
                                       return;
                                   }
                                   bool complete = false;
                                   // Tells whether the piece just read was the last of its
                                   // message; a message larger than the buffer takes several
                                   // reads, and only the final one reports true.
                                   self->withSocket([&](auto& s) { complete = s.is_message_done(); });
                                   done(true, n, complete);
                               }));
        });
    }

    // Accepts text while Connecting too and keeps it for upgraded(); in the other states done gets
    // false immediately.
    void write(std::string text, std::function<void(bool)> done) {
        if (state != State::Open && state != State::Connecting) {
            if (done) done(false);
            return;
        }
        writes.push_back({std::make_shared<std::string>(std::move(text)), std::move(done)});
        if (state == State::Open && !writing) nextWrite();
    }

    void nextWrite() {
        if (writes.empty()) {
            writing = false;
            return;
        }
        // Reached when close() arrived during the previous write: that write was allowed to
        // finish, but the ones behind it are reported as failed.
        if (state != State::Open) return failWrites();
        writing = true;
        auto self = shared_from_this();
        auto text = writes.front().text;
        withSocket([&](auto& ws) {
            ws.text(true);
            ws.async_write(asio::buffer(*text), asio::bind_executor(strand, [self, text](error_code ec, size_t) {
                               if (self->writes.empty()) return; // failed and flushed meanwhile
                               // Taken off the queue before fail() runs, since failWrites would
                               // otherwise report this write and its callback would run twice.
                               auto w = std::move(self->writes.front());
                               self->writes.pop_front();
                               if (ec) {
                                   self->fail(kindOf(ec));
                                   if (w.done) w.done(false);
                                   return;
                               }
                               // writing is still true here, so a writeText made from inside the
                               // callback only joins the queue, and nextWrite then picks it up in
                               // order.
                               if (w.done) w.done(true);
                               self->nextWrite();
                           }));
        });
    }

    // --- Closing ---
    void startClose(int code, std::string reason) {
        if (state == State::Connecting || state == State::Idle) return fail("Cancelled");
        if (state != State::Open || closeStarted) return;
        closeStarted = true;
        // From here write() refuses new text.
        state = State::Closing;
        auto self = shared_from_this();
        withSocket([&](auto& ws) {
            websocket::close_reason why(static_cast<websocket::close_code>(code), reason);
            ws.async_close(why, asio::bind_executor(strand, [self](error_code) {
                               // Runs once the close handshake ends, whether well or with an error
                               // or timeout, and the result is the same. If a read failed in the
                               // meantime, the kind it recorded is kept.
                               error_code ignored;
                               if (self->plain) beast::get_lowest_layer(*self->plain).socket().close(ignored);
                               if (self->tls) beast::get_lowest_layer(*self->tls).socket().close(ignored);
                               self->setFailure("Closed");
                               self->state = State::Closed;
                               self->failWrites();
                           }));
        });
    }
};

// --- Public face ---
WebSocketClient::WebSocketClient() : impl_(std::make_shared<Impl>()) {}

// Only posts the close and returns. The captured pointer keeps the state alive until the close has
// run, and pending handlers keep it longer if needed.
WebSocketClient::~WebSocketClient() {
    auto impl = impl_;
    asio::post(impl->strand, [impl] { impl->startClose(1000, ""); });
}

// The options are posted to the same strand as connect(), so those set earlier by the same thread
// are in place before start() runs.
void WebSocketClient::setKeepAlive(float seconds) {
    auto impl = impl_;
    asio::post(impl->strand, [impl, seconds] { impl->keepAlive = seconds; });
}

void WebSocketClient::setMaxMessageSize(size_t bytes) {
    auto impl = impl_;
    asio::post(impl->strand, [impl, bytes] { impl->maxMessage = bytes; });
}

void WebSocketClient::setExtraCaFile(std::string pemPath) {
    auto impl = impl_;
    asio::post(impl->strand, [impl, p = std::move(pemPath)]() mutable { impl->extraCa = std::move(p); });
}

void WebSocketClient::connect(const std::string& url, float timeoutSeconds, net::CancellationToken cancel) {
    State expected = State::Idle;
    // The exchange lets one caller through even if several threads call at once. A client never
    // returns to Idle, so a new attempt needs a new client.
    if (!impl_->state.compare_exchange_strong(expected, State::Connecting)) return; // one attempt per client
    auto impl = impl_;
    // Zero or negative timeouts become 1 ms; 2.5 seconds becomes 2500 ms.
    auto ms = std::chrono::milliseconds(static_cast<int64_t>(std::max(0.001f, timeoutSeconds) * 1000.0f));
    asio::post(impl->strand, [impl, url, ms, cancel] {
        impl->timeout = ms;
        impl->cancel = cancel;
        impl->start(url);
    });
}

WebSocketClient::State WebSocketClient::state() const {
    return impl_->state.load();
}

std::string WebSocketClient::failure() const {
    std::lock_guard<std::mutex> lock(impl_->failureMutex);
    return impl_->failureKind;
}

void WebSocketClient::readSome(void* buffer, size_t size, ReadDone done) {
    auto impl = impl_;
    // dispatch runs the read at once when already on the strand, so a completion can ask for the
    // next piece without another trip through the queue.
    asio::dispatch(impl->strand, [impl, buffer, size, done = std::move(done)]() mutable {
        impl->read(buffer, size, std::move(done));
    });
}

void WebSocketClient::writeText(std::string text, std::function<void(bool)> done) {
    auto impl = impl_;
    asio::dispatch(impl->strand, [impl, t = std::move(text), done = std::move(done)]() mutable {
        impl->write(std::move(t), std::move(done));
    });
}

void WebSocketClient::close(int code, std::string reason) {
    auto impl = impl_;
    asio::post(impl->strand, [impl, code, r = std::move(reason)]() mutable { impl->startClose(code, std::move(r)); });
}
