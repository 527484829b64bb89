#pragma once
// What the engine core asks of the platform layer (PlatformDependent/iPhonePlayer
// defines these): touch and keyboard state, game controllers, and the events
// the shell deferred to the frame.
#include <cstddef>

// Clears the touch table and the pending input events (focus lost, scene integrated).
void ResetTouchInput();
// Shows the on-screen keyboard, or takes its focus; nothing without a keyboard view.
void KeyboardShell_Show();
void KeyboardShell_LoseFocus();
// The game controllers the platform reports now; 0 without any.
int GetGameControllerCount();
// "[%s,%s] joystick %d by %s" for controller `index` into the buffer (at most
// size - 1 bytes), "unknown" for one that cannot be read.
void GetGameControllerName(int index, char* buffer, size_t size);
// Delivers the events the shell deferred to the frame (a player-loop system of
// the early update).
void DeliverIosPlatformEvents();
// Loads an XR plug-in linked into the program by its library name (it
// registers its providers as it loads); false when the program has none of
// that name.
bool PlatformLoadXRPlugin(const char* libraryName);
// The built-in VR devices' integration classes: each load fills the device's
// function table through its class; false when the class or method is missing.
bool LoadCardboardPlugin(void* entryPoints, const char* pluginName);
bool LoadVuforiaPlugin(void* entryPoints, const char* pluginName);
void NotifyCardboardVREnabled(bool enabled);
void SetCardboardTransitionView(bool enabled);
