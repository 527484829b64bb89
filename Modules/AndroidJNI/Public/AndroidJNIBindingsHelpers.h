#pragma once
// The native bodies of QuarnEngine.AndroidJNI on a platform with a Java
// virtual machine, with the names and parameters of AndroidJNIBodyList.def.
// Only a build for such a platform has them; every other build, this one
// included, binds the default bodies (AndroidJNIDefaultBodies.h).
#if defined(PLATFORM_ANDROID)
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"

namespace AndroidJNIBindingsHelpers
{
#include "Modules/AndroidJNI/AndroidJNIBodyList.def"
} // namespace AndroidJNIBindingsHelpers
#endif
