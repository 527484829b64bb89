#pragma once
// Managed code that calls native code directly (an extern's internal call)
// marks the native part with a KavexNativeCall. Inside it a managed request
// the collector cannot meet gives null, as native code expects, and leaves
// System.OutOfMemoryException pending; the exception is raised when the call
// returns to managed code, so managed code never sees the null. In managed
// code itself such a request raises at once (KavexApi.h).
#include <cstdint>
#include "Platform/Kavex/KavexApi.h"

struct KavexCallContext
{
    bool m_Native; // the innermost running code is native
    bool m_OutOfMemoryPending;
};
extern constinit thread_local KavexCallContext tKavexCallContext __attribute__((tls_model("initial-exec")));

class KavexNativeCall
{
public:
    KavexNativeCall() : m_WasNative(tKavexCallContext.m_Native) { tKavexCallContext.m_Native = true; }
    // Left by an exception: the exception in flight is what managed code sees.
    ~KavexNativeCall()
    {
        if (m_Open)
        {
            tKavexCallContext.m_Native = m_WasNative;
            tKavexCallContext.m_OutOfMemoryPending = false;
        }
    }
    KavexNativeCall(const KavexNativeCall&) = delete;
    KavexNativeCall& operator=(const KavexNativeCall&) = delete;

    // The native code returned: raises what it left pending.
    void Returned()
    {
        m_Open = false;
        tKavexCallContext.m_Native = m_WasNative;
        if (tKavexCallContext.m_OutOfMemoryPending) [[unlikely]]
            KavexRaiseOutOfMemory();
    }

private:
    bool m_WasNative;
    bool m_Open = true;
};
