#pragma once
// Destroys a prepared list of objects that are already out of their
// hierarchies and scenes. The deletion runs at once on the calling thread:
// all objects leave the registry first, then their memory is freed.
#include <cstdint>

class Object;

void BatchDeleteObjects(Object* const* objects, uint64_t count);
