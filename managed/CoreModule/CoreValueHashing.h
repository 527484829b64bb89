#pragma once
// Hash codes and exact comparison of the float value types, one table row per
// type: the float components in hash order, grouped into sub-values, and
// whether the exact comparison is plain (NaN never equal) or same-value (NaN
// equals NaN). Component hashes are the IEEE bits with +0 and -0 both 0; the
// hashes of one group combine as h0 ^ (h1 << 2) ^ (h2 >> 2) ^ (h3 >> 1) as far
// as there are parts (arithmetic right shifts), and group hashes combine the
// same way.
#include <cstddef>
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine::ValueHashing
{
enum class ExactComparison
{
    kPlain,
    kSameValue,
};

struct ValueTableRow
{
    int32_t componentCount;
    int32_t groupSize;
    uint8_t hashOrder[16]; // float index within the value, in hash order
    ExactComparison exact;
};

template <class T>
struct ValueTable;

template <> struct ValueTable<Vector2> { static constexpr ValueTableRow kRow{2, 2, {0, 1}, ExactComparison::kPlain}; };
template <> struct ValueTable<Vector3> { static constexpr ValueTableRow kRow{3, 3, {0, 1, 2}, ExactComparison::kPlain}; };
template <> struct ValueTable<Vector4> { static constexpr ValueTableRow kRow{4, 4, {0, 1, 2, 3}, ExactComparison::kPlain}; };
template <> struct ValueTable<Quaternion> { static constexpr ValueTableRow kRow{4, 4, {0, 1, 2, 3}, ExactComparison::kSameValue}; };
template <> struct ValueTable<Color> { static constexpr ValueTableRow kRow{4, 4, {0, 1, 2, 3}, ExactComparison::kSameValue}; };
template <> struct ValueTable<Rect> { static constexpr ValueTableRow kRow{4, 4, {0, 2, 1, 3}, ExactComparison::kSameValue}; };
template <> struct ValueTable<Bounds> { static constexpr ValueTableRow kRow{6, 3, {0, 1, 2, 3, 4, 5}, ExactComparison::kPlain}; };
template <> struct ValueTable<Matrix4x4>
{
    static constexpr ValueTableRow kRow{16, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, ExactComparison::kPlain};
};

int32_t HashOfFloat(float value);
// Combines up to four part hashes in order.
int32_t CombineHashes(const int32_t* hashes, int32_t count);
int32_t HashOfFloats(const float* components, const ValueTableRow& row);
bool ExactlyEqual(const float* a, const float* b, const ValueTableRow& row);
// The payload of a boxed value of that class, or null for anything else.
const void* UnboxedAs(KavexObject* boxed, KavexClass* klass);

template <class T>
const float* FloatsOf(const T& value)
{
    static_assert(sizeof(T) % sizeof(float) == 0);
    return reinterpret_cast<const float*>(&value);
}

template <class T>
int32_t HashOf(const T& value)
{
    static_assert(sizeof(T) == ValueTable<T>::kRow.componentCount * sizeof(float));
    return HashOfFloats(FloatsOf(value), ValueTable<T>::kRow);
}

template <class T>
bool EqualsExactly(const T& a, const T& b)
{
    return ExactlyEqual(FloatsOf(a), FloatsOf(b), ValueTable<T>::kRow);
}

// Equals (object): false unless a boxed value of the same type.
template <class T>
bool EqualsBoxed(const T& value, KavexObject* boxed)
{
    const void* other = UnboxedAs(boxed, gKavexClassSlot<T>);
    return other && EqualsExactly(value, *static_cast<const T*>(other));
}
} // namespace QuarnEngine::ValueHashing
