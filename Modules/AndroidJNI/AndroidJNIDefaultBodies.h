#pragma once
// The native bodies of QuarnEngine.AndroidJNI where no Java virtual machine
// runs (this platform): each answers the zero value of its result and does
// nothing else. Strings come back as a new empty string, never null; handles
// as 0; managed-array conversions as null.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"

namespace AndroidJNIDefaultBodies
{
#include "Modules/AndroidJNI/AndroidJNIBodyList.def"
} // namespace AndroidJNIDefaultBodies
