// HTTP and HTTPS requests on one worker thread (libcurl's multi interface). Requests never block the
// caller: results wait until poll() delivers them on the calling (main) thread as (status, body), with
// status 0 when no answer came (no connection, time-out, refused certificate, cancelled transfer, body too
// large). Certificates are always verified; only http:// and https:// are spoken, redirects included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class HttpClient {
public:
    using Done = std::function<void(int status, std::string body)>;
    // Bytes received so far and the announced total (-1 when the server did not say).
    using Progress = std::function<void(int64_t received, int64_t total)>;
    using RequestId = uint64_t;

    static constexpr size_t kMaxBody = 16u << 20; // larger answers to get/post fail with status 0

    // The process's client; its worker starts on first use.
    static HttpClient& shared();

    RequestId get(const std::string& url, float timeoutSeconds, Done done);
    // Sends body as application/json.
    RequestId post(const std::string& url, std::string jsonBody, float timeoutSeconds, Done done);
    // Streams the answer into path (through path + ".part", renamed when the answer is a 2xx; removed
    // otherwise). The body handed to done is empty. Fails when no byte arrives for stallSeconds.
    RequestId download(const std::string& url, const std::string& path, Progress progress, Done done,
                       float stallSeconds = 30.0f);
    // The request's callbacks will not run; a transfer in flight is stopped.
    void cancel(RequestId id);

    // Runs the callbacks of finished requests and the latest progress of downloads. Main thread, once a
    // frame; callbacks may start new requests.
    void poll();
    size_t pending() const; // requests started and not yet delivered

    // Trusted in addition to the system store (private servers, tests).
    void setExtraCaFile(std::string pemPath);

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};
