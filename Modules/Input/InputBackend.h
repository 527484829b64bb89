#pragma once
// The native half of the input system: devices register with a JSON
// description and queue event records from any thread; three times in a
// frame's course the managed side gets every queued record in one block.
#include <cstdint>
#include "Modules/Input/InputEventRecords.h"
#include "Runtime/Containers/CoreString.h"

class InputDeviceCallbacks;
struct DeviceDescriptionFields;
struct DeviceDescriptionFieldsWithCapabilities;

inline constexpr int32_t kInputMaxDeviceRegistrations = 65535;
// Records queued on the main thread while nothing reads them stop here.
inline constexpr int32_t kInputMainThreadBufferLimit = 1 << 20;

// The new device's id (1, 2, 3 … never reused), or 0 once 65535 devices
// have registered. Callbacks may be null.
int32_t RegisterInputDevice(const core::string& description, InputDeviceCallbacks* callbacks);
int32_t RegisterDeviceFromFields(const DeviceDescriptionFields& fields, InputDeviceCallbacks* callbacks);
int32_t RegisterDeviceFromFields(const DeviceDescriptionFieldsWithCapabilities& fields, InputDeviceCallbacks* callbacks);

// Copies the record (its size field says how long it is) and stamps its
// event id. A "STAT" record above 1024 bytes is queued as "DLTA" pieces.
bool QueueInputEvent(InputEventHeader* event);
// A header-only event; nothing for an id never given. A negative time is now.
void QueueDeviceEvent(uint32_t type, int32_t deviceId, double time);
bool QueueValueEvent(uint32_t type, int32_t deviceId, uint32_t value, double time);
// Queues "DREM" and forgets the device's callbacks.
void RemoveInputDevice(int32_t deviceId, double time);
double GetInputTime();

// Main thread only: one update of that kind (see InputBackendUpdate.cpp).
void RunInputUpdate(InputUpdateKind kind);
// Whether managed code wants device discoveries reported.
void SetInputDeviceDiscoveredCallback(bool enabled);
bool GetInputDeviceDiscoveredCallback();

// The module interface's start and end.
void InitializeInputBackend();
void ShutdownInputBackend();
void SetInputRunState(int64_t state);
int64_t GetInputRunState();
bool IsInputPollingThreadRunning();

// The main-thread buffer as the next update would hand it over.
struct InputMainThreadEvents
{
    const uint8_t* data;
    int32_t eventCount;
    int32_t sizeInBytes;
    int32_t capacityInBytes;
};
InputMainThreadEvents GetInputMainThreadEvents();
int64_t GetInputRingEventCount();
// The description of a device not yet reported; empty when none.
core::string GetPendingInputDeviceDescription(int32_t deviceId);
// Drops the queued main-thread records and keeps the buffer, as an update whose handler consumed everything does.
void DiscardInputMainThreadEventsForTests();
// Forgets every device and event and stops the polling thread.
void ResetInputBackendForTests();
