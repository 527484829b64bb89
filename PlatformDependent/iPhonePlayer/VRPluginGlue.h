#pragma once
// The VR layer's requests forwarded to the optional VR integration classes,
// found by name on every call. Without them the loads answer false and the
// notifications do nothing.

// The device loads and notices are declared for the engine in Runtime/Input/PlatformLayer.h.
#include "Runtime/Input/PlatformLayer.h"

// Calls the class method "loadPlugin" of the named class when it has one.
bool LoadPluginClassByName(const char* className);
