#pragma once
// The sorted list of built-in resources (shaders, meshes, textures, compute
// shaders) by name, class and file id. This build ships none, so the list
// stays empty.
#include <cstdint>

void RegisterBuiltinResources();
void ClearBuiltinResources();
bool AreBuiltinResourcesRegistered();
uint64_t GetBuiltinResourceCount();
