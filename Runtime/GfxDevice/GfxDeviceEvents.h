#pragma once
// Graphics-device events as native plug-ins see them: the renderer type of
// the current device and the notifications the device sends.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The event sent when a device has been created.
constexpr int32_t kGfxDeviceEventInitialize = 0;

// Sends one device event: the initialise event first records the renderer
// type; then the plug-in device-event callbacks of the global callback table
// run with the event type. Native plug-ins are linked into the player, never
// loaded from libraries, so there is no further plug-in entry to call.
void DispatchGfxDeviceEvent(int32_t rendererType, int32_t eventType);

// The renderer type recorded by the last initialise event.
int32_t GetGfxDeviceRendererType();
void ResetGfxDeviceEventsForTests();
