// One input update: ask the managed side, report discoveries, hand over the
// queued records in one block and take back what the handler left.
#include <cstring>
#include "Modules/Input/InputBackend.h"
#include "Modules/Input/InputBackendState.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Modules/Input/InputScriptingClasses.h"

namespace
{
constexpr const char kInputUpdateSourceFile[] = "Modules/Input/InputBackendUpdate.cpp";
constexpr const char kInputModuleAssembly[] = "QuarnEngine.InputModule.dll";

void ReportPendingDiscoveries(InputBackendState& state)
{
    dynamic_array<PendingInputDiscovery> discoveries(kMemTempAlloc);
    {
        SemaphoreReadWriteLock::AutoReadLock lock(state.registryLock);
        discoveries.swap(state.pendingDiscoveries);
    }
    for (const PendingInputDiscovery& discovery : discoveries)
        InputScriptingInvokers::NativeInputSystem_NotifyDeviceDiscovered(discovery.deviceId, discovery.description.c_str());
}

// Records from other threads follow those the main thread queued since the last update.
void DrainRing(InputBackendState& state)
{
    alignas(16) uint8_t scratch[kInputMaxEventSize];
    const int64_t count = state.ringEventCount.load();
    for (int64_t i = 0; i < count; ++i)
    {
        if (!state.ring.Read(scratch))
            break;
        state.ringEventCount.fetch_sub(1);
        AppendInputEventOnMainThread(state, scratch, reinterpret_cast<const InputEventHeader*>(scratch)->sizeInBytes);
    }
}

// The handler may have put its own memory in the record: it stays the managed side's.
void AdoptHandedBackBuffer(InputBackendState& state, InputEventBuffer record)
{
    // Counts that cannot describe the memory would make the next append write outside it.
    if (record.capacityInBytes < 0 || record.sizeInBytes < 0 || record.eventCount < 0 ||
        record.sizeInBytes > record.capacityInBytes || (record.events && record.capacityInBytes == 0))
    {
        SubmitLogEntry(MakeLogEntry("The input update handler returned an inconsistent event buffer; its events are dropped",
                                    kLogModeError, kInputUpdateSourceFile, __LINE__));
        record = {state.buffer.data(), 0, 0, int32_t(state.buffer.size())};
    }
    if (record.events && record.events != state.buffer.data())
        state.buffer.assign_external(static_cast<uint8_t*>(record.events), size_t(record.capacityInBytes),
                                     size_t(record.capacityInBytes));
    state.eventCount = record.eventCount;
    state.bytesInUse = record.sizeInBytes;
    if (state.bytesInUse < kInputMainThreadBufferLimit)
        state.bufferLimitReported = false;
}

// A project whose scripts do not include the managed input system has no one to
// ask: its updates end at once, as when the managed side declines.
bool IsManagedInputSystemLoaded()
{
    const ScriptingManager* manager = GetScriptingManager();
    return !manager || manager->GetAssemblyIndexFromName(kInputModuleAssembly) >= 0;
}
} // namespace

void RunInputUpdate(InputUpdateKind kind)
{
    if (!IsManagedInputSystemLoaded())
        return;
    InputBackendState& state = GetInputBackendState();
    bool run = false;
    if (!InputScriptingInvokers::NativeInputSystem_ShouldRunUpdate(ScriptingEnumValue{kind}, &run) || !run)
        return;
    if (state.deviceDiscoveredCallback)
        ReportPendingDiscoveries(state);
    InputScriptingInvokers::NativeInputSystem_NotifyBeforeUpdate(ScriptingEnumValue{kind});
    DrainRing(state);

    InputEventBuffer record{state.eventCount > 0 ? state.buffer.data() : nullptr, state.eventCount, state.bytesInUse,
                            int32_t(state.buffer.size())};
    InputScriptingInvokers::NativeInputSystem_NotifyUpdate(ScriptingEnumValue{kind},
                                                           ScriptingPointerValue{reinterpret_cast<intptr_t>(&record)});
    AdoptHandedBackBuffer(state, record);
}
