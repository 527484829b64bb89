#pragma once
// Layout reads the engine makes without a runtime call.
#include <cstddef>
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

namespace Scripting
{
constexpr size_t kArrayDataOffset = 32;

// Element index of the array; no bounds check (callers loop below the length).
inline void* GetScriptingArrayElementPtr(ScriptingArrayPtr array, size_t index, size_t elementSize)
{
    return reinterpret_cast<char*>(array) + kArrayDataOffset + index * elementSize;
}

template <class T>
inline T* GetScriptingArrayStart(ScriptingArrayPtr array)
{
    return static_cast<T*>(GetScriptingArrayElementPtr(array, 0, sizeof(T)));
}
} // namespace Scripting
