#pragma once
// Inside the coroutine units: their log entries and the first instance field
// of the small managed classes they read (QuarnEngine.Coroutine's record,
// AsyncOperation's native operation, WaitForSeconds' seconds).
#include <cstdint>
#include <cstring>
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace core { class string; }

// One entry with the context object's id (0 none).
void LogCoroutineText(const core::string& text, int32_t mode, int32_t instanceID, int32_t line);

// The first instance field follows the object header, as m_CachedPtr does.
template <class T>
T ReadFirstInstanceField(ScriptingObjectPtr object)
{
    T value;
    memcpy(&value, reinterpret_cast<const char*>(object) + Scripting::kCachedPtrOffset, sizeof(T));
    return value;
}

inline void* GetCoroutineWrapperField(ScriptingObjectPtr wrapper)
{
    return ReadFirstInstanceField<void*>(wrapper);
}

// A native address, not a managed reference: no write barrier.
inline void SetCoroutineWrapperRecord(ScriptingObjectPtr wrapper, void* record)
{
    memcpy(reinterpret_cast<char*>(wrapper) + Scripting::kCachedPtrOffset, &record, sizeof(record));
}
