#pragma once
// The back end's controller and motion-sensor devices (NewInputGameController.cpp,
// NewInputSensors.cpp). Main thread.
struct NewInputBackend;

// Registers the connected controllers and follows connects and disconnects.
void SetUpGameControllers(NewInputBackend& backend);
void RefreshGameControllers(NewInputBackend& backend);
// Forgets the controllers and gives their pause handlers back.
void RemoveControllerObservers(NewInputBackend& backend);
// The frame's controller read: connects, disconnects and moved elements.
void DeliverNewInputControllerChanges(NewInputBackend& backend);

// One device object per sensor the machine has.
void CreateMotionSensors(NewInputBackend& backend);
void DestroyMotionSensors(NewInputBackend& backend);
// The frame's sensor read: every enabled sensor sends its new sample.
void DeliverNewInputMotionSamples(NewInputBackend& backend);
