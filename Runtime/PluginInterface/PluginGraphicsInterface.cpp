/*
 * Builds a constant table of functions for native plug-ins and adds it to the plug-in interface
 * registry through a start-up entry. Renderer queries and device-event callbacks are passed
 * straight on to the graphics device layer and the global callbacks. The only state kept here is
 * an atomic counter from which blocks of event identifiers are handed out.
 */
#include "Runtime/PluginInterface/PluginGraphicsInterface.h"
#include <atomic>
#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
// Identifiers up to this one belong to the engine's own plug-in events.
constexpr int32_t kFirstReservedEventId = 11;

std::atomic<int32_t> gEventIds{kFirstReservedEventId};

int32_t GetRendererType()
{
    return GetGfxDeviceRendererType();
}

void AddDeviceEventCallback(PluginDeviceEventCallback callback)
{
    if (callback)
        GlobalCallbacks::Get().gfxDeviceEvent.Register(callback);
}

void RemoveDeviceEventCallback(PluginDeviceEventCallback callback)
{
    GlobalCallbacks::Get().gfxDeviceEvent.Unregister(callback);
}

// The block is the run of numbers after the previous counter value: a first call with 4 finds 11,
// leaves 15 and returns 15, so the caller gets 12 to 15.
int32_t ReserveEventIds(int32_t count)
{
    const int32_t previous = gEventIds.fetch_add(count, std::memory_order_seq_cst);
    // Added as unsigned because signed overflow would be undefined, while the atomic add wraps.
    return static_cast<int32_t>(static_cast<uint32_t>(previous) + static_cast<uint32_t>(count));
}

constexpr PluginGraphicsInterface kGraphicsInterface = {
    &GetRendererType,
    &AddDeviceEventCallback,
    &RemoveDeviceEventCallback,
    &ReserveEventIds,
};

void RegisterGraphicsInterface(void*)
{
    PluginInterfaceRegistry* registry = GetPluginInterfaces();
    if (registry->AddInterface)
        registry->AddInterface(&kPluginGraphicsInterfaceGUID, const_cast<PluginGraphicsInterface*>(&kGraphicsInterface));
}
}

const PluginGraphicsInterface& GetPluginGraphicsInterface()
{
    return kGraphicsInterface;
}

void ResetPluginEventIdsForTests()
{
    gEventIds.store(kFirstReservedEventId, std::memory_order_seq_cst);
}

static StaticInitCleanupEntry gPluginGraphicsInterfaceStaticInit(&RegisterGraphicsInterface, nullptr, 0);
