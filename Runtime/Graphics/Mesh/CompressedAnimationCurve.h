#pragma once
// The packed form of an animation clip's rotation curve: key times in
// hundredths (as differences), values as 32-bit quaternions, slopes in 6 bits.
// Stored as "CompressedAnimationCurve".
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Graphics/Mesh/PackedBitVector.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Quaternion.h"

struct QuaternionCurve
{
    core::string path;
    AnimationCurveQuat curve;

    static const char* GetTypeString() { return "QuaternionCurve"; }
    // A curve without keys: its key count, three modes and an empty path.
    static constexpr uint64_t kMinimumSerializedSize = 20;
};

// Neither record points into itself.
template <>
struct IsTriviallyRelocatable<QuaternionCurve> : std::true_type
{
};

struct CompressedAnimationCurve
{
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;
    core::string m_Path;

    static void PackRotationCurve(CompressedAnimationCurve& packed, const QuaternionCurve& curve);
    static void UnpackRotationCurve(const CompressedAnimationCurve& packed, QuaternionCurve& curve);
    static void PackKeyTimes(PackedIntVector& times, const AnimationCurveQuat& curve);
    // At most maxKeys keys: items of bit size 0 take no bytes, so a damaged
    // record's times may claim any count, and only the keys its values can
    // give are made.
    static void UnpackKeyTimes(const PackedIntVector& times, AnimationCurveQuat& curve, uint32_t maxKeys);

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    // An empty path, three empty packed vectors and the two modes.
    static constexpr uint64_t kMinimumSerializedSize = 52;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <>
struct IsTriviallyRelocatable<CompressedAnimationCurve> : std::true_type
{
};
