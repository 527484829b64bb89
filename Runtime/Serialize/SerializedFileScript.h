#pragma once
// The script side of stored objects: the script reference of an object of
// the oldest formats, found in the object's own data through its stored type
// tree; the script and managed instance a produced script host starts with;
// and the size reports of objects whose data did not have the expected length.
#include <cstdint>
#include "Runtime/Serialize/SerializedFileFormat.h"

class CacheReaderBase;
class KavexScript;
class Object;
class TypeTree;

// Walks the root's fields with their stored byte sizes up to "m_Script" and
// reads the {i32 fileID, i32 pathID} there. False when a field before it has
// no fixed size, when there is none, or when the bytes cannot be read.
bool FindScriptInStoredData(const TypeTree& storedTree, uint64_t position, CacheReaderBase& reader, bool swap,
                            LocalObjectRef& out);

// Logs the mismatch of one object: `readSize` bytes read where `expectedSize` were stored.
void ReportMismatchedSize(const Type* type, int32_t expectedSize, int32_t readSize, Object* object);

// The instance id of the script a script host names; 0 when the object is
// no script host or names none.
int32_t GetHostScriptInstanceID(Object& object);

// Gives a freshly produced object that hosts a managed instance the script
// it is stored with: records the script's id and builds the instance of the
// script's class. Without a script object (not read yet) only the id is
// recorded and nothing is reported. False when the object is no script host.
bool SetupProducedScriptHost(Object& object, int32_t scriptInstanceID, KavexScript* script);
