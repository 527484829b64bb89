#pragma once
// The script reference of an object of the oldest formats, found in the
// object's own data through its stored type tree, and the size reports of
// objects whose data did not have the expected length.
#include <cstdint>
#include "Runtime/Serialize/SerializedFileFormat.h"

class CacheReaderBase;
class Object;
class TypeTree;

// Walks the root's fields with their stored byte sizes up to "m_Script" and
// reads the {i32 fileID, i32 pathID} there. False when a field before it has
// no fixed size, when there is none, or when the bytes cannot be read.
bool FindScriptInStoredData(const TypeTree& storedTree, uint64_t position, CacheReaderBase& reader, bool swap,
                            LocalObjectRef& out);

// Logs the mismatch of one object: `readSize` bytes read where `expectedSize` were stored.
void ReportMismatchedSize(const Type* type, int32_t expectedSize, int32_t readSize, Object* object);
