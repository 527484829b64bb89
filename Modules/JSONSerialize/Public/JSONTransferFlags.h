#pragma once
// What the JSON writer and reader share: their transfer flag bits, the meta
// flag bits they act on, and which native containers become JSON arrays.
#include <cstdint>
#include <type_traits>
#include <vector>
#include "Runtime/Serialize/SerializeTraits.h"

// Transfer flags of a JSON transfer.
enum JSONTransferFlags : uint32_t
{
    // Object references as serialized-file identifiers instead of instance ids.
    kJSONObjectReferencesAsFileIdentifiers = 1u << 0,
    // Fields carrying kJSONSkippableFieldMetaFlag are left out (the flag value is 2).
    kJSONSkipSkippableFields = 2u,
    // Serialization callbacks are not invoked.
    kJSONNoSerializationCallbacks = 0x80u,
};

// Meta flags the JSON transfers act on (besides kTreatIntegerValueAsBoolean).
inline constexpr uint32_t kJSONSkippableFieldMetaFlag = 0x80000u;
inline constexpr uint32_t kJSONHexInt64MetaFlag = 0x01000000u;

template <class T>
struct IsJSONArrayContainer : IsDynamicArray<T>
{
};
template <class E, class A>
struct IsJSONArrayContainer<std::vector<E, A>> : std::bool_constant<!std::is_same_v<E, bool>>
{
};

struct Vector2Int;
struct Vector3Int;

// The type name under which a value is read: containers are "vector".
template <class T>
const char* JSONTypeName()
{
    if constexpr (IsJSONArrayContainer<T>::value)
        return "vector";
    else
        return SerializeTraits<T>::GetTypeString();
}

// The integer vectors keep the names their former names are registered under.
template <>
inline const char* JSONTypeName<Vector2Int>()
{
    return "int2_storage";
}
template <>
inline const char* JSONTypeName<Vector3Int>()
{
    return "int3_storage";
}
