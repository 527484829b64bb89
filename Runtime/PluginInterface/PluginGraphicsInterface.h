#pragma once
// The graphics interface that the engine registers for native plug-ins: the
// current renderer type, device-event callbacks and identifiers for plug-in
// rendering events.
#include <cstdint>

using PluginDeviceEventCallback = void (*)(int32_t eventType);

// The table's layout is part of the plug-in ABI.
struct PluginGraphicsInterface
{
    int32_t (*GetRendererType)();
    void (*AddDeviceEventCallback)(PluginDeviceEventCallback callback);
    void (*RemoveDeviceEventCallback)(PluginDeviceEventCallback callback);
    // Reserves `count` consecutive event identifiers; returns the last of them.
    int32_t (*ReserveEventIds)(int32_t count);
};

// The table registered under kPluginGraphicsInterfaceGUID.
const PluginGraphicsInterface& GetPluginGraphicsInterface();

// The identifier counter back at its start (tests).
void ResetPluginEventIdsForTests();
