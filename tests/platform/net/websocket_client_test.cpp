// The WebSocket client and the I/O-thread plumbing against a real Beast server on 127.0.0.1.
#include "platform/net/LoopbackServer.h"
#include "platform/net/Tasks.h"
#include "platform/net/WebSocketClient.h"

#include "CarpetaPrueba.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace {

using loopback::waitFor;

// A receive loop on the I/O thread that joins pieces into messages, as game code drives the client.
struct Receiver {
    // Shared ownership keeps the client alive for as long as the loop may call it.
    std::shared_ptr<WebSocketClient> ws;
    // One read at a time fills this buffer. The next read is asked for only after the bytes have
    // been copied out, so nothing is overwritten unread.
    std::vector<char> buffer;
    // Touched only inside the read callback, so it needs no lock. The test thread sees finished
    // messages through the queue.
    std::string partial;
    net::ConcurrentQueue<std::string> messages;
    std::atomic<int> pieces{0};
    std::atomic<bool> ended{false};
    std::atomic<bool> started{false};

    Receiver(std::shared_ptr<WebSocketClient> w, size_t bufferSize) : ws(std::move(w)), buffer(bufferSize) {}
    // The read in flight refers to this object: the loop ends before it goes.
    ~Receiver() {
        // A loop that never started would never set ended, and the wait below would run to its
        // time limit.
        if (!started) return;
        // Closing makes the pending read complete with ok false, which sets ended. If the peer has
        // already ended the loop, the wait returns on its first check.
        ws->close();
        waitFor([this] { return ended.load(); });
    }

    // Asks for one read, and the callback calls it again after each piece, so a single call from
    // the test keeps the loop going until a read fails.
    void start() {
        started = true;
        ws->readSome(buffer.data(), buffer.size(), [this](bool ok, size_t n, bool done) {
            // A failed read asks for no further one, and a message still incomplete at that point
            // is not pushed.
            if (!ok) {
                ended = true;
                return;
            }
            pieces++;
            partial.append(buffer.data(), n);
            if (done) {
                // A moved-from string has an unspecified value, so the clear() is what guarantees
                // that the next message starts empty. An empty message arrives as a done piece of
                // 0 bytes and is pushed as "".
                messages.push(std::move(partial));
                partial.clear();
            }
            start();
        });
    }
};

// Returns once the attempt has ended either way, or when the wait itself gives up, so callers must
// check the state or failure() before using the socket.
std::shared_ptr<WebSocketClient> openTo(const std::string& url, float timeout = 5.0f) {
    auto ws = std::make_shared<WebSocketClient>();
    ws->connect(url, timeout);
    waitFor([&] { return ws->state() != WebSocketClient::State::Connecting; });
    return ws;
}

// A port nothing listens on: bound once, then released.
int closedPort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    // The port has to be read before close(), because a closed acceptor has no local endpoint to
    // ask.
    int port = a.local_endpoint().port();
    a.close();
    return port;
}

std::string scratchDir(const std::string& name) {
    return CarpetaDeEstaPrueba("net-" + name).string();
}

TEST(WebSocketClientTest, FragmentedAndLargeMessagesArriveWholeAndOnce) {
    loopback::Server server;
    auto ws = openTo(server.wsUrl() + "/ws?a=1");
    ASSERT_TRUE(ws->isOpen()) << ws->failure();
    Receiver rx(ws, 64);
    rx.start();

    std::string big(200000, 'x');
    big.replace(1000, 4, "\xC3\xA9\xC3\xB1"); // multi-byte characters straddling frame edges
    server.sendText("{\"t\":\"uno\"}", 3);
    server.sendText(big, 7001);
    server.sendText("");
    // The queue must hold all three messages before the pops below, which dereference tryPop()
    // without checking it.
    ASSERT_TRUE(waitFor([&] { return rx.messages.size() == 3; }));
    EXPECT_EQ(*rx.messages.tryPop(), "{\"t\":\"uno\"}");
    EXPECT_EQ(*rx.messages.tryPop(), big);
    EXPECT_EQ(*rx.messages.tryPop(), "");
    // 200000 bytes through a 64-byte buffer take at least 3125 reads, so a count above 3000 shows
    // that the large message was joined from pieces.
    EXPECT_GT(rx.pieces.load(), 3000); // really read in pieces through the small buffer
    EXPECT_EQ(server.targets().at(0), "/ws?a=1");
}

TEST(WebSocketClientTest, TextsLeaveInOrderAndCloseSaysAdios) {
    loopback::Server server;
    auto ws = openTo(server.wsUrl());
    ASSERT_TRUE(ws->isOpen());
    Receiver rx(ws, 1024);
    rx.start();
    std::atomic<int> sent{0};
    // The writes are issued without waiting for one another, so keeping them in order is the
    // client's job. Adding the bool counts successes only, so 50 means that no write failed.
    for (int i = 0; i < 50; i++) ws->writeText("m" + std::to_string(i), [&](bool ok) { sent += ok; });
    ASSERT_TRUE(waitFor([&] { return server.received().size() == 50; }));
    auto got = server.received();
    for (int i = 0; i < 50; i++) EXPECT_EQ(got[static_cast<size_t>(i)], "m" + std::to_string(i));
    EXPECT_EQ(sent.load(), 50);

    ws->close(1000, "adios");
    ASSERT_TRUE(waitFor([&] { return rx.ended.load(); }));
    // The server notes the close on its own side, so the test waits for the entry before reading
    // index 0.
    ASSERT_TRUE(waitFor([&] { return !server.closes().empty(); }));
    EXPECT_EQ(server.closes()[0].code, 1000);
    EXPECT_EQ(server.closes()[0].reason, "adios");
    EXPECT_EQ(ws->state(), WebSocketClient::State::Closed);
    // Starts true, so only a callback that reports false can end the wait. A write after close
    // must still call back.
    std::atomic<bool> late{true};
    ws->writeText("tarde", [&](bool ok) { late = ok; });
    ASSERT_TRUE(waitFor([&] { return !late; }));
}

TEST(WebSocketClientTest, PeerCloseAndDropEndTheReadLoop) {
    loopback::Server server;
    // Both rounds share one server, and each opens a fresh connection, which is the newest one
    // when it is closed or dropped.
    for (bool drop : {false, true}) {
        auto ws = openTo(server.wsUrl());
        ASSERT_TRUE(ws->isOpen());
        Receiver rx(ws, 256);
        rx.start();
        server.sendText("antes");
        if (drop)
            server.dropNewest();
        else
            server.closeNewest(1001);
        ASSERT_TRUE(waitFor([&] { return rx.ended.load(); })) << "drop=" << drop;
        // The text sent just before the end must still be delivered, whether the peer closes in
        // order or simply drops the connection.
        EXPECT_EQ(rx.messages.size(), 1u);
        EXPECT_FALSE(ws->isOpen());
        EXPECT_FALSE(ws->failure().empty());
    }
}

TEST(WebSocketClientTest, FailedAttemptsNameTheirKind) {
    loopback::Server silent(loopback::Server::Mode::SilentAccept);
    struct Case {
        std::string url;
        float timeout;
        const char* kind;
    };
    // The last four fail on the URL alone: a scheme other than WebSocket, no scheme or host, user
    // information before the host, and a port above 65535.
    const Case cases[] = {
        {"ws://127.0.0.1:" + std::to_string(closedPort()) + "/ws", 5.0f, "ConnectionRefused"},
        {silent.wsUrl() + "/ws", 0.3f, "Timeout"},
        {"http://127.0.0.1/ws", 5.0f, "InvalidUrl"},
        {"/ws?modo=coop", 5.0f, "InvalidUrl"},
        {"ws://usuario@127.0.0.1/ws", 5.0f, "InvalidUrl"},
        {"ws://127.0.0.1:99999/ws", 5.0f, "InvalidUrl"},
    };
    for (const Case& c : cases) {
        auto start = std::chrono::steady_clock::now();
        auto ws = openTo(c.url, c.timeout);
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(ws->state(), WebSocketClient::State::Closed) << c.url;
        EXPECT_EQ(ws->failure(), c.kind) << c.url;
        // The margin of one second covers scheduling. The silent server's 0.3 s attempt must end
        // within 1.3 s, so a client that ignored its own timeout would fail here.
        EXPECT_LT(took, c.timeout + 1.0) << c.url;
    }
}

TEST(WebSocketClientTest, CancellingAnAttemptEndsItAtOnce) {
    loopback::Server silent(loopback::Server::Mode::SilentAccept);
    net::CancellationSource cts;
    auto ws = std::make_shared<WebSocketClient>();
    // The attempt has a 10 s limit and the wait below only 1 s, so a timeout can't be mistaken for
    // the cancellation.
    ws->connect(silent.wsUrl(), 10.0f, cts.token());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ws->state(), WebSocketClient::State::Connecting);
    cts.cancel();
    ASSERT_TRUE(waitFor([&] { return ws->state() == WebSocketClient::State::Closed; }, 1.0));
    EXPECT_EQ(ws->failure(), "Cancelled");
}

TEST(WebSocketClientTest, KeepAlivePingsHoldAQuietConnectionOpen) {
    loopback::Server server;
    auto ws = std::make_shared<WebSocketClient>();
    // Set before connect(), so it is in place when the connection opens. At 0.1 s, a pause of 700
    // ms has room for about seven pings. Asking for three leaves slack for a busy machine.
    ws->setKeepAlive(0.1f);
    ws->connect(server.wsUrl(), 5.0f);
    ASSERT_TRUE(waitFor([&] { return ws->isOpen(); }));
    Receiver rx(ws, 256);
    rx.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_TRUE(ws->isOpen());
    EXPECT_GE(server.pings(), 3);
}

TEST(WebSocketClientTest, SecureSocketsVerifyTheCertificate) {
    auto cert = loopback::Certificate::make(scratchDir("wss"));
    loopback::Server server(loopback::Server::Mode::Normal, &cert);

    auto untrusted = openTo(server.wsUrl());
    EXPECT_EQ(untrusted->failure(), "TlsError");

    auto trusted = std::make_shared<WebSocketClient>();
    // The CA file must be set before connect(), since the certificate is checked while connecting.
    trusted->setExtraCaFile(cert.certPath);
    trusted->connect(server.wsUrl(), 5.0f);
    ASSERT_TRUE(waitFor([&] { return trusted->state() != WebSocketClient::State::Connecting; }));
    ASSERT_TRUE(trusted->isOpen()) << trusted->failure();
    Receiver rx(trusted, 128);
    rx.start();
    server.sendText("{\"t\":\"hola\"}", 5);
    ASSERT_TRUE(waitFor([&] { return rx.messages.size() == 1; }));
    EXPECT_EQ(*rx.messages.tryPop(), "{\"t\":\"hola\"}");

    // The right certificate for the wrong name is refused too.
    auto wrongName = std::make_shared<WebSocketClient>();
    wrongName->setExtraCaFile(cert.certPath);
    // Port and CA file are the ones that just worked. Only the host name differs, so the failure
    // comes from the name check.
    wrongName->connect("wss://localhost:" + std::to_string(server.port()), 5.0f);
    ASSERT_TRUE(waitFor([&] { return wrongName->state() != WebSocketClient::State::Connecting; }));
    EXPECT_EQ(wrongName->failure(), "TlsError");
}

TEST(IoSemaphoreTest, WaitsCompleteOnTheIoThreadByCountOrCancellation) {
    net::IoSemaphore sem(1);
    net::CancellationSource cts;
    // -1 means no callback yet, 0 a failed wait and 1 a granted one. It is set back to -1 before
    // each new wait so that an old answer can't pass for the new one.
    std::atomic<int> result{-1};
    std::atomic<bool> onIo{false};
    sem.waitAsync(cts.token(), [&](bool ok) {
        // Stored before result, so a test thread that has seen result become 1 also sees the final
        // value of onIo.
        onIo = net::onIoThread();
        result = ok;
    });
    ASSERT_TRUE(waitFor([&] { return result.load() == 1; }));
    EXPECT_TRUE(onIo.load());

    // No count: the waiter is held until a release.
    result = -1;
    sem.waitAsync(cts.token(), [&](bool ok) { result = ok; });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(result.load(), -1);
    sem.release();
    ASSERT_TRUE(waitFor([&] { return result.load() == 1; }));
    // The release went to the held waiter and was not also added to the count.
    EXPECT_EQ(sem.count(), 0);

    // Cancellation ends a held wait with false; a later wait on the cancelled token fails at once.
    result = -1;
    sem.waitAsync(cts.token(), [&](bool ok) { result = ok; });
    cts.cancel();
    ASSERT_TRUE(waitFor([&] { return result.load() == 0; }));
    result = -1;
    // Raises the count to 1 first, so the next wait could be granted if its token were live. The
    // failure shows that cancellation comes before an available count.
    sem.release();
    sem.waitAsync(cts.token(), [&](bool ok) { result = ok; });
    ASSERT_TRUE(waitFor([&] { return result.load() == 0; }));
    EXPECT_EQ(sem.count(), 1); // the count is kept for a live token
}

} // namespace
