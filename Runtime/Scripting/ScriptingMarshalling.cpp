#include "Runtime/Scripting/ScriptingMarshalling.h"
#include <cstring>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexMetadata.h"
#include "Platform/Kavex/KavexObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingCollections.h"

namespace
{
bool IsCorlibList(ScriptingClassPtr klass)
{
    return klass && Scripting::IsGenericListClass(klass) &&
           strcmp(Scripting::GetClassNamespace(klass), "System.Collections.Generic") == 0;
}

// Where the list keeps its storage, count and version, checked against the
// class so that nothing is written outside the object.
struct ListLayout
{
    int32_t itemsOffset = 0;
    int32_t sizeOffset = 0;
    int32_t versionOffset = 0;
    ScriptingClassPtr itemClass = nullptr;
    ScriptingClassPtr itemArrayClass = nullptr; // the storage's own class
};

bool IntField(ScriptingClassPtr klass, const char* name, int32_t instanceSize, int32_t& offset)
{
    ScriptingFieldPtr field = Scripting::GetFieldFromName(klass, name);
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    if (!field || !common || Scripting::ClassFromType(Scripting::GetFieldType(field)) != common->int32)
        return false;
    offset = Scripting::GetFieldOffset(field);
    return offset >= int32_t(sizeof(void*)) && offset + int32_t(sizeof(int32_t)) <= instanceSize;
}

bool ReadListLayoutFields(ScriptingClassPtr listClass, ListLayout& layout, bool valueItems)
{
    if (!IsCorlibList(listClass) || Scripting::ClassIsGeneric(listClass))
        return false;
    const int32_t instanceSize = Scripting::GetClassInstanceSize(listClass);
    ScriptingFieldPtr items = Scripting::GetFieldFromName(listClass, "m_Items");
    if (!items)
        return false;
    ScriptingTypePtr itemsType = Scripting::GetFieldType(items);
    layout.itemClass = Scripting::ClassFromTypeOrElement(itemsType);
    // The storage field must be an array of the list's item class, of the kind asked for.
    if (!layout.itemClass || Scripting::ClassIsValueType(layout.itemClass) != valueItems)
        return false;
    layout.itemArrayClass = Scripting::GetArrayClass(layout.itemClass, 1);
    if (Scripting::ClassFromType(itemsType) != layout.itemArrayClass)
        return false;
    layout.itemsOffset = Scripting::GetFieldOffset(items);
    if (layout.itemsOffset < int32_t(sizeof(void*)) || layout.itemsOffset + int32_t(sizeof(void*)) > instanceSize)
        return false;
    return IntField(listClass, "m_Size", instanceSize, layout.sizeOffset) &&
           IntField(listClass, "m_Version", instanceSize, layout.versionOffset);
}

// The layouts this thread read last, found again without their fields' names:
// the lists a frame fills are few. They hold while no class is registered or
// unregistered (a class's memory may then serve another class); a class that
// is no list is read again each time, as it is an error's path.
struct CachedListLayout
{
    ScriptingClassPtr listClass = nullptr;
    bool valueItems = false;
    ListLayout layout;
    // The element class last found storable in the list's items: a fill
    // repeats it, and the answer holds as long as the entry.
    ScriptingClassPtr storableClass = nullptr;
};
constexpr size_t kCachedListLayoutCount = 8;
// Initial-exec: the runtime is linked at start-up, never loaded later.
constinit thread_local CachedListLayout tCachedListLayouts[kCachedListLayoutCount] __attribute__((tls_model("initial-exec")));
constinit thread_local uint32_t tCachedListLayoutGeneration __attribute__((tls_model("initial-exec"))) = 0;
constinit thread_local size_t tNextCachedListLayout __attribute__((tls_model("initial-exec"))) = 0;
// The entry found last: a fill asks for the same list at its start and its end.
constinit thread_local size_t tLastCachedListLayout __attribute__((tls_model("initial-exec"))) = 0;

bool IsCachedListLayout(const CachedListLayout& cached, ScriptingClassPtr listClass, bool valueItems)
{
    return listClass && cached.listClass == listClass && cached.valueItems == valueItems;
}

// The list class's layout read into the cache; null for a class that is no
// list of the kind asked for.
__attribute__((noinline)) CachedListLayout* FindOrReadListLayout(ScriptingClassPtr listClass, bool valueItems)
{
    const uint32_t generation = KavexRegistrationGeneration();
    if (generation != tCachedListLayoutGeneration)
    {
        for (CachedListLayout& cached : tCachedListLayouts)
            cached = CachedListLayout();
        tCachedListLayoutGeneration = generation;
    }
    for (size_t i = 0; i < kCachedListLayoutCount; ++i)
    {
        if (IsCachedListLayout(tCachedListLayouts[i], listClass, valueItems))
        {
            tLastCachedListLayout = i;
            return &tCachedListLayouts[i];
        }
    }
    ListLayout layout;
    if (!ReadListLayoutFields(listClass, layout, valueItems))
        return nullptr;
    tLastCachedListLayout = tNextCachedListLayout;
    tCachedListLayouts[tNextCachedListLayout] = CachedListLayout{listClass, valueItems, layout};
    tNextCachedListLayout = (tNextCachedListLayout + 1) % kCachedListLayoutCount;
    return &tCachedListLayouts[tLastCachedListLayout];
}

// The cache entry of the list class's layout: the entry found last, when it
// is this class's and no class was registered since, else the search.
inline CachedListLayout* FindListLayout(ScriptingClassPtr listClass, bool valueItems)
{
    CachedListLayout& last = tCachedListLayouts[tLastCachedListLayout];
    if (KavexRegistrationGeneration() == tCachedListLayoutGeneration && IsCachedListLayout(last, listClass, valueItems))
        return &last;
    return FindOrReadListLayout(listClass, valueItems);
}

bool ReadListLayout(ScriptingClassPtr listClass, ListLayout& layout, bool valueItems = false)
{
    const CachedListLayout* cached = FindListLayout(listClass, valueItems);
    if (!cached)
        return false;
    layout = cached->layout;
    return true;
}

bool CanStoreAs(ScriptingClassPtr klass, ScriptingClassPtr itemClass)
{
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    if (common && itemClass == common->systemObject)
        return true;
    return klass && Scripting::ClassIsSubclassOf(klass, itemClass);
}

template <class T>
T* FieldAt(ScriptingObjectPtr object, int32_t offset)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset);
}

bool FitsPointer(size_t offset, size_t size)
{
    return offset <= size && size - offset >= sizeof(void*);
}
} // namespace

namespace Scripting
{
size_t GetManagedArrayElementSize(ScriptingArrayPtr array)
{
    if (!array)
        return 0;
    const int32_t size = GetArrayElementSize(GetObjectClass(reinterpret_cast<ScriptingObjectPtr>(array)));
    return size > 0 ? size_t(size) : 0;
}

ScriptingArrayPtr ExtractArrayFromList(ScriptingObjectPtr list, ScriptingExceptionPtr* exception)
{
    if (!list)
        return nullptr;
    // Lists of any element type: the storage is the first field of every List`1.
    if (!IsCorlibList(GetObjectClass(list)))
    {
        *exception = CreateArgumentException("%s", "ExtractArrayFromList needs a System.Collections.Generic.List`1.");
        return nullptr;
    }
    return reinterpret_cast<ScriptingArrayPtr>(ReadFirstInstanceField(list));
}

ScriptingArrayPtr NewValueArrayFrom(ScriptingClassPtr elementClass, const void* values, size_t count, size_t valueSize,
                                    ScriptingExceptionPtr* exception)
{
    if (!elementClass)
    {
        *exception = CreateArgumentException("%s", "Cannot unmarshal. No scripting class type for element!");
        return nullptr;
    }
    if (size_t(GetClassArrayElementSize(elementClass)) != valueSize)
    {
        *exception = CreateArgumentException("Cannot unmarshal. Elements of %s are not %zu bytes.", GetClassName(elementClass),
                                             valueSize);
        return nullptr;
    }
    ScriptingArrayPtr array = count <= UINT32_MAX ? NewScriptingArray(elementClass, int32_t(valueSize), uint32_t(count))
                                                  : nullptr;
    if (!array)
    {
        *exception = CreateInvalidOperationException("%s", "Out of memory creating the result array.");
        return nullptr;
    }
    if (count != 0)
        memcpy(GetScriptingArrayElementPtr(array, 0, valueSize), values, count * valueSize);
    return array;
}

ScriptingArrayPtr NewInt32ArrayFrom(const int32_t* values, size_t count, ScriptingExceptionPtr* exception)
{
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    return NewValueArrayFrom(common ? common->int32 : nullptr, values, count, sizeof(int32_t), exception);
}

bool BeginManagedListFill(ScriptingObjectPtr list, ScriptingClassPtr elementClass, size_t count, ManagedListFill& fill,
                          ScriptingExceptionPtr* exception)
{
    CachedListLayout* cached = list ? FindListLayout(list->m_Class, false) : nullptr;
    if (cached && (!elementClass || cached->storableClass != elementClass))
    {
        if (CanStoreAs(elementClass, cached->layout.itemClass))
            cached->storableClass = elementClass;
        else
            cached = nullptr;
    }
    if (!cached)
    {
        *exception = CreateArgumentException(
            "%s", "resultList must be a System.Collections.Generic.List`1 whose element type can hold the objects found.");
        return false;
    }
    const ListLayout& layout = cached->layout;
    ScriptingArrayPtr* itemsField = FieldAt<ScriptingArrayPtr>(list, layout.itemsOffset);
    ScriptingArrayPtr items = *itemsField;
    // A storage array that is missing or not an array of the list's own item
    // class cannot be written through; it is replaced like a short one.
    const bool ownStorage = items && items->m_Class == layout.itemArrayClass;
    if (!ownStorage || items->m_Length < count)
    {
        items = count <= INT32_MAX ? NewScriptingArray(layout.itemClass, sizeof(ScriptingObjectPtr), uint32_t(count)) : nullptr;
        if (!items)
        {
            *exception = CreateInvalidOperationException("%s", "Out of memory growing the result list.");
            return false;
        }
        GCWriteBarrier(itemsField, reinterpret_cast<ScriptingObjectPtr>(items));
    }
    fill.items = items;
    fill.length = items->m_Length;
    fill.size = FieldAt<int32_t>(list, layout.sizeOffset);
    fill.version = FieldAt<int32_t>(list, layout.versionOffset);
    return true;
}

ScriptingArrayPtr BeginFillManagedList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, size_t count,
                                       ScriptingExceptionPtr* exception)
{
    ManagedListFill fill;
    return BeginManagedListFill(list, elementClass, count, fill, exception) ? fill.items : nullptr;
}

ScriptingArrayPtr BeginFillManagedValueList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, size_t elementSize, size_t count,
                                            ScriptingExceptionPtr* exception)
{
    ListLayout layout;
    if (!list || !ReadListLayout(GetObjectClass(list), layout, true) || layout.itemClass != elementClass)
    {
        *exception = CreateArgumentException("%s", "The list must be a System.Collections.Generic.List`1 of the records filled.");
        return nullptr;
    }
    ScriptingArrayPtr* itemsField = FieldAt<ScriptingArrayPtr>(list, layout.itemsOffset);
    ScriptingArrayPtr items = *itemsField;
    if (items && GetScriptingArraySize(items) >= count && size_t(GetManagedArrayElementSize(items)) == elementSize)
        return items;
    items = count <= INT32_MAX ? NewScriptingArray(elementClass, int32_t(elementSize), uint32_t(count)) : nullptr;
    if (!items)
    {
        *exception = CreateInvalidOperationException("%s", "Out of memory growing the result list.");
        return nullptr;
    }
    GCWriteBarrier(itemsField, reinterpret_cast<ScriptingObjectPtr>(items));
    return items;
}

void EndFillManagedList(ScriptingObjectPtr list, size_t count)
{
    ListLayout layout;
    if (!list || (!ReadListLayout(GetObjectClass(list), layout) && !ReadListLayout(GetObjectClass(list), layout, true)))
        return;
    *FieldAt<int32_t>(list, layout.sizeOffset) = static_cast<int32_t>(count);
    ++*FieldAt<int32_t>(list, layout.versionOffset);
}

void CopyManagedBlockToNative(const void* managed, void* native, size_t size, std::span<const size_t> objectFieldOffsets)
{
    memcpy(native, managed, size);
    for (const size_t offset : objectFieldOffsets)
    {
        if (!FitsPointer(offset, size))
            continue;
        ScriptingObjectPtr wrapper;
        memcpy(&wrapper, static_cast<const char*>(managed) + offset, sizeof(wrapper));
        Object* object = ScriptingObjectOfType<Object>(wrapper).GetPtr();
        memcpy(static_cast<char*>(native) + offset, &object, sizeof(object));
    }
}

void CopyNativeBlockToManaged(const void* native, void* managed, size_t size, std::span<const size_t> objectFieldOffsets)
{
    // The whole block, then every object field again as a wrapper through the
    // write barrier. The collector scans conservatively, so the native pointer
    // that stands in such a field until then does no harm.
    memcpy(managed, native, size);
    for (const size_t offset : objectFieldOffsets)
    {
        if (!FitsPointer(offset, size))
            continue;
        Object* object;
        memcpy(&object, static_cast<const char*>(native) + offset, sizeof(object));
        GCWriteBarrier(static_cast<char*>(managed) + offset, ScriptingWrapperFor(object));
    }
}
} // namespace Scripting
