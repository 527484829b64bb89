#pragma once
// How a native body holds the managed objects it is given.
//
// ScriptingObjectOfType<T>: one incoming wrapper of engine class T. The plain
// read is the wrapper's m_CachedPtr: null for a null reference and for a
// wrapper whose native object was never bound or is gone (object arguments,
// and the few bodies whose engine operation accepts null). The guarded read
// raises System.NullReferenceException with an empty message for either, so
// a body that reads `this` through it first runs no engine code on a dead
// object. Neither read checks the managed class: the internal call's
// signature fixes it.
//
// Classes that own a native record that is no engine object keep its address
// in m_NativePtr, their first instance field, where wrappers keep
// m_CachedPtr. GetNativePtrSelf raises System.ArgumentNullException for
// "_quarn_self" when the reference or the field is null.
//
//     void Body(ScriptingObjectPtr self, ScriptingObjectPtr parent)
//     {
//         ScriptingObjectOfType<Transform> selfHolder(self);
//         ScriptingObjectOfType<Transform> parentHolder(parent);
//         Scripting::CheckArgumentNotNull(parent, "parent");
//         selfHolder.GetReference().SetParent(parentHolder.GetPtr());
//     }
#include <cstddef>
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Core/ScriptingTypes.h"

class Object;

namespace Scripting
{
// m_NativePtr lies where m_CachedPtr does; both offsets are checked against
// the runtime's object header where the scripting layer meets the runtime.
constexpr size_t kNativePtrOffset = kCachedPtrOffset;

// Declared with the other raisers in ScriptingApi_Kavex.h.
[[noreturn]] void RaiseNullReferenceException();
[[noreturn]] void RaiseArgumentNullException(const char* parameterName);

// The pointer-sized field right after the object header; null for null.
inline void* ReadFirstInstanceField(ScriptingObjectPtr object)
{
    return object ? *reinterpret_cast<void* const*>(reinterpret_cast<const char*>(object) + kCachedPtrOffset) : nullptr;
}

// The native record of a native-pointer-holding object; null for null.
template <class T>
T* GetNativePtr(ScriptingObjectPtr object)
{
    return static_cast<T*>(ReadFirstInstanceField(object));
}

// The native record of `this`; raises ArgumentNullException for "_quarn_self"
// when the reference or m_NativePtr is null.
template <class T>
T& GetNativePtrSelf(ScriptingObjectPtr self)
{
    T* record = GetNativePtr<T>(self);
    if (!record)
        RaiseArgumentNullException("_quarn_self");
    return *record;
}

// A null argument that the method declares not nullable raises
// ArgumentNullException with the parameter's name.
inline void CheckArgumentNotNull(const void* argument, const char* parameterName)
{
    if (!argument)
        RaiseArgumentNullException(parameterName);
}
} // namespace Scripting

template <class T>
class ScriptingObjectOfType
{
public:
    explicit ScriptingObjectOfType(ScriptingObjectPtr object) : m_Object(object) {}

    ScriptingObjectPtr GetScriptingObject() const { return m_Object; }

    // The native object; null for a null or disconnected wrapper.
    T* GetPtr() const { return static_cast<T*>(static_cast<Object*>(Scripting::ReadFirstInstanceField(m_Object))); }

    // The native object; a null or disconnected wrapper raises
    // NullReferenceException with an empty message.
    T& GetReference() const
    {
        T* object = GetPtr();
        if (!object)
            Scripting::RaiseNullReferenceException();
        return *object;
    }

private:
    ScriptingObjectPtr m_Object;
};
