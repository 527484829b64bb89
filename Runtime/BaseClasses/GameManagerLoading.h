#pragma once
// The start-up loaders that fill the manager table from "globalgamemanagers".
// Each returns an error text, empty on success.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class Object;

// The manager of index i is the object with local identifier i + 1.
Object* LoadGameManagerFromFile(const char* path, int32_t index);
core::string LoadGlobalGameManagersNoGraphics(const char* path);
core::string LoadGlobalGameManagersGraphics(const char* path, const char* preloadDataPath, uint32_t indexMask);
