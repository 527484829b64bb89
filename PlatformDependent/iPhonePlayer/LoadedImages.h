#pragma once
// The shared objects loaded in the process.
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// The path of every loaded shared object, in the loader's order, without the
// executable itself (nor the kernel's virtual object, which has no file).
dynamic_array<core::string> GetLoadedImagePaths();
