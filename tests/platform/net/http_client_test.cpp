// The HTTP client against a real Beast HTTP server on 127.0.0.1: answers, failures as status 0,
// main-thread delivery, cancellation, downloads and certificate checks.
#include "platform/net/HttpClient.h"
#include "platform/net/LoopbackServer.h"

#include "CarpetaPrueba.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

using loopback::HttpRequest;
using loopback::HttpResponse;

// Whether a callback ran is told by the std::optional around this, not by the status, because a
// failed request also delivers a result, with status 0.
struct Result {
    int status = -1;
    std::string body;
};

// Polls the client the way the frame loop does until the callback ran.
bool pollUntil(HttpClient& http, const std::optional<Result>& r, double seconds = 5.0) {
    // poll() runs before the check inside the same predicate, so an answer delivered by this pass
    // ends the wait at once. The callbacks run on the test's own thread, which is why they can
    // write plain locals without a lock.
    return loopback::waitFor(
        [&] {
            http.poll();
            return r.has_value();
        },
        seconds);
}

std::string scratch(const std::string& name) {
    return (CarpetaDeEstaPrueba("http") / name).string();
}

std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // /eco returns the method, content type and body, so a test can see what the client really
        // sent. /grande is ten bytes over kMaxBody, and any other target gets a 404 that has a
        // body.
        server.setHttpHandler([](const HttpRequest& r) -> HttpResponse {
            if (r.target == "/salas") return {200, "{\"coop\":3}", 0};
            if (r.target == "/eco") return {200, r.method + " " + r.contentType + " " + r.body, 0};
            if (r.target == "/lento") return {200, "tarde", 1500};
            if (r.target == "/grande") return {200, std::string(HttpClient::kMaxBody + 10, 'a'), 0};
            if (r.target == "/paquete") return {200, std::string(300000, 'p'), 0};
            return {404, "{\"error\":\"no existe\"}", 0};
        });
    }
    // Members are destroyed in reverse order, so the client goes first, while its server still
    // exists.
    loopback::Server server;
    HttpClient http;
};

TEST_F(HttpClientTest, AnswersArriveOnPollWithStatusAndBody) {
    std::optional<Result> got, posted, missing;
    http.get(server.httpUrl() + "/salas", 5.0f, [&](int s, std::string b) { got = Result{s, b}; });
    http.post(server.httpUrl() + "/eco", "{\"a\":1}", 5.0f, [&](int s, std::string b) { posted = Result{s, b}; });
    http.get(server.httpUrl() + "/nada", 5.0f, [&](int s, std::string b) { missing = Result{s, b}; });
    // Nothing runs until the main thread polls.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The pause gives the loopback server time to answer, so empty results here show that finished
    // answers wait for poll(). Until then all three still count as pending.
    EXPECT_FALSE(got || posted || missing);
    EXPECT_EQ(http.pending(), 3u);
    ASSERT_TRUE(pollUntil(http, got));
    ASSERT_TRUE(pollUntil(http, posted));
    ASSERT_TRUE(pollUntil(http, missing));
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "{\"coop\":3}");
    // The test passes no content type, so the one echoed here was put there by the client.
    EXPECT_EQ(posted->body, "POST application/json; charset=utf-8 {\"a\":1}");
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, "{\"error\":\"no existe\"}");
    EXPECT_EQ(http.pending(), 0u);
}

TEST_F(HttpClientTest, NoAnswerIsStatusZero) {
    boost::asio::io_context io;
    // Port 0 lets the system pick a free port. Closing the acceptor then leaves a URL with a real
    // port number and no listener behind it.
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    std::string closed = "http://127.0.0.1:" + std::to_string(a.local_endpoint().port()) + "/salas";
    a.close();
    struct Case {
        std::string url;
        float timeout;
    };
    const Case cases[] = {
        {closed, 5.0f},
        {server.httpUrl() + "/lento", 0.3f},  // time-out
        {server.httpUrl() + "/grande", 5.0f}, // over the size limit
        {"file:///etc/passwd", 5.0f},         // not an http scheme
        {"/salas", 5.0f},                     // no service address
    };
    // Each case has its own result, so an earlier answer can't satisfy a later wait. Status 0
    // comes with an empty body, unlike the 404 above, which is an answer and keeps its text.
    for (const Case& c : cases) {
        std::optional<Result> r;
        http.get(c.url, c.timeout, [&](int s, std::string b) { r = Result{s, b}; });
        ASSERT_TRUE(pollUntil(http, r)) << c.url;
        EXPECT_EQ(r->status, 0) << c.url;
        EXPECT_TRUE(r->body.empty()) << c.url;
    }
}

TEST_F(HttpClientTest, CancelledRequestsNeverCallBack) {
    bool called = false;
    auto id = http.get(server.httpUrl() + "/lento", 5.0f, [&](int, std::string) { called = true; });
    http.cancel(id);
    std::optional<Result> after;
    http.get(server.httpUrl() + "/salas", 5.0f, [&](int s, std::string b) { after = Result{s, b}; });
    ASSERT_TRUE(pollUntil(http, after));
    // /lento would answer after 1500 ms. Waiting 1700 ms and polling once more would deliver that
    // answer if the cancel had not held.
    std::this_thread::sleep_for(std::chrono::milliseconds(1700));
    http.poll();
    EXPECT_FALSE(called);
    EXPECT_EQ(http.pending(), 0u);
}

TEST_F(HttpClientTest, DownloadsWriteTheFileOnlyWhenTheAnswerIsGood) {
    std::string path = scratch("paquete.bin");
    // A file left by an earlier run could otherwise pass the content check.
    std::filesystem::remove(path);
    std::optional<Result> r;
    int64_t lastSeen = 0, total = 0;
    http.download(
        server.httpUrl() + "/paquete", path,
        [&](int64_t got, int64_t all) {
            // Progress may repeat a value but must not go back. Starting from 0 also rules out a
            // negative first report.
            EXPECT_GE(got, lastSeen);
            lastSeen = got;
            total = all;
        },
        [&](int s, std::string b) {
            r = Result{s, b};
        });
    ASSERT_TRUE(pollUntil(http, r));
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(readAll(path), std::string(300000, 'p'));
    EXPECT_EQ(total, 300000);
    // The .part name must be gone after success and, further down, after a 404 too.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    std::string missing = scratch("no.bin");
    std::optional<Result> bad;
    // The empty braces pass no progress callback, so a download has to work without one.
    http.download(server.httpUrl() + "/no", missing, {}, [&](int s, std::string b) { bad = Result{s, b}; });
    ASSERT_TRUE(pollUntil(http, bad));
    EXPECT_EQ(bad->status, 404);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(std::filesystem::exists(missing + ".part"));
}

TEST(HttpsTest, CertificatesAreVerified) {
    auto cert = loopback::Certificate::make(CarpetaDeEstaPrueba("https").string());
    // The server gets a pointer to the certificate, so the certificate is declared first and
    // outlives it.
    loopback::Server server(loopback::Server::Mode::Normal, &cert);
    server.setHttpHandler([](const HttpRequest&) -> HttpResponse { return {200, "ok", 0}; });
    HttpClient http;
    std::optional<Result> refused;
    http.get(server.httpUrl() + "/salas", 5.0f, [&](int s, std::string b) { refused = Result{s, b}; });
    ASSERT_TRUE(pollUntil(http, refused));
    EXPECT_EQ(refused->status, 0);

    // Client, server and URL stay the same and only the extra CA file is new, so the change from
    // status 0 to 200 can come only from trusting it.
    http.setExtraCaFile(cert.certPath);
    std::optional<Result> trusted;
    http.get(server.httpUrl() + "/salas", 5.0f, [&](int s, std::string b) { trusted = Result{s, b}; });
    ASSERT_TRUE(pollUntil(http, trusted));
    EXPECT_EQ(trusted->status, 200);
    EXPECT_EQ(trusted->body, "ok");
}

} // namespace
