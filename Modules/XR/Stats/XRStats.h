#pragma once
// The XR statistics service: plug-ins register named statistics per
// subsystem handle and push values from any thread into a lock-free queue,
// stamped with the pushing thread's frame number (each record published as
// soon as it is written, drained in reservation order); once per frame the main
// thread moves the finished frame's values into the value array that engine
// code reads by name. Registration, reads and EndFrame are main-thread only.
#include <atomic>
#include <cstdint>
#include <map>
#include "Modules/XR/XRSubsystem.h"
#include "Runtime/Containers/CoreString.h"
#include "Modules/XR/Stats/XRStatsQueue.h"
#include "Runtime/Utilities/dynamic_array.h"

constexpr uint32_t kXRStatInvalidIndex = 0xFFFFFFFFu;
constexpr uint32_t kXRStatAutoReset = 1u << 0;

// The table registered under kXRStatsGUID.
struct IQuarnXRStats
{
    int32_t (*RegisterStatsSubsystem)(QuarnSubsystemHandle handle);
    uint32_t (*RegisterStatDefinition)(QuarnSubsystemHandle handle, const char* name, uint32_t flags);
    int32_t (*SetStatFloat)(uint32_t index, float value);
    void (*IncrementStatFrame)();
    int32_t (*UnregisterStatsSubsystem)(QuarnSubsystemHandle handle);
};

// A queued value: the statistic, the value and the pushing thread's frame.
struct XRStatRecord
{
    uint32_t index;
    float value;
    int32_t frame;
};
static_assert(sizeof(XRStatRecord) == 12);

class XRStats
{
public:

    XRStats();
    ~XRStats();
    XRStats(const XRStats&) = delete;
    XRStats& operator=(const XRStats&) = delete;

    int32_t RegisterStatsSubsystem(QuarnSubsystemHandle handle);
    uint32_t RegisterStatDefinition(QuarnSubsystemHandle handle, const char* name, uint32_t flags);
    // Any thread: 0 queued, 1 queue full (the value is lost), 2 invalid index.
    int32_t SetStatFloat(uint32_t index, float value);
    // 0, or 2 for an unknown handle; the last handle's removal shuts the service down.
    int32_t UnregisterStatsSubsystem(QuarnSubsystemHandle handle);
    bool TryGetStat(QuarnSubsystemHandle handle, const core::string& name, float* out) const;
    // XR frame list 5: the values of the closing frame become readable.
    void EndFrame();
    uint32_t GetFrameCount() const { return m_FrameCount; }

    // Unregisters the callbacks, resets the counter and the frame numbers,
    // and destroys the service (the next use creates a new one).
    static void Shutdown();

    // The calling thread's frame number, and one more frame for it.
    static int32_t GetThreadFrame();
    static void IncrementThreadFrame();

private:
    void Queue(const XRStatRecord& record);

    std::map<QuarnSubsystemHandle, std::map<core::string, uint32_t>> m_Subsystems;
    uint32_t m_FrameCount = 0;
    XRStatsQueue m_Queue;
    dynamic_array<float> m_Values;
    dynamic_array<uint32_t> m_AutoReset;
    dynamic_array<XRStatRecord> m_Kept;
};

// Created on first use (from any thread).
XRStats& GetXRStats();
// The published table (allocated on first use).
const IQuarnXRStats* GetXRStatsInterface();
// Registers the table with the plug-in interface registry.
void RegisterXRStatsInterface();
