#pragma once
// Named input devices with a state value, shared by the XR input code.
#include <cstdint>

// The index of the first device with that name, appending one when absent; -1 for
// a null name.
int32_t FindOrAddInputDevice(const char* name);
// Sets the state of every device with that name.
void SetInputDeviceState(const char* name, int32_t state);
// -1 outside the list.
int32_t GetInputDeviceState(int32_t index);
int32_t GetInputDeviceCount();
// Empties the list (tests).
void ClearInputDevices();
