#pragma once
// Graphics-device events as native plug-ins see them: the renderer type of
// the current device and the notifications the device sends.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The events a device sends when it has been created and before it goes.
constexpr int32_t kGfxDeviceEventInitialize = 0;
constexpr int32_t kGfxDeviceEventShutdown = 1;

// Sends one device event: the initialise event first records the device
// type; then the device-event list of the global callback table runs with
// the event type, then every native plug-in's device-event function with
// (device, device type, event type).
void PluginsIssueDeviceEvent(void* device, int32_t deviceType, int32_t eventType);

// The device type recorded by the last initialise event.
int32_t GetGfxDeviceRendererType();
void ResetGfxDeviceEventsForTests();
