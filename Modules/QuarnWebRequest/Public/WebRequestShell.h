#pragma once
// The application shell's URL functions that the network transport calls.
// The shell fills the table at start-up (a module never reaches the shell
// directly); without it the network transport refuses every request with
// "Unsupported Protocol".
#include <cstdint>

class HeaderHelper;
class TransportiPhone;

struct WebRequestShellFunctions
{
    // A session for one transfer attempt; its events reach the transport's
    // callbacks on the shell's web operation queue.
    void* (*createSession)(TransportiPhone* transport, const char* method, const HeaderHelper& headers,
                           const char* url);
    // 0, or the web error that kept the task from starting (no event then
    // reaches the transport). The timeout (milliseconds, 0 none) ends the
    // transfer with 14 whatever the server does; with wantCertificateCallback
    // the transport's ValidateServerCertificate decides on the server.
    int32_t (*startTask)(void* session, bool hasBody, uint64_t timeoutMs, bool wantCertificateCallback);
    // No callback of the session runs once this returns.
    void (*destroySession)(void* session);
    // Any thread, never blocks.
    void (*cancelTask)(void* session);
};

// The table must outlive every request. Null removes it.
void SetWebRequestShellFunctions(const WebRequestShellFunctions* functions);
const WebRequestShellFunctions* GetWebRequestShellFunctions();
