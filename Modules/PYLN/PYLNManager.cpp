/*
 * Owns the single transport instance and carries its events to script delegates. Scripts store
 * delegates first; a start with a configuration then puts trampolines into a copy of it, and each
 * trampoline looks up the delegate held at the time of the call. The instance pointer is atomic,
 * while the delegates and their domain live outside the instance under a lock of their own.
 * Cleanup lets go of the delegates before it destroys the instance, and a new start may follow.
 */
#include "Modules/PYLN/PYLNManager.h"
#include <atomic>
#include <new>
#include "Modules/PYLN/PYLNLog.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingThreadAttachScope.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char kSourceFile[] = "Modules/PYLN/PYLNManager";

std::atomic<PYLNManager*> gPYLNInstance{nullptr};

// The script delegates and the domain captured when the first was set. The
// network thread reads the holders while scripts may replace them.
struct PYLNDelegates
{
    Mutex lock;
    ScriptingDomainPtr domain = nullptr;
    ScriptingGCHandle networkEventAvailable;
    ScriptingGCHandle connectionReadyForSend;
};

// Built on first use, so delegates can be kept before an instance exists.
PYLNDelegates& GetPYLNDelegates()
{
    static PYLNDelegates delegates;
    return delegates;
}

void KeepDelegate(ScriptingGCHandle PYLNDelegates::* holder, ScriptingObjectPtr delegate)
{
    PYLNDelegates& delegates = GetPYLNDelegates();
    Mutex::AutoLock lock(delegates.lock);
    // Captured once and kept until Cleanup resets it; replacing a delegate does not change it.
    if (!delegates.domain)
        delegates.domain = Scripting::GetDomain();
    (delegates.*holder).ReleaseAndClear();
    (delegates.*holder).AcquireStrong(delegate);
}

bool HoldsDelegate(ScriptingGCHandle PYLNDelegates::* holder)
{
    PYLNDelegates& delegates = GetPYLNDelegates();
    Mutex::AutoLock lock(delegates.lock);
    return (delegates.*holder).HasTarget();
}

// Calls the held delegate's Invoke on this thread; an exception it throws is
// logged and goes no further.
void InvokeDelegate(ScriptingGCHandle PYLNDelegates::* holder, int32_t first, const int32_t* second)
{
    PYLNDelegates& delegates = GetPYLNDelegates();
    {
        // A first look that spares the thread the attach when there is nothing to call. The
        // delegate may still be replaced or released before the second lock, hence the null check
        // after Resolve.
        Mutex::AutoLock lock(delegates.lock);
        if (!delegates.domain || !(delegates.*holder).HasTarget())
            return;
    }
    // Attached before the delegate is taken, so that the collector sees it here.
    ScriptingThreadAttachScope attach;
    ScriptingObjectPtr delegate = nullptr;
    {
        // The lock covers only the lookup. Were it held during Invoke, a script replacing a
        // delegate on another thread would wait for the whole callback to end.
        Mutex::AutoLock lock(delegates.lock);
        delegate = (delegates.*holder).Resolve();
    }
    if (!delegate)
        return;
    ScriptingInvocation invocation(delegate, "Invoke");
    invocation.Arguments().AddInt(first);
    // A null second means a delegate with one argument: the host id alone for network events, host
    // and connection ids for ready-to-send.
    if (second)
        invocation.Arguments().AddInt(*second);
    invocation.Invoke();
}

void NetworkEventAvailableTrampoline(int32_t hostId)
{
    InvokeDelegate(&PYLNDelegates::networkEventAvailable, hostId, nullptr);
}

void ConnectionReadyForSendTrampoline(int32_t hostId, int32_t connectionId)
{
    InvokeDelegate(&PYLNDelegates::connectionReadyForSend, hostId, &connectionId);
}

void OnPlayerPauseChanged(bool paused)
{
    PYLNManager* instance = gPYLNInstance.load(std::memory_order_acquire);
    if (paused && instance && instance->GetLibraryManager().IsInitialized())
        PYLNLog(kPYLNLogMessage, kSourceFile, __LINE__, "Network layer will still work after application suspends");
}

// Covers an exit at which the transport still runs; if playerCleanup has already called Cleanup,
// the instance is null and this does nothing.
void CleanupPYLNAtExit(void*)
{
    PYLNManager::Cleanup();
}
} // namespace

PYLNManager::PYLNManager(const GlobalConfig* config) : m_LibraryManager(config) {}

void PYLNManager::InitializeClass()
{
    InitializeClassWithConfig(nullptr);
}

void PYLNManager::InitializeClassWithConfig(const GlobalConfig* config)
{
    // A running instance is kept as it is, and the new configuration is ignored.
    if (gPYLNInstance.load(std::memory_order_acquire))
        return;
    GlobalConfig used;
    if (config)
    {
        // Works on a copy, so the caller's configuration is left without the trampolines.
        used = *config;
        // Decided once, at the start: a delegate first set afterwards has no trampoline to call it
        // until a later start. One held now can be replaced at any time, since the trampoline
        // reads the holder on each call. Without a held delegate the configuration's own callback
        // stays.
        if (HoldsDelegate(&PYLNDelegates::networkEventAvailable))
            used.m_NetworkEventAvailableCallback = &NetworkEventAvailableTrampoline;
        if (HoldsDelegate(&PYLNDelegates::connectionReadyForSend))
            used.m_ConnectionReadyForSendCallback = &ConnectionReadyForSendTrampoline;
    }
    void* memory = AllocateMemory(sizeof(PYLNManager), 64, kMemNetwork, 0, kSourceFile, __LINE__);
    PYLNManager* instance = new (memory) PYLNManager(config ? &used : nullptr);
    // A transport whose thread the system refused (said by it) is not kept:
    // scripts get the not-started error, and a later Init tries again.
    if (!instance->m_LibraryManager.IsInitialized())
    {
        instance->~PYLNManager();
        FreeMemory(instance, kMemNetwork);
        return;
    }
    // Published only once it is built and known to run, so other threads do not get a half-made
    // instance.
    gPYLNInstance.store(instance, std::memory_order_release);
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerPauseChanged.Register(&OnPlayerPauseChanged, nullptr, nullptr);
    // The player's clean-up runs while scripts still exist.
    callbacks.playerCleanup.Register(&PYLNManager::Cleanup, nullptr, nullptr);
}

void PYLNManager::Cleanup()
{
    PYLNManager* instance = gPYLNInstance.load(std::memory_order_acquire);
    if (!instance)
        return;
    PYLNDelegates& delegates = GetPYLNDelegates();
    {
        // Done first, so that callbacks arriving while the instance shuts down find no target and
        // return. The lock is dropped again before the destructor, because such a callback needs
        // it.
        Mutex::AutoLock lock(delegates.lock);
        delegates.networkEventAvailable.ReleaseAndClear();
        delegates.connectionReadyForSend.ReleaseAndClear();
    }
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerPauseChanged.Unregister(&OnPlayerPauseChanged, nullptr);
    callbacks.playerCleanup.Unregister(&PYLNManager::Cleanup, nullptr);
    instance->~PYLNManager();
    FreeMemory(instance, kMemNetwork);
    gPYLNInstance.store(nullptr, std::memory_order_release);
    // Lets the next KeepDelegate capture the domain that is current by then.
    Mutex::AutoLock lock(delegates.lock);
    delegates.domain = nullptr;
}

bool PYLNManager::IsStarted()
{
    PYLNManager* instance = gPYLNInstance.load(std::memory_order_acquire);
    return instance && instance->m_LibraryManager.IsInitialized();
}

PYLNManager& PYLNManager::Get()
{
    // The raise must leave this function, as the line after it dereferences the pointer.
    PYLNManager* instance = gPYLNInstance.load(std::memory_order_acquire);
    if (!instance)
        Scripting::RaiseNullReferenceExceptionFormatted(
            "Before using the library you should call Init() and do not forget to call Shutdown() afterwards");
    return *instance;
}

PYLNManager* PYLNManager::GetInstance()
{
    return gPYLNInstance.load(std::memory_order_acquire);
}

void PYLNManager::SetNetworkEventAvailableCallback(ScriptingObjectPtr delegate)
{
    KeepDelegate(&PYLNDelegates::networkEventAvailable, delegate);
}

void PYLNManager::SetConnectionReadyForSendCallback(ScriptingObjectPtr delegate)
{
    KeepDelegate(&PYLNDelegates::connectionReadyForSend, delegate);
}

void PYLNManager::SetPacketStat(int32_t direction, int32_t id, int32_t messageCount, int32_t)
{
    // Both indexes come from the caller and are checked before they reach the array: id 254 is
    // stored, 255 is not.
    if (id < 0 || id >= kPacketStatCount || (direction != 0 && direction != 1))
        return;
    m_PacketStats[direction][id] = messageCount;
}

int32_t PYLNManager::GetPacketStat(int32_t direction, int32_t id) const
{
    // An index out of range reads as 0, the same as a count that was not set since the start; the
    // table belongs to the instance and begins at zeros.
    if (id < 0 || id >= kPacketStatCount || (direction != 0 && direction != 1))
        return 0;
    return m_PacketStats[direction][id];
}

static StaticInitCleanupEntry gPYLNManagerStaticInit(nullptr, &CleanupPYLNAtExit, 0);
