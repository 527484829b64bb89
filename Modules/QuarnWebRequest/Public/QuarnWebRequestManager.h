#pragma once
// The live requests of the process. The module's start-up initialises it and
// its shutdown aborts every request still running; a request made before the
// start-up works but is not tracked.
#include <cstdint>
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

class QuarnWebRequestProto;

class QuarnWebRequestManager
{
public:
    QuarnWebRequestManager();

    // Logs "Cannot create web request without initializing the system" before Initialize.
    void Register(QuarnWebRequestProto* request);
    void Unregister(QuarnWebRequestProto* request);
    void Initialize();
    // Aborts every tracked request in progress; the manager is then uninitialised.
    void Shutdown();

    bool IsInitialized() const;
    uint64_t GetTrackedCount() const;

private:
    mutable Mutex m_Mutex;
    bool m_Initialized = false;
    dynamic_array<QuarnWebRequestProto*> m_Requests;
};

QuarnWebRequestManager& GetQuarnWebRequestManager();
