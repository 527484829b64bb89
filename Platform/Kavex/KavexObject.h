#pragma once
// Memory layouts of managed objects that native code reads directly. Every
// managed object starts with the 16-byte header; fields follow it and their
// offsets count the header. Managed structs carry no C++ virtual functions.
#include <cstddef>
#include <cstdint>

struct KavexClass;

struct KavexObject
{
    KavexClass* m_Class;
    uintptr_t m_Monitor;
};
static_assert(sizeof(KavexObject) == 16);

constexpr size_t kKavexObjectHeaderSize = sizeof(KavexObject);
// A boxed value's payload begins right after the header.
constexpr size_t kKavexBoxPayloadOffset = kKavexObjectHeaderSize;

// UTF-16 code units with their count; the units are NUL-terminated as well.
struct KavexString : KavexObject
{
    int32_t m_Length;
    char16_t m_Chars[1];
};
// Header, then the i32 length, then the units.
constexpr size_t kKavexStringCharsOffset = kKavexObjectHeaderSize + sizeof(int32_t);

// One-dimensional array: element i lies at +32 + i * element size.
struct KavexArray : KavexObject
{
    void* m_Bounds; // always null: only rank-1 arrays with zero lower bound
    uintptr_t m_Length;

    void* GetData() { return reinterpret_cast<char*>(this) + kDataOffset; }
    static constexpr size_t kDataOffset = 32;
};
static_assert(sizeof(KavexArray) == KavexArray::kDataOffset);

// Typed view used by managed code written in C++: Array<int32_t>*, Array<String*>*.
template <class T>
struct KavexArrayOf : KavexArray
{
    using ElementType = T;
    T* Data() { return static_cast<T*>(GetData()); }
    T& operator[](uintptr_t index) { return Data()[index]; }
    uintptr_t Length() const { return m_Length; }
};

// The base of System.Exception: the runtime fills these when it creates or throws one.
struct KavexException : KavexObject
{
    KavexString* m_Message;
    KavexString* m_StackTrace;
    KavexException* m_InnerException;
    int32_t m_HResult;
};

// The base of System.Type: one object per class, never collected.
struct KavexTypeObject : KavexObject
{
    KavexClass* m_TypeClass;
};
