#pragma once
// Type descriptors and the element-type codes of the runtime, and the traits
// that deduce a descriptor from a C++ type of managed code.
#include <cstdint>
#include <type_traits>
#include "Platform/Kavex/KavexObject.h"

struct KavexClass;
struct KavexMethod;
struct KavexField;
struct KavexImage;
struct KavexDomain;
struct KavexThread;

// Element-type codes (ECMA-335 II.23.1.16).
enum KavexTypeKind : int32_t
{
    kKavexTypeVoid = 0x01,
    kKavexTypeBoolean = 0x02,
    kKavexTypeChar = 0x03,
    kKavexTypeI1 = 0x04,
    kKavexTypeU1 = 0x05,
    kKavexTypeI2 = 0x06,
    kKavexTypeU2 = 0x07,
    kKavexTypeI4 = 0x08,
    kKavexTypeU4 = 0x09,
    kKavexTypeI8 = 0x0A,
    kKavexTypeU8 = 0x0B,
    kKavexTypeR4 = 0x0C,
    kKavexTypeR8 = 0x0D,
    kKavexTypeString = 0x0E,
    kKavexTypeValueType = 0x11,
    kKavexTypeClass = 0x12,
    kKavexTypeGenericInstance = 0x15,
    kKavexTypeIntPtr = 0x18,
    kKavexTypeObject = 0x1C,
    kKavexTypeSZArray = 0x1D,
    // Inside the runtime only: the code comes from the class the slot names.
    kKavexTypeFromClass = 0x100,
};

// Field attributes.
enum : uint32_t
{
    kKavexFieldAccessMask = 0x7,
    kKavexFieldPrivate = 0x1,
    kKavexFieldPublic = 0x6,
    kKavexFieldStatic = 0x10,
    kKavexFieldInitOnly = 0x20,
    kKavexFieldNotSerialized = 0x80,
};

// Method attributes, and two bits of the runtime above them.
enum : uint32_t
{
    kKavexMethodPublic = 0x6,
    kKavexMethodStatic = 0x10,
    kKavexMethodVirtual = 0x40,
    kKavexMethodAbstract = 0x400,
    kKavexMethodGenericDefinition = 0x10000,
    kKavexMethodInflated = 0x20000,
    kKavexMethodInternalCall = 0x40000, // the body is a native function bound by name
};

// Fills a newly allocated custom attribute: its constructor values and its field values.
using KavexAttributeInit = void (*)(KavexObject* attribute);

// Type attributes.
enum : uint32_t
{
    kKavexClassPublic = 0x1,
    kKavexClassInterface = 0x20,
    kKavexClassAbstract = 0x80,
    kKavexClassSealed = 0x100,
    kKavexClassSerializable = 0x2000,
};

// Parameter attribute of an out parameter.
constexpr uint32_t kKavexParamOut = 0x2;

struct KavexType
{
    int32_t m_Kind;
    uint32_t m_ParamAttributes;
    bool m_ByRef;
    // The class of class, value-type and primitive kinds; null when none.
    KavexClass* const* m_ClassSlot;
    // Arrays: the element type.
    const KavexType* m_Element;
};

// The class registered for a C++ type of managed code (primitives included:
// corlib registers int32_t as System.Int32).
template <class T>
inline KavexClass* gKavexClassSlot = nullptr;

// An out parameter of a managed method written in C++.
template <class T>
struct KavexOut
{
    using Type = T;
    T* m_Target;
    T& operator*() const { return *m_Target; }
    void Set(const T& value) const { *m_Target = value; }
};

// A System.Boolean that stored data fills: one byte, any non-zero value true.
// The byte is kept exactly as stored (a C++ bool holding 2 would be undefined),
// so a read and a write give back the same byte.
struct KavexBoolean
{
    uint8_t m_Byte;
    constexpr explicit operator bool() const { return m_Byte != 0; }
    static constexpr KavexBoolean From(bool value) { return KavexBoolean{static_cast<uint8_t>(value ? 1 : 0)}; }
};
static_assert(sizeof(KavexBoolean) == 1);

template <class T> struct KavexIsOut : std::false_type {};
template <class T> struct KavexIsOut<KavexOut<T>> : std::true_type {};
template <class T> struct KavexIsArrayPtr : std::false_type {};
template <class T> struct KavexIsArrayPtr<KavexArrayOf<T>*> : std::true_type {};

template <class T>
constexpr bool kKavexIsReference = std::is_pointer_v<T> && std::is_base_of_v<KavexObject, std::remove_pointer_t<T>>;

template <class T>
constexpr int32_t KavexPrimitiveKind()
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, void>) return kKavexTypeVoid;
    else if constexpr (std::is_same_v<U, bool> || std::is_same_v<U, KavexBoolean>) return kKavexTypeBoolean;
    else if constexpr (std::is_same_v<U, char16_t>) return kKavexTypeChar;
    else if constexpr (std::is_same_v<U, int8_t>) return kKavexTypeI1;
    else if constexpr (std::is_same_v<U, uint8_t>) return kKavexTypeU1;
    else if constexpr (std::is_same_v<U, int16_t>) return kKavexTypeI2;
    else if constexpr (std::is_same_v<U, uint16_t>) return kKavexTypeU2;
    else if constexpr (std::is_same_v<U, int32_t>) return kKavexTypeI4;
    else if constexpr (std::is_same_v<U, uint32_t>) return kKavexTypeU4;
    else if constexpr (std::is_same_v<U, int64_t>) return kKavexTypeI8;
    else if constexpr (std::is_same_v<U, uint64_t>) return kKavexTypeU8;
    else if constexpr (std::is_same_v<U, float>) return kKavexTypeR4;
    else if constexpr (std::is_same_v<U, double>) return kKavexTypeR8;
    else if constexpr (std::is_same_v<U, void*>) return kKavexTypeIntPtr;
    else return 0;
}

template <class T>
struct KavexTypeOf
{
    using U = std::remove_cv_t<T>;
    static constexpr const KavexType* ElementType()
    {
        if constexpr (KavexIsArrayPtr<U>::value)
            return &KavexTypeOf<typename std::remove_pointer_t<U>::ElementType>::kType;
        else
            return nullptr;
    }
    static constexpr KavexClass* const* Slot()
    {
        if constexpr (std::is_void_v<U> || KavexIsArrayPtr<U>::value)
            return nullptr;
        else if constexpr (kKavexIsReference<U>)
            return &gKavexClassSlot<std::remove_cv_t<std::remove_pointer_t<U>>>;
        else if constexpr (std::is_same_v<U, KavexBoolean>)
            return &gKavexClassSlot<bool>;
        else
            return &gKavexClassSlot<U>;
    }
    static constexpr int32_t Kind()
    {
        if constexpr (KavexIsArrayPtr<U>::value) return kKavexTypeSZArray;
        else if constexpr (KavexPrimitiveKind<U>() != 0) return KavexPrimitiveKind<U>();
        // A pointer to native memory is a plain value: the collector must
        // never take what it points at for a managed object.
        else if constexpr (std::is_pointer_v<U> && !kKavexIsReference<U>) return kKavexTypeIntPtr;
        else return kKavexTypeFromClass;
    }
    static inline const KavexType kType{Kind(), 0, false, Slot(), ElementType()};
};

template <class T>
struct KavexTypeOf<T&>
{
    static inline const KavexType kType{KavexTypeOf<T>::Kind(), 0, true, KavexTypeOf<T>::Slot(), KavexTypeOf<T>::ElementType()};
};

template <class T>
struct KavexTypeOf<KavexOut<T>>
{
    static inline const KavexType kType{KavexTypeOf<T>::Kind(), kKavexParamOut, true, KavexTypeOf<T>::Slot(),
                                         KavexTypeOf<T>::ElementType()};
};
