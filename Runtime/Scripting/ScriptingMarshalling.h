#pragma once
// Arrays, lists and structures crossing a native body, in the forms every
// binding shares. Object elements cross as native pointers (null for null or
// destroyed wrappers) and come back as wrappers (ScriptingWrapperFor: made on
// first use, null for no object). Every managed reference stored goes through
// the write barrier; arrays are sized once, before they are filled.
#include <cstddef>
#include <cstdint>
#include <span>
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;

namespace Scripting
{
// ---- Managed into the engine ----

// One native pointer per element of a managed array of engine objects, in
// order. A null array gives an empty one.
template <class T>
void ManagedObjectArrayToNative(ScriptingArrayPtr array, dynamic_array<T*>& out)
{
    const size_t count = GetScriptingArraySize(array);
    out.resize(count, true);
    if (count == 0)
        return;
    const ScriptingObjectPtr* elements = GetScriptingArrayStart<ScriptingObjectPtr>(array);
    for (size_t i = 0; i < count; ++i)
        out[i] = ScriptingObjectOfType<T>(elements[i]).GetPtr();
}

// The elements of a managed array of value types (a System.Byte[] as
// uint8_t) in place, from element 0 on: nothing is copied or owned, so ending
// the view frees nothing. A null or empty array, and one whose elements are
// not sizeof(T) bytes, give an empty view.
size_t GetManagedArrayElementSize(ScriptingArrayPtr array);
template <class T>
dynamic_array<T> ManagedArrayView(ScriptingArrayPtr array)
{
    dynamic_array<T> view(kMemScriptingNativeRuntime);
    const size_t count = GetScriptingArraySize(array);
    if (count != 0 && GetManagedArrayElementSize(array) == sizeof(T))
        view.assign_external(GetScriptingArrayStart<T>(array), count, count);
    return view;
}

// The backing array of a managed List`1 of any element type (its first
// field), not copied; null for a null list. Anything but a List`1 puts an
// ArgumentException into *exception and gives null.
ScriptingArrayPtr ExtractArrayFromList(ScriptingObjectPtr list, ScriptingExceptionPtr* exception);

// ---- The engine into managed ----

// Element i of the given managed array becomes the wrapper of object i, for
// the objects that fit; elements past the objects are left as they were.
template <class T>
void NativeObjectsToManagedArray(T* const* objects, size_t count, ScriptingArrayPtr array)
{
    const size_t length = GetScriptingArraySize(array);
    const size_t filled = count < length ? count : length;
    for (size_t i = 0; i < filled; ++i)
        SetScriptingArrayObjectElement(array, uint32_t(i), ScriptingWrapperFor(objects[i]));
}

// A new array of the element class the operation names, one wrapper per
// object; null when it cannot be made.
template <class T>
ScriptingArrayPtr NativeObjectsToNewManagedArray(ScriptingClassPtr elementClass, T* const* objects, size_t count)
{
    if (count > UINT32_MAX)
        return nullptr;
    ScriptingArrayPtr array = NewScriptingArray(elementClass, sizeof(ScriptingObjectPtr), uint32_t(count));
    if (array)
        NativeObjectsToManagedArray(objects, count, array);
    return array;
}

// A new managed array of the value-type element class filled from the values
// by one block copy. A missing element class puts the ArgumentException
// "Cannot unmarshal. No scripting class type for element!" into *exception;
// a class whose elements are not the values' size, or an array that cannot be
// made, another exception. Null then.
ScriptingArrayPtr NewValueArrayFrom(ScriptingClassPtr elementClass, const void* values, size_t count, size_t valueSize,
                                    ScriptingExceptionPtr* exception);
// A new System.Int32[] of the values.
ScriptingArrayPtr NewInt32ArrayFrom(const int32_t* values, size_t count, ScriptingExceptionPtr* exception);

// Fills a caller's List`1 with one wrapper per object: a backing array
// shorter than the objects (or not an array of the list's own item class) is
// replaced by one of exactly their count; element i becomes the wrapper of
// object i and elements past them are left as they were; the list's count
// becomes the object count and its version goes up by one. A list that is
// not a List`1 whose items can hold wrappers of elementClass puts an
// ArgumentException into *exception and changes nothing.
//
// Begin checks the list and gives the array to fill (null after a failure);
// End sets the count and the version.
ScriptingArrayPtr BeginFillManagedList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, size_t count,
                                       ScriptingExceptionPtr* exception);
void EndFillManagedList(ScriptingObjectPtr list, size_t count);
// The same begun once: the array to fill and where the list keeps its count
// and version, which EndManagedListFill sets as EndFillManagedList does.
struct ManagedListFill
{
    ScriptingArrayPtr items = nullptr;
    size_t length = 0; // the array's
    int32_t* size = nullptr;
    int32_t* version = nullptr;
};
bool BeginManagedListFill(ScriptingObjectPtr list, ScriptingClassPtr elementClass, size_t count, ManagedListFill& fill,
                          ScriptingExceptionPtr* exception);
inline void EndManagedListFill(const ManagedListFill& fill, size_t count)
{
    *fill.size = static_cast<int32_t>(count);
    ++*fill.version;
}
// The same for a List`1 of a value type: the backing array (replaced by one
// of exactly count elements of elementClass when shorter) to copy records
// into; a list of another item class puts an ArgumentException into
// *exception and gives null. EndFillManagedList finishes it.
ScriptingArrayPtr BeginFillManagedValueList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, size_t elementSize, size_t count,
                                            ScriptingExceptionPtr* exception);
template <class T>
bool FillManagedList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, T* const* objects, size_t count,
                     ScriptingExceptionPtr* exception)
{
    ScriptingArrayPtr items = BeginFillManagedList(list, elementClass, count, exception);
    if (!items)
        return false;
    for (size_t i = 0; i < count; ++i)
        SetScriptingArrayObjectElement(items, uint32_t(i), ScriptingWrapperFor(objects[i]));
    EndFillManagedList(list, count);
    return true;
}

// ---- By-reference structures with object fields ----

// Copies a managed structure into its native twin of the same layout, each
// object field (at the byte offsets given) as the object's native pointer;
// and back, each object field as the native object's wrapper. The twin's
// object fields point at engine classes, whose address is their Object's
// (single inheritance). Offsets that leave no room for a pointer inside the
// size are skipped.
void CopyManagedBlockToNative(const void* managed, void* native, size_t size, std::span<const size_t> objectFieldOffsets);
void CopyNativeBlockToManaged(const void* native, void* managed, size_t size, std::span<const size_t> objectFieldOffsets);

// The twin of a by-reference managed structure for the length of a body:
// made on construction, copied back when it goes.
template <class Native>
class ScriptingNativeTwin
{
public:
    ScriptingNativeTwin(void* managed, std::span<const size_t> objectFieldOffsets)
        : m_Managed(managed), m_ObjectFieldOffsets(objectFieldOffsets)
    {
        CopyManagedBlockToNative(m_Managed, &m_Native, sizeof(Native), m_ObjectFieldOffsets);
    }
    ~ScriptingNativeTwin() { CopyNativeBlockToManaged(&m_Native, m_Managed, sizeof(Native), m_ObjectFieldOffsets); }
    ScriptingNativeTwin(const ScriptingNativeTwin&) = delete;
    ScriptingNativeTwin& operator=(const ScriptingNativeTwin&) = delete;

    Native& Get() { return m_Native; }

private:
    void* m_Managed;
    std::span<const size_t> m_ObjectFieldOffsets;
    Native m_Native;
};
} // namespace Scripting
