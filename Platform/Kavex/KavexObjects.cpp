// Objects, boxes, strings, arrays and System.Type objects.
#include <algorithm>
#include <cstring>
#include <limits>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexGC.h"
#include "Platform/Kavex/KavexMetadata.h"
#include "Platform/Kavex/KavexOutOfMemory.h"
#include "Runtime/Utilities/UTF8.h"

namespace
{
KavexCachedCorlibClass gStringClass("System", "String");
KavexCachedCorlibClass gTypeClass("System", "Type");

// Every entry point that makes an object ends here when it cannot: managed
// code then gets System.OutOfMemoryException raised (KavexOutOfMemory.h).
template <class T>
T* Failed(size_t size, int line)
{
    // This call may raise instead of returning. The null below matters when it does return, as for
    // native code called from managed code, and it then travels back through the entry point.
    KavexAllocationFailed(size, line);
    return nullptr;
}

// traced tells whether the collector must look for references inside the memory. Passing false for
// an object that holds managed references would let the collector miss what they point at.
void* AllocateFor(KavexClass* klass, size_t size, bool traced)
{
    void* memory = traced ? KavexGCAllocate(size) : KavexGCAllocateAtomic(size);
    if (!memory)
        return Failed<void>(size, __LINE__);
    static_cast<KavexObject*>(memory)->m_Class = klass;
    return memory;
}

// A length past what a string can hold is a request no memory meets.
KavexString* AllocateString(int32_t length)
{
    // The limit is 1073741791 units, which keeps the whole object, header and terminator included,
    // at 2147483604 bytes, within an int32_t. A negative length is reported as a request of 0
    // bytes.
    if (length < 0 || length > (std::numeric_limits<int32_t>::max() - 64) / 2)
        return Failed<KavexString>(size_t(std::max(length, 0)) * sizeof(char16_t), __LINE__);
    // The extra unit is room for the terminating NUL: 5 units take 20 + 2 * 6 = 32 bytes.
    const size_t size = kKavexStringCharsOffset + sizeof(char16_t) * (size_t(length) + 1);
    KavexString* string = static_cast<KavexString*>(AllocateFor(gStringClass.Get(), size, false));
    if (string)
        string->m_Length = length;
    return string;
}
} // namespace

// Type objects come from uncollectable memory, so the collector does not reclaim them by itself;
// they have to be freed explicitly.
void KavexFreeSystemType(KavexObject* systemType)
{
    KavexGCFree(systemType);
}

// Gives null without reporting a failed allocation for a null class, an array class or an
// interface. Arrays go through KavexArrayNew, because their size depends on a length.
KavexObject* KavexObjectNew(KavexClass* klass)
{
    // The class tests read the class's flags in place: this is the path of every new object.
    if (!klass || (klass->m_Kinds & kKavexClassArray) || (klass->m_Flags & kKavexClassInterface))
        return nullptr;
    // Objects of reference types are traced even when they have no reference fields. Only a boxed
    // value type without references, such as a plain integer, takes the untraced path, which also
    // skips the finalizer check below.
    const bool traced = !(klass->m_Kinds & kKavexClassValueType) || KavexClassHasReferences(klass);
    const size_t size = size_t(klass->m_InstanceSize);
    KavexObject* object = static_cast<KavexObject*>(traced ? KavexGCAllocateSmall(size) : KavexGCAllocateAtomic(size));
    if (!object)
        return Failed<KavexObject>(size, __LINE__);
    object->m_Class = klass;
    // A class known to have no finalizer needs no registration call.
    if (traced && klass->m_HasFinalizer.load(std::memory_order_acquire) != 0)
        KavexRegisterFinalizer(object);
    return object;
}

KavexClass* KavexObjectGetClass(const KavexObject* object)
{
    return object ? object->m_Class : nullptr;
}

// The result points into the box itself, 16 bytes in: nothing is copied, the class is not checked,
// and a write through it changes the boxed value.
void* KavexObjectUnbox(KavexObject* object)
{
    return object ? reinterpret_cast<char*>(object) + kKavexBoxPayloadOffset : nullptr;
}

// Reads m_ValueSize bytes from value, so the caller's buffer must hold that many. With a null
// value the box is still made, but its payload is not written here.
KavexObject* KavexValueBox(KavexClass* klass, const void* value)
{
    if (!klass || !KavexClassIsValueType(klass))
        return nullptr;
    KavexObject* box = KavexObjectNew(klass);
    if (box && value)
        memcpy(KavexObjectUnbox(box), value, size_t(klass->m_ValueSize));
    return box;
}

// The length counts UTF-16 units, so a surrogate pair counts as two, and chars needs no
// terminator. Null chars give an empty string whatever the length; a negative length with non-null
// chars is treated as a failed allocation.
KavexString* KavexStringNewUTF16(const char16_t* chars, int32_t length)
{
    KavexString* string = AllocateString(chars ? length : 0);
    if (string && chars && length > 0)
        memcpy(string->m_Chars, chars, sizeof(char16_t) * size_t(length));
    return string;
}

// The length counts bytes, and zero or less gives an empty string.
KavexString* KavexStringNewLength(const char* utf8, int32_t length)
{
    if (!utf8 || length <= 0)
        return AllocateString(0);
    // UTF-16 never needs more units than UTF-8 has bytes; convert into the
    // string's own buffer, then record the real length.
    KavexString* string = AllocateString(length);
    if (!string)
        return nullptr;
    int32_t written = 0;
    ConvertUTF8toUTF16(utf8, length, string->m_Chars, written);
    // The buffer was sized by bytes, so the text may end early: a two-byte "é" allocates 2 units
    // and writes 1. The terminator therefore goes at the converted length; the spare unit from
    // AllocateString leaves room even when every unit is used.
    string->m_Chars[written] = 0;
    string->m_Length = written;
    return string;
}

KavexString* KavexStringNew(const char* utf8)
{
    const size_t length = utf8 ? strlen(utf8) : 0;
    // Checked before the cast below, which would otherwise cut a large size_t down to a wrong
    // int32_t. Lengths just under this bound can still be refused by AllocateString.
    if (length > size_t(std::numeric_limits<int32_t>::max() / 2))
        return Failed<KavexString>(length * sizeof(char16_t), __LINE__);
    return KavexStringNewLength(utf8, static_cast<int32_t>(length));
}

int32_t KavexStringGetLength(const KavexString* string)
{
    return string ? string->m_Length : 0;
}

const char16_t* KavexStringGetChars(const KavexString* string)
{
    return string ? string->m_Chars : nullptr;
}

KavexArray* KavexArrayNew(KavexClass* elementClass, uintptr_t length)
{
    KavexClass* arrayClass = KavexClassGetArrayClass(elementClass, 1);
    if (!arrayClass)
        return nullptr;
    const size_t elementSize = size_t(KavexClassGetArrayElementSize(elementClass));
    // Dividing the limit instead of multiplying the length keeps the test free of overflow, and
    // the zero test guards the division. With 8-byte elements the largest accepted length is
    // 268435451.
    if (elementSize != 0 && length > (std::numeric_limits<int32_t>::max() - KavexArray::kDataOffset) / elementSize)
        return Failed<KavexArray>(length * elementSize, __LINE__);
    const size_t size = KavexArray::kDataOffset + elementSize * length;
    KavexArray* array = static_cast<KavexArray*>(AllocateFor(arrayClass, size, KavexClassHasReferences(arrayClass)));
    if (array)
        array->m_Length = length;
    return array;
}

uintptr_t KavexArrayGetLength(const KavexArray* array)
{
    return array ? array->m_Length : 0;
}

// Creates the Type object on first request and then returns the same one, so Type objects of a
// class can be compared by address.
KavexObject* KavexClassGetSystemType(KavexClass* klass)
{
    if (!klass)
        return nullptr;
    // The acquire load pairs with the exchange below: a thread that sees the pointer also sees the
    // two class fields written before it was published.
    if (KavexObject* existing = klass->m_SystemType.load(std::memory_order_acquire))
        return existing;
    KavexClass* typeClass = gTypeClass.Get();
    if (!typeClass)
        return nullptr;
    // Never collected: classes keep their Type objects for the whole run.
    const size_t size = std::max(sizeof(KavexTypeObject), size_t(typeClass->m_InstanceSize));
    KavexTypeObject* type = static_cast<KavexTypeObject*>(KavexGCAllocateUncollectable(size));
    if (!type)
        return Failed<KavexObject>(size, __LINE__);
    type->m_Class = typeClass;
    type->m_TypeClass = klass;
    KavexObject* expected = nullptr;
    // Two threads may both get here with an object of their own. The exchange lets one publish;
    // the other finds the winner's object in expected, frees its own and returns the winner's.
    if (klass->m_SystemType.compare_exchange_strong(expected, type, std::memory_order_acq_rel))
        return type;
    KavexGCFree(type);
    return expected;
}

// The class test comes before the cast, so an object that is not a System.Type gives null instead
// of having unrelated memory read as m_TypeClass.
KavexClass* KavexClassFromSystemType(const KavexObject* systemType)
{
    if (!systemType || !KavexClassIsSubclassOf(systemType->m_Class, gTypeClass.Get(), false))
        return nullptr;
    return static_cast<const KavexTypeObject*>(systemType)->m_TypeClass;
}
