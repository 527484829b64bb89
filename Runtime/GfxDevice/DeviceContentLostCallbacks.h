#pragma once
// Listeners that make device-side content again after the device lost it
// (render textures are being created anew). Main thread.
#include "Runtime/Core/Callbacks/CallbackArray.h"

using DeviceContentLostCallbacks = CallbackArray<>;

DeviceContentLostCallbacks& GetDeviceContentLostCallbacks();
