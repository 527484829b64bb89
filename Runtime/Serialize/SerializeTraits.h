#pragma once
// How a field of each type goes through a transfer kind. Numbers, bools and
// enums are basic values (their bytes); engine strings and dynamic arrays are
// containers (an "Array" of "size" and "data", then alignment); std::pair is
// "first" and "second"; every other type transfers itself through its
// Transfer template and names its type with a static GetTypeString.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Utilities/dynamic_array.h"

template <class T>
struct IsDynamicArray : std::false_type
{
};
template <class E, size_t A>
struct IsDynamicArray<dynamic_array<E, A>> : std::true_type
{
};

template <class T>
constexpr bool kIsBasicTransferType = std::is_arithmetic_v<T> || std::is_enum_v<T>;

// The type name of a basic value.
template <class T>
constexpr const char* BasicTypeString()
{
    if constexpr (std::is_enum_v<T>)
        return BasicTypeString<std::underlying_type_t<T>>();
    else if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else if constexpr (std::is_same_v<T, char>)
        return "char";
    else if constexpr (std::is_same_v<T, signed char>)
        return "SInt8";
    else if constexpr (std::is_same_v<T, unsigned char>)
        return "UInt8";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else if constexpr (std::is_same_v<T, double>)
        return "double";
    else if constexpr (sizeof(T) == 2)
        return std::is_signed_v<T> ? "SInt16" : "UInt16";
    else if constexpr (sizeof(T) == 4)
        return std::is_signed_v<T> ? "int" : "unsigned int";
    else
    {
        static_assert(sizeof(T) == 8, "no serialized form for this basic type");
        return std::is_signed_v<T> ? "SInt64" : "UInt64";
    }
}

// A type with its own Transfer template.
template <class T>
struct SerializeTraits
{
    using value_type = T;
    static constexpr bool kIsBasic = false;
    static constexpr bool kIsContainer = false;
    static const char* GetTypeString() { return T::GetTypeString(); }
    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template <class T>
    requires kIsBasicTransferType<T>
struct SerializeTraits<T>
{
    using value_type = T;
    static constexpr bool kIsBasic = true;
    static constexpr bool kIsContainer = false;
    static constexpr const char* GetTypeString() { return BasicTypeString<T>(); }
    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

// Containers. The "Array" node and its elements are the kind's business
// (TransferSTLStyleArray); the container aligns after it.
template <class E, size_t A>
struct SerializeTraits<dynamic_array<E, A>>
{
    using value_type = E;
    static constexpr bool kIsBasic = false;
    static constexpr bool kIsContainer = true;
    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction>
    static void Transfer(dynamic_array<E, A>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoFieldMetaFlags);
        transfer.Align();
    }
};

template <>
struct SerializeTraits<core::string>
{
    using value_type = char;
    static constexpr bool kIsBasic = false;
    static constexpr bool kIsContainer = true;
    static const char* GetTypeString() { return "string"; }
    template <class TransferFunction>
    static void Transfer(core::string& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kHideInEditorMask);
        transfer.Align();
    }
};

template <class First, class Second>
struct SerializeTraits<std::pair<First, Second>>
{
    using value_type = std::pair<First, Second>;
    static constexpr bool kIsBasic = false;
    static constexpr bool kIsContainer = false;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// Element arrays that move as one block of bytes: plain numbers and enums
// (bools are normalised one by one when read).
template <class E>
constexpr bool kIsMemcpyArrayElement = kIsBasicTransferType<E> && !std::is_same_v<E, bool>;

// The fewest bytes one serialized element can take (counts that cannot fit in
// the bytes left are refused before anything is allocated).
template <class T>
constexpr uint64_t MinimumSerializedSize()
{
    if constexpr (kIsBasicTransferType<T>)
        return sizeof(T);
    else if constexpr (requires { T::kMinimumSerializedSize; })
        return T::kMinimumSerializedSize;
    else
        return 1;
}

// Container operations the kinds use; engine strings resize without filling.
template <class Container>
void ResizeSerializedContainer(Container& container, uint64_t size)
{
    container.resize(size);
}

// Tolerant read only: a field opened without the type-name test (a stored
// layout whose node type was named differently). False when not stored.
template <class TransferFunction, class T>
bool TransferFieldIgnoringTypeName(TransferFunction& transfer, T& value, const char* name, uint32_t metaFlags = 0)
{
    ConversionFunction conversion = nullptr;
    const int32_t answer = transfer.BeginTransfer(name, SerializeTraits<T>::GetTypeString(), &conversion, true);
    if (answer == 0)
        return false;
    (void)metaFlags;
    SerializeTraits<T>::Transfer(value, transfer);
    transfer.EndTransfer();
    return true;
}
