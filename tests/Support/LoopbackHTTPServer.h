#pragma once
// A small HTTP/1.1 server of the test's own on 127.0.0.1 (a port the system
// picks), plain or over the TLS module's server context. One request per
// connection unless an answer keeps it open; the test's handler gives each
// answer. Nothing leaves loopback.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct LoopbackAnswer
{
    LoopbackAnswer(std::string sent = {}, bool hold = false) : bytes(std::move(sent)), holdOpen(hold) {}

    std::string bytes; // sent as they stand
    bool holdOpen = false; // then keep the connection open until the server stops
    // Then these, one byte every trickleMs, until they run out or the server
    // stops; the connection stays open as with holdOpen.
    std::string trickle;
    int trickleMs = 0;
    // Then the connection waits for the client's next request (keep-alive).
    bool keepOpen = false;
    // Then the connection is reset (a TCP reset) instead of closed, once the
    // client's side has acknowledged every byte sent.
    bool reset = false;
};

class LoopbackHTTPServer
{
public:
    using Handler = std::function<LoopbackAnswer(const std::string& request)>;
    // With certificateDer and keyDer, the server speaks TLS.
    explicit LoopbackHTTPServer(Handler handler, std::vector<uint8_t> certificateDer = {},
                                std::vector<uint8_t> keyDer = {});
    ~LoopbackHTTPServer();
    LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
    LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;

    int Port() const { return m_Port; }
    // "http[s]://127.0.0.1:<port><path>".
    std::string Url(const char* path) const;
    // The requests received so far, head and body as sent.
    std::vector<std::string> Requests();

    // A whole response with a Content-Length and "Connection: close".
    static std::string Response(int status, const char* reason, const std::string& body,
                                const std::string& extraHeaders = "");
    // The same without "Connection: close", for an answer that keeps the connection open.
    static std::string KeepAliveResponse(int status, const char* reason, const std::string& body);
    // The value of a request's header (the name compared case-insensitively), "" when absent.
    static std::string HeaderOf(const std::string& request, const char* name);
    // A request's body, its chunks joined when it came chunked.
    static std::string BodyOf(const std::string& request);

private:
    void Run();
    void Serve(int fd);

    Handler m_Handler;
    std::vector<uint8_t> m_CertificateDer;
    std::vector<uint8_t> m_KeyDer;
    int m_ListenFd = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::mutex m_Mutex;
    std::vector<std::string> m_Requests;
    std::thread m_Thread;
};
