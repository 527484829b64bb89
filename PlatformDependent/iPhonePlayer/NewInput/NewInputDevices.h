#pragma once
// The back end's controller and motion-sensor devices (NewInputGameController.cpp,
// NewInputSensors.cpp). Main thread.
#include <cstdint>

class ShellGameController;
struct NewInputBackend;

// Registers the connected controllers and follows connects and disconnects.
void SetUpGameControllers(NewInputBackend& backend);
void RefreshGameControllers(NewInputBackend& backend);
// Binds one more element of a connected controller under an element kind
// (0 button, 1 directional pad, 3 thumbstick, as the profiles bind them; the
// element lies in the controller's gamepad). An element of another kind is
// reported as it moves and the state goes out unchanged.
void BindNewInputControllerElement(NewInputBackend& backend, const ShellGameController& controller, int32_t kind, int32_t index,
                                   const void* element);
// Forgets the controllers and gives their pause handlers back.
void RemoveControllerObservers(NewInputBackend& backend);
// The frame's controller read: connects, disconnects and moved elements.
void DeliverNewInputControllerChanges(NewInputBackend& backend);

// One device object per sensor the machine has.
void CreateMotionSensors(NewInputBackend& backend);
void DestroyMotionSensors(NewInputBackend& backend);
// The frame's sensor read: every enabled sensor sends its new sample.
void DeliverNewInputMotionSamples(NewInputBackend& backend);
