#pragma once
// The four-lane arithmetic of the value array operations and the rule by
// which one input value adds to an accumulated one, shared by the array
// operations and the clip readers that accumulate samples straight into a
// mixer's sums. Internal to the animation runtime: include only from its
// .cpp files.
#include <climits>
#include <cstdint>
#include <cstring>
#include "Modules/Animation/kinora/KinoraMath.h"

namespace kinora
{
namespace lanes
{
// Four lanes processed at once (SSE on the machines we build for).
typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t IntLanes __attribute__((vector_size(16)));

template <class V>
inline Lanes LoadLanes(const V& v)
{
    static_assert(sizeof(V) == 16 && alignof(V) == 16);
    Lanes lanes;
    std::memcpy(&lanes, &v, 16);
    return lanes;
}

template <class V>
inline void StoreLanes(V& v, Lanes lanes)
{
    std::memcpy(static_cast<void*>(&v), &lanes, 16);
}

inline Lanes Splat(float x)
{
    return Lanes{x, x, x, x};
}

// The dot product in every lane.
inline Lanes DotLanes(Lanes a, Lanes b)
{
    const Lanes p = a * b;
    const Lanes pairs = p + __builtin_shufflevector(p, p, 1, 0, 3, 2);
    return pairs + __builtin_shufflevector(pairs, pairs, 2, 3, 0, 1);
}

// b with every lane negated where the dot product with a is negative.
inline Lanes SameHemisphere(Lanes a, Lanes b)
{
    const IntLanes negative = DotLanes(a, b) < Splat(0.0f);
    const IntLanes signBit = IntLanes{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    return reinterpret_cast<Lanes>(reinterpret_cast<IntLanes>(b) ^ (negative & signBit));
}

// Three floats and a zero lane, as a position or scale sample reads them.
inline Lanes LoadThree(const float* values)
{
    return Lanes{values[0], values[1], values[2], 0.0f};
}

// One present input value added by weight w to a running sum: its first
// contribution starts the sum and its weight from zero; a quaternion joins
// the sum's hemisphere.
template <bool kQuaternion>
inline void AddValue(Lanes& sum, float& weight, uint8_t& present, Lanes in, float w)
{
    if (!present)
    {
        weight = 0.0f;
        sum = Splat(0.0f);
        present = 1;
    }
    weight += w;
    if constexpr (kQuaternion)
        in = SameHemisphere(sum, in);
    sum = sum + Splat(w) * in;
}

inline void AddFloat(float& sum, float& weight, uint8_t& present, float value, float w)
{
    if (!present)
    {
        weight = 0.0f;
        sum = 0.0f;
        present = 1;
    }
    weight += w;
    sum += w * value;
}

// Ints: the heaviest input wins, the earlier one on a tie.
inline void AddInt(int32_t& sum, float& weight, uint8_t& present, int32_t value, float w)
{
    if (!present)
    {
        weight = -1.0f;
        sum = 0;
        present = 1;
    }
    if (w > weight)
    {
        weight = w;
        sum = value;
    }
}
} // namespace lanes
} // namespace kinora
