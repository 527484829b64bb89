#pragma once
// How the plain binary transfers lay out a field: arithmetic values and enums
// as their bytes, engine strings as an i32 length, the bytes and padding to 4,
// arrays as an i32 count and the elements; any other type transfers itself
// through its Transfer template.
#include <cstddef>
#include <type_traits>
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

// The fewest bytes one serialized element can take (used to refuse counts that
// cannot fit in the bytes left).
template <class T>
constexpr size_t MinimumSerializedSize()
{
    if constexpr (kIsBasicTransferType<T>)
        return sizeof(T);
    else
        return 1;
}
