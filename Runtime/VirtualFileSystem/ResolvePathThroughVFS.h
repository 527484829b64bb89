#pragma once
// A path as the virtual file system's handler chain serves it: a mounted
// handler's path stays as it is, other paths are completed by the local handler.
#include "Runtime/Containers/CoreString.h"

core::string ResolvePathThroughVFS(const char* path);
