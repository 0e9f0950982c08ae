// A WebSocket client (ws:// and wss://) on the process's network I/O thread. Every method may be called
// from any thread; completions run on the I/O thread. TLS certificates are always verified against the
// system's trust store (plus an optional extra file). The socket URL is never logged: it may carry a token.
#pragma once

#include "platform/net/Tasks.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class WebSocketClient {
public:
    enum class State { Idle, Connecting, Open, Closing, Closed };

    WebSocketClient();
    // Abandons the connection: an attempt is aborted, an open socket gets a normal close without waiting.
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // Options, before connect().
    void setKeepAlive(float seconds);         // ping after this long without traffic; 0 disables (default 15)
    void setMaxMessageSize(size_t bytes);     // longer incoming messages fail the connection (default 16 MiB)
    void setExtraCaFile(std::string pemPath); // trusted in addition to the system store (private servers)

    // Starts an attempt and returns at once. It fails with failure() "Timeout" after timeoutSeconds, with
    // "Cancelled" when the token fires first, else with the kind of error met ("InvalidUrl",
    // "HostNotFound", "ConnectionRefused", "TlsError", "HandshakeRejected", "NetworkError").
    void connect(const std::string& url, float timeoutSeconds, net::CancellationToken cancel = {});

    State state() const;
    bool isOpen() const { return state() == State::Open; }
    // The kind of the failure that ended the attempt or the connection; empty while none.
    std::string failure() const;

    // Reads the next piece of the current message, at most `size` bytes, into buffer (which must stay
    // valid until done runs). done(ok, bytes, messageDone): ok is false once the socket failed, the peer
    // closed it (a close frame) or close() was called. One read at a time.
    using ReadDone = std::function<void(bool ok, size_t bytes, bool messageDone)>;
    void readSome(void* buffer, size_t size, ReadDone done);
    // Sends one whole text message. Writes leave in the order they were given.
    void writeText(std::string text, std::function<void(bool ok)> done = {});
    // Starts a normal close with status and reason without waiting for it; errors are ignored.
    void close(int code = 1000, std::string reason = "");

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};
