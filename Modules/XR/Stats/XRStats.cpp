/*
 * Turns values pushed from many threads into one readable value per statistic and frame.
 * Registration hands out indices from a shared counter; SetStatFloat stamps a value with the
 * caller's thread-local frame number and queues it; EndFrame drains the queue and stores the
 * values stamped with the frame it closes, where TryGetStat finds them by name. The constructor
 * hooks the frame callbacks that advance the main and render threads' numbers and call EndFrame.
 * Plug-ins reach the service through a function table that outlives the instance.
 */
#include "Modules/XR/Stats/XRStats.h"
#include <cstring>
#include <mutex>
#include <new>
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Modules/XR/Stats/XRStats";
constexpr size_t kMaxNameLength = 128;

std::atomic<XRStats*> gStats{nullptr};
std::mutex gStatsCreation;
// The highest index handed out; -1 before the first.
std::atomic<int32_t> gStatCounter{-1};
// Each thread has its own number, starting at 0. A thread that pushes values must advance it once
// per frame, or its records fall behind m_FrameCount and EndFrame drops them.
thread_local int32_t tFrame = 0;

void IncrementMainFrame(void*)
{
    XRStats::IncrementThreadFrame();
}
void IncrementOnRenderThread(int32_t, void*)
{
    XRStats::IncrementThreadFrame();
}
void ResetOnRenderThread(int32_t, void*)
{
    tFrame = 0;
}
// The render thread's frame number moves on its own thread, in command order.
void RunOnRenderThread(GfxMarkerCallback callback)
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().InsertCallbackWithData(callback, 0, nullptr, 0);
    else
        callback(0, nullptr);
}
void IncrementRenderFrame(void*)
{
    RunOnRenderThread(&IncrementOnRenderThread);
}
void EndFrameHook(void* self)
{
    static_cast<XRStats*>(self)->EndFrame();
}
void ShutdownHook()
{
    XRStats::Shutdown();
}

void Warn(const char* message, int line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeWarningWithFileLine, kSourceFile, line));
}

int32_t TableRegisterSubsystem(QuarnSubsystemHandle handle)
{
    return GetXRStats().RegisterStatsSubsystem(handle);
}
uint32_t TableRegisterDefinition(QuarnSubsystemHandle handle, const char* name, uint32_t flags)
{
    return GetXRStats().RegisterStatDefinition(handle, name, flags);
}
int32_t TableSetStatFloat(uint32_t index, float value)
{
    return GetXRStats().SetStatFloat(index, value);
}
void TableIncrementFrame()
{
    // Called for its side effect: it creates the service, so the frame hooks are registered even
    // when this is a plug-in's first call.
    GetXRStats();
    XRStats::IncrementThreadFrame();
}
int32_t TableUnregisterSubsystem(QuarnSubsystemHandle handle)
{
    return GetXRStats().UnregisterStatsSubsystem(handle);
}
} // namespace

XRStats& GetXRStats()
{
    if (XRStats* stats = gStats.load(std::memory_order_acquire))
        return *stats;
    // Two threads can both see null above; the second load, under the lock, lets just the first of
    // them create the service. The constructor runs with this lock held, so it must not call
    // GetXRStats.
    std::lock_guard<std::mutex> lock(gStatsCreation);
    XRStats* stats = gStats.load(std::memory_order_acquire);
    if (!stats)
    {
        stats = new (AllocateMemory(sizeof(XRStats), alignof(XRStats), kMemVR, 0, kSourceFile, __LINE__)) XRStats();
        gStats.store(stats, std::memory_order_release);
    }
    return *stats;
}

XRStats::XRStats() : m_Values(kMemVR), m_AutoReset(kMemVR), m_Kept(kMemVR)
{
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    lists.earlyUpdate.Register(&IncrementMainFrame, this);
    lists.frameStarted.Register(&IncrementRenderFrame, this);
    lists.frameComplete.Register(&EndFrameHook, this);
    GlobalCallbacks::Get().beforeEngineCleanup.Register(&ShutdownHook);
}

XRStats::~XRStats() = default;

int32_t XRStats::GetThreadFrame()
{
    return tFrame;
}

void XRStats::IncrementThreadFrame()
{
    ++tFrame;
}

void XRStats::Shutdown()
{
    std::lock_guard<std::mutex> lock(gStatsCreation);
    XRStats* stats = gStats.load(std::memory_order_acquire);
    if (!stats)
        return;
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    lists.earlyUpdate.Unregister(&IncrementMainFrame, stats);
    lists.frameStarted.Unregister(&IncrementRenderFrame, stats);
    lists.frameComplete.Unregister(&EndFrameHook, stats);
    GlobalCallbacks::Get().beforeEngineCleanup.Unregister(&ShutdownHook);
    // With the counter at -1, SetStatFloat answers 2 for indices handed out earlier, and the next
    // definition gets index 0 again.
    gStatCounter.store(-1);
    tFrame = 0;
    RunOnRenderThread(&ResetOnRenderThread);
    gStats.store(nullptr, std::memory_order_release);
    stats->~XRStats();
    FreeMemory(stats, kMemVR);
}

int32_t XRStats::RegisterStatsSubsystem(QuarnSubsystemHandle handle)
{
    m_Subsystems[handle];
    return 0;
}

uint32_t XRStats::RegisterStatDefinition(QuarnSubsystemHandle handle, const char* name, uint32_t flags)
{
    // The terminator must lie within the first 128 bytes: a name of 127 characters passes, one of
    // 128 does not.
    if (!name || !std::memchr(name, 0, kMaxNameLength))
    {
        Warn("XRStats::RegisterStatDefinition Failed. The name was invalid.", __LINE__);
        return kXRStatInvalidIndex;
    }
    auto subsystem = m_Subsystems.find(handle);
    if (subsystem == m_Subsystems.end())
    {
        Warn("XRStats::RegisterStatDefinition failed. Subsystem handle was invalid", __LINE__);
        return kXRStatInvalidIndex;
    }
    const core::string key(name);
    auto existing = subsystem->second.find(key);
    // Registering a name again under the same handle returns its first index; the flags of the
    // repeated call are ignored.
    if (existing != subsystem->second.end())
        return existing->second;
    const uint32_t index = static_cast<uint32_t>(gStatCounter.fetch_add(1) + 1);
    subsystem->second.emplace(key, index);
    if (flags & kXRStatAutoReset)
        m_AutoReset.push_back(index);
    return index;
}

int32_t XRStats::SetStatFloat(uint32_t index, float value)
{
    const int32_t counter = gStatCounter.load();
    if (index == kXRStatInvalidIndex || counter < 0 || index > static_cast<uint32_t>(counter))
        return 2;
    if (!m_Queue.Push({index, value, tFrame}))
    {
        Warn("XRStats::SetStatFloat failed. Stats queue full! Stats for this frame will be lost.", __LINE__);
        return 1;
    }
    return 0;
}

void XRStats::Queue(const XRStatRecord& record)
{
    m_Queue.Push(record);
}

void XRStats::EndFrame()
{
    const size_t count = static_cast<size_t>(gStatCounter.load() + 1);
    if (m_Values.size() < count)
        m_Values.resize_filled(count, 0.0f);
    // Records of later frames wait here until the drain ends; pushed back at once, they would be
    // popped again by the same loop. Records older than the closing frame are dropped.
    m_Kept.clear();
    const int32_t frame = static_cast<int32_t>(m_FrameCount);
    XRStatRecord record;
    while (m_Queue.Pop(record))
    {
        if (record.frame == frame)
        {
            if (record.index < m_Values.size())
                m_Values[record.index] = record.value;
        }
        else if (record.frame > frame)
            m_Kept.push_back(record);
    }
    // Resets go in before the kept records, since the last record of a frame wins. Closing frame 5
    // queues {3, 0, 6} and then a kept {3, 2.5, 6}, so statistic 3 reads 2.5 after frame 6.
    for (uint32_t index : m_AutoReset)
        Queue({index, 0.0f, frame + 1});
    for (const XRStatRecord& kept : m_Kept)
        Queue(kept);
    ++m_FrameCount;
}

bool XRStats::TryGetStat(QuarnSubsystemHandle handle, const core::string& name, float* out) const
{
    auto subsystem = m_Subsystems.find(handle);
    if (subsystem == m_Subsystems.end())
        return false;
    auto entry = subsystem->second.find(name);
    // A definition made since the last EndFrame has no value slot yet and reads as missing.
    if (entry == subsystem->second.end() || entry->second >= m_Values.size())
        return false;
    if (out)
        *out = m_Values[entry->second];
    return true;
}

int32_t XRStats::UnregisterStatsSubsystem(QuarnSubsystemHandle handle)
{
    auto subsystem = m_Subsystems.find(handle);
    if (subsystem == m_Subsystems.end())
        return 2;
    m_Subsystems.erase(subsystem);
    // Shutdown destroys this object, so no member may be touched after it.
    if (m_Subsystems.empty())
        Shutdown();
    return 0;
}

const IQuarnXRStats* GetXRStatsInterface()
{
    // Built once and never freed; its functions look the service up on each call, so the pointer
    // stays usable across a Shutdown.
    static IQuarnXRStats* table = [] {
        auto* created = static_cast<IQuarnXRStats*>(AllocateMemory(sizeof(IQuarnXRStats), alignof(IQuarnXRStats), kMemVR, 0, kSourceFile, __LINE__));
        *created = {&TableRegisterSubsystem, &TableRegisterDefinition, &TableSetStatFloat, &TableIncrementFrame, &TableUnregisterSubsystem};
        return created;
    }();
    return table;
}

void RegisterXRStatsInterface()
{
    PluginInterfaceRegistry* registry = GetPluginInterfaces();
    if (registry && registry->AddInterface)
        registry->AddInterface(&kXRStatsGUID, const_cast<IQuarnXRStats*>(GetXRStatsInterface()));
}
