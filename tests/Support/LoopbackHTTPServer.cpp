/*
 * A small HTTP or HTTPS server on the loopback address for tests, answering with whatever its
 * handler returns. One thread accepts connections and serves them one after another: it collects a
 * request, records it, calls the handler on that same thread and sends the answer, which may then
 * trickle, hold or reset the connection. The recorded requests are shared under a mutex, and an
 * atomic stop flag, polled during socket waits, lets the destructor end the thread.
 */
#include "tests/Support/LoopbackHTTPServer.h"
#include <cerrno>
#include <chrono>
#include <cstring>
#include <strings.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include "Modules/TLS/Public/TLS.h"

namespace
{
// Passed as user data to both TLS callbacks. It lives on Serve's stack, so the TLS context must
// not outlast that call.
struct LoopbackStream
{
    int fd;
    const std::atomic<bool>* stop;
};

// Waits up to 100 ms for the socket; false when the server stops meanwhile.
bool WaitReadable(int fd, const std::atomic<bool>& stop)
{
    while (!stop.load())
    {
        pollfd p{fd, POLLIN, 0};
        // The short timeout bounds how long a stop goes unnoticed. Timeouts and interrupted calls
        // loop again; a hangup also counts as ready, and the following recv or accept reports it.
        const int ready = poll(&p, 1, 100);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
    return false;
}

size_t LoopbackTLSRead(void* userData, uint8_t* buffer, size_t length, TLSErrorState* state)
{
    LoopbackStream& stream = *static_cast<LoopbackStream*>(userData);
    if (!WaitReadable(stream.fd, *stream.stop))
    {
        TLSErrorStateRaise(state, kTLSStreamClosed);
        return 0;
    }
    const ssize_t n = recv(stream.fd, buffer, length, 0);
    // An orderly close and a socket error are both raised as a closed stream.
    if (n <= 0)
    {
        TLSErrorStateRaise(state, kTLSStreamClosed);
        return 0;
    }
    return static_cast<size_t>(n);
}

size_t LoopbackTLSWrite(void* userData, const uint8_t* data, size_t length, TLSErrorState* state)
{
    LoopbackStream& stream = *static_cast<LoopbackStream*>(userData);
    // MSG_NOSIGNAL turns a write to a departed peer into an error instead of a SIGPIPE that would
    // end the test process. Fewer bytes than asked may go out, and the count returned says how
    // many.
    const ssize_t n = send(stream.fd, data, length, MSG_NOSIGNAL);
    if (n < 0)
    {
        TLSErrorStateRaise(state, kTLSStreamClosed);
        return 0;
    }
    return static_cast<size_t>(n);
}

// Waits until the peer has acknowledged every byte sent (or the server
// stops), then makes the socket's close a reset.
void ResetOnClose(int fd, const std::atomic<bool>& stop)
{
    int unacknowledged = 0;
    while (!stop.load() && ioctl(fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Lingering with a zero timeout makes close send a reset and discard unsent data, which is why
    // the loop above first lets the answer arrive.
    const linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
}

// Whether the request text holds its whole head and body.
bool RequestComplete(const std::string& request)
{
    const size_t headEnd = request.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return false;
    std::string head = request.substr(0, headEnd);
    // Only this copy is lowercased, so header names match in any case while the request keeps its
    // own spelling.
    for (char& c : head)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const size_t bodyStart = headEnd + 4;
    if (head.find("transfer-encoding: chunked") != std::string::npos)
        return request.find("0\r\n\r\n", bodyStart) != std::string::npos;
    const size_t lengthAt = head.find("content-length:");
    if (lengthAt == std::string::npos)
        return true;
    // The 15 skips "content-length:" itself, and strtoull skips the blanks after it. For
    // "content-length: 5" the request is complete once five bytes follow the blank line.
    const size_t length = strtoull(head.c_str() + lengthAt + 15, nullptr, 10);
    return request.size() >= bodyStart + length;
}
} // namespace

LoopbackHTTPServer::LoopbackHTTPServer(Handler handler, std::vector<uint8_t> certificateDer,
                                       std::vector<uint8_t> keyDer)
    : m_Handler(std::move(handler)), m_CertificateDer(std::move(certificateDer)), m_KeyDer(std::move(keyDer))
{
    m_ListenFd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(m_ListenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below for Url.
    address.sin_port = 0;
    bind(m_ListenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(m_ListenFd, 16);
    socklen_t size = sizeof(address);
    getsockname(m_ListenFd, reinterpret_cast<sockaddr*>(&address), &size);
    m_Port = ntohs(address.sin_port);
    // Started last, when the socket listens and the port is known: Run uses these members at once,
    // and clients can connect as soon as the constructor returns.
    m_Thread = std::thread([this] { Run(); });
}

LoopbackHTTPServer::~LoopbackHTTPServer()
{
    m_Stop.store(true);
    // The thread must be gone before the listening socket it polls is closed.
    m_Thread.join();
    close(m_ListenFd);
}

std::string LoopbackHTTPServer::Url(const char* path) const
{
    return std::string(m_CertificateDer.empty() ? "http" : "https") + "://127.0.0.1:" + std::to_string(m_Port) + path;
}

std::vector<std::string> LoopbackHTTPServer::Requests()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
}

std::string LoopbackHTTPServer::Response(int status, const char* reason, const std::string& body,
                                         const std::string& extraHeaders)
{
    // The blank line follows extraHeaders directly, so each header in it must end with its own
    // line break, as in "X-Test: 1\r\n".
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

std::string LoopbackHTTPServer::KeepAliveResponse(int status, const char* reason, const std::string& body)
{
    // Content-Length tells the client where the body ends, since no close marks it. The handler
    // sets keepOpen in its answer to match.
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string LoopbackHTTPServer::HeaderOf(const std::string& request, const char* name)
{
    const size_t headEnd = request.find("\r\n\r\n");
    const std::string wanted = name;
    // Starting at the end of the request line skips that line; from then on line marks the end of
    // the header just examined.
    size_t line = request.find("\r\n");
    while (line != std::string::npos && line < headEnd)
    {
        const size_t start = line + 2;
        line = request.find("\r\n", start);
        const size_t colon = request.find(':', start);
        // The name must fill everything before the colon, so "Host" does not match "Hostname". The
        // first match wins, and a missing header looks the same as an empty one.
        if (colon == std::string::npos || colon > line || colon - start != wanted.size() ||
            strncasecmp(request.c_str() + start, wanted.c_str(), wanted.size()) != 0)
            continue;
        size_t value = colon + 1;
        while (value < line && request[value] == ' ')
            ++value;
        return request.substr(value, line - value);
    }
    return "";
}

std::string LoopbackHTTPServer::BodyOf(const std::string& request)
{
    const size_t headEnd = request.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return "";
    const std::string raw = request.substr(headEnd + 4);
    if (strcasecmp(HeaderOf(request, "Transfer-Encoding").c_str(), "chunked") != 0)
        return raw;
    std::string body;
    size_t at = 0;
    while (at < raw.size())
    {
        const size_t lineEnd = raw.find("\r\n", at);
        if (lineEnd == std::string::npos)
            break;
        // In "5\r\nhello\r\n0\r\n\r\n" the first size is 5, data starts at 3 and the next chunk at
        // 3 + 5 + 2 = 10, where size 0 ends the loop. A chunk cut short is left out, and the
        // chunks before it are kept.
        const size_t length = strtoull(raw.c_str() + at, nullptr, 16);
        if (length == 0 || lineEnd + 2 + length > raw.size())
            break;
        body.append(raw, lineEnd + 2, length);
        at = lineEnd + 2 + length + 2;
    }
    return body;
}

void LoopbackHTTPServer::Run()
{
    while (WaitReadable(m_ListenFd, m_Stop))
    {
        const int fd = accept(m_ListenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        // Serve leaves the socket open; the close after it is what carries out a reset prepared
        // there.
        Serve(fd);
        close(fd);
    }
}

void LoopbackHTTPServer::Serve(int fd)
{
    LoopbackStream stream{fd, &m_Stop};
    TLSContext* tls = nullptr;
    TLSCertificateList* chain = nullptr;
    TLSKey* key = nullptr;
    TLSErrorState state = TLSErrorStateCreate();
    if (!m_CertificateDer.empty())
    {
        chain = TLSCertificateListParseDer(m_CertificateDer.data(), m_CertificateDer.size(), &state);
        key = TLSKeyParseDer(m_KeyDer.data(), m_KeyDer.size(), nullptr, 0, &state);
        // The callbacks route TLS traffic through this connection's socket. If state is not kTLSOk
        // after the handshake, the connection ends without recording a request or calling the
        // handler.
        tls = TLSContextCreateServer({0, 2}, {&LoopbackTLSRead, &LoopbackTLSWrite, &stream},
                                     TLSCertificateListGetRef(chain, &state), TLSKeyGetRef(key, &state), &state);
        if (tls != nullptr)
            TLSContextProcessHandshake(tls, &state);
    }
    auto receive = [&](char* buffer, size_t size) -> ssize_t {
        if (tls != nullptr)
        {
            TLSErrorState readState = TLSErrorStateCreate();
            return static_cast<ssize_t>(TLSContextRead(tls, reinterpret_cast<uint8_t*>(buffer), size, &readState));
        }
        // A stopping server reads as 0 bytes, the same as a closed peer, so the loops below end
        // either way.
        if (!WaitReadable(fd, m_Stop))
            return 0;
        return recv(fd, buffer, size, 0);
    };
    auto transmit = [&](const std::string& bytes) {
        if (tls != nullptr)
        {
            TLSErrorState writeState = TLSErrorStateCreate();
            size_t sent = 0;
            while (sent < bytes.size() && writeState.code == kTLSOk)
                sent += TLSContextWrite(tls, reinterpret_cast<const uint8_t*>(bytes.data()) + sent, bytes.size() - sent,
                                        &writeState);
            return;
        }
        size_t sent = 0;
        while (sent < bytes.size())
        {
            // One send may take just part of the bytes, hence the loop. If the peer has gone, the
            // rest is dropped silently.
            const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    };
    if (m_CertificateDer.empty() || state.code == kTLSOk)
    {
        std::string request;
        char buffer[4096];
        for (;;)
        {
            // If the peer closes early, a partial request is still recorded and handled.
            while (!RequestComplete(request))
            {
                const ssize_t n = receive(buffer, sizeof(buffer));
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
            }
            // Nothing arrived, which is also how a kept-open connection ends.
            if (request.empty())
                break;
            {
                // Recorded before the handler runs, so a client that has its answer finds the
                // request in Requests. The lock is released first, so the handler may call
                // Requests itself.
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Requests.push_back(request);
            }
            const LoopbackAnswer answer = m_Handler(request);
            transmit(answer.bytes);
            if (answer.keepOpen && !m_Stop.load())
            {
                // Without this the old request would still count as complete and be answered
                // again. Trickle, hold and reset are skipped for a kept-open answer.
                request.clear();
                continue;
            }
            for (size_t i = 0; i < answer.trickle.size() && !m_Stop.load(); ++i)
            {
                // Waits for the next byte's turn, or for the peer to go.
                pollfd p{fd, POLLIN, 0};
                // The poll doubles as the delay: with "abc" and 50 ms, bytes leave after about 50,
                // 100 and 150 ms. Input or a hangup ends the trickle early.
                if (poll(&p, 1, answer.trickleMs) > 0)
                    break;
                transmit(answer.trickle.substr(i, 1));
            }
            // Reads and discards until the peer closes or the server stops, so this side does not
            // close first after a trickle or a hold.
            if (answer.holdOpen || !answer.trickle.empty())
                while (!m_Stop.load() && receive(buffer, sizeof(buffer)) > 0)
                {
                }
            if (answer.reset)
                ResetOnClose(fd, m_Stop);
            if (tls != nullptr)
            {
                TLSErrorState closeState = TLSErrorStateCreate();
                TLSContextNotifyClose(tls, &closeState);
            }
            break;
        }
    }
    // The context was created with references to the key and chain, so it goes before them.
    TLSContextFree(tls);
    TLSKeyFree(key);
    TLSCertificateListFree(chain);
}
