/*
 * Converts rotation curves to and from their packed record, and serialises that record. Packing
 * and unpacking must agree on the layout: times as differences in hundredths, one quaternion per
 * key, then all in slopes followed by all out slopes, where the second half is left out if it
 * equals the first. Unpacking takes the number of values as its limit and derives the keys and
 * slopes it accepts from that.
 */
#include "Runtime/Graphics/Mesh/CompressedAnimationCurve.h"
#include <algorithm>
#include <cstdint>
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

void CompressedAnimationCurve::PackKeyTimes(PackedIntVector& times, const AnimationCurveQuat& curve)
{
    const int32_t n = curve.GetKeyCount();
    float lowest = 0;
    for (int32_t i = 0; i < n; ++i)
        lowest = std::min(lowest, curve.GetKey(i).time);
    dynamic_array<uint32_t> items(kMemTempAlloc);
    items.resize_uninitialized(size_t(n));
    uint32_t previous = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const float shifted = (curve.GetKey(i).time - lowest) * 100.0f;
        // A time the items cannot hold (not a number, or past their range)
        // is clamped rather than converted out of range.
        const uint32_t v = shifted >= 0.0f ? (shifted < 4294967040.0f ? uint32_t(shifted) : 4294967040u) : 0u;
        // Unsigned on purpose of the round trip: if a key is earlier than the one before, the
        // difference wraps, and the running sum in UnpackKeyTimes wraps back to the right value.
        items[size_t(i)] = v - previous;
        previous = v;
    }
    times.PackInts(items.data(), uint32_t(n));
}

void CompressedAnimationCurve::UnpackKeyTimes(const PackedIntVector& times, AnimationCurveQuat& curve, uint32_t maxKeys)
{
    dynamic_array<KeyframeTpl<Quaternionf>>& keys = curve.GetKeysForEditing();
    // Times that fail their check give no keys: none would have its time.
    if (!times.IsConsistent())
    {
        keys.clear();
        return;
    }
    const uint32_t count = std::min(times.m_NumItems, maxKeys);
    keys.resize_uninitialized(count);
    dynamic_array<uint32_t> items(kMemTempAlloc);
    items.resize_uninitialized(count);
    times.UnpackInts(items.data(), count);
    uint32_t sum = 0;
    for (size_t i = 0; i < items.size(); ++i)
    {
        sum += items[i];
        // Computed in double because a float cannot hold every whole number above 2^24; only the
        // result is narrowed.
        keys[i].time = float(double(sum) * 0.01);
    }
}

void CompressedAnimationCurve::PackRotationCurve(CompressedAnimationCurve& packed, const QuaternionCurve& curve)
{
    const AnimationCurveQuat& source = curve.curve;
    const uint32_t n = uint32_t(source.GetKeyCount());
    PackKeyTimes(packed.m_Times, source);

    dynamic_array<float> values(kMemTempAlloc);
    values.resize_uninitialized(size_t(n) * 4);
    dynamic_array<float> slopes(kMemTempAlloc);
    slopes.resize_uninitialized(size_t(n) * 8);
    bool sameSlopes = true;
    for (uint32_t i = 0; i < n; ++i)
    {
        const KeyframeTpl<Quaternionf>& key = source.GetKey(int32_t(i));
        const float value[4] = {key.value.x, key.value.y, key.value.z, key.value.w};
        const float in[4] = {key.inSlope.x, key.inSlope.y, key.inSlope.z, key.inSlope.w};
        const float out[4] = {key.outSlope.x, key.outSlope.y, key.outSlope.z, key.outSlope.w};
        for (int k = 0; k < 4; ++k)
        {
            values[size_t(i) * 4 + k] = value[k];
            slopes[size_t(i) * 4 + k] = in[k];
            // Out slopes go into the second half, after the in slopes of all keys. For 3 keys the
            // in slopes fill floats 0 to 11 and the out slopes 12 to 23.
            slopes[size_t(n) * 4 + size_t(i) * 4 + k] = out[k];
            sameSlopes &= in[k] == out[k];
        }
    }
    packed.m_Values.PackQuats(values.data(), n);
    // With equal slopes only the first half is packed. The item count alone, 4 or 8 per key, later
    // tells the two layouts apart.
    packed.m_Slopes.PackFloats(slopes.data(), 1, 4, sameSlopes ? n * 4 : n * 8, 6, false);
    packed.m_PreInfinity = source.GetPreInfinity();
    packed.m_PostInfinity = source.GetPostInfinity();
    packed.m_Path = curve.path;
}

void CompressedAnimationCurve::UnpackRotationCurve(const CompressedAnimationCurve& packed, QuaternionCurve& curve)
{
    AnimationCurveQuat& target = curve.curve;
    // Counts may disagree in a damaged record: no key past the array, no
    // slope past the items, and no key without a value. Values their bytes
    // cannot hold give no keys, and nothing is unpacked past the values, so
    // counts of items without bytes (bit size 0) make nothing large.
    const uint32_t valueCount =
        uint64_t(packed.m_Values.m_Data.size()) >= uint64_t(packed.m_Values.m_NumItems) * 4 ? packed.m_Values.m_NumItems : 0;
    // Limiting the keys to valueCount is what keeps the value reads in the loop below inside the
    // array.
    UnpackKeyTimes(packed.m_Times, target, valueCount);
    dynamic_array<KeyframeTpl<Quaternionf>>& keys = target.GetKeysForEditing();
    const uint32_t n = uint32_t(keys.size());
    dynamic_array<float> values(kMemTempAlloc);
    values.resize_filled(size_t(valueCount) * 4, 0.0f);
    if (valueCount)
        packed.m_Values.UnpackQuats(values.data());
    dynamic_array<float> slopes(kMemTempAlloc);
    const uint32_t slopeItems = packed.m_Slopes.IsConsistent() ? packed.m_Slopes.m_NumItems : 0;
    const uint64_t usedSlopes = std::min<uint64_t>({slopeItems, uint64_t(valueCount) * 8, uint64_t(INT32_MAX)});
    slopes.resize_filled(size_t(usedSlopes), 0.0f);
    if (usedSlopes)
        packed.m_Slopes.UnpackFloats(slopes.data(), 1, 4, 0, int32_t(usedSlopes));
    // Compares the stored item count, not the number of slopes actually unpacked, as that is what
    // tells whether out slopes were written.
    const bool separateOut = uint64_t(slopeItems) == uint64_t(valueCount) * 8;
    // A slope that lies wholly or partly past the unpacked items reads as zero, so short slope
    // data still yields complete keys.
    auto slope = [&](uint64_t at) { return at + 3 < slopes.size() ? Quaternionf(slopes[at], slopes[at + 1], slopes[at + 2], slopes[at + 3]) : Quaternionf(0, 0, 0, 0); };
    const float third = 1.0f / 3.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        KeyframeTpl<Quaternionf>& key = keys[i];
        key.value = Quaternionf(values[size_t(i) * 4], values[size_t(i) * 4 + 1], values[size_t(i) * 4 + 2], values[size_t(i) * 4 + 3]);
        key.inSlope = slope(uint64_t(i) * 4);
        // The out half starts after valueCount in slopes, not after n: fewer times than values may
        // leave n smaller, while the packed layout stays the same.
        key.outSlope = separateOut ? slope(uint64_t(valueCount) * 4 + uint64_t(i) * 4) : key.inSlope;
        key.weightedMode = 0;
        // Tangent weights are not part of the record, so each key is reset to unweighted mode with
        // weights of one third.
        key.inWeight = key.outWeight = Quaternionf(third, third, third, third);
    }
    target.SetPreInfinity(packed.m_PreInfinity);
    target.InvalidateCache();
    target.SetPostInfinity(packed.m_PostInfinity);
    target.InvalidateCache();
    curve.path = packed.m_Path;
}

// The order of these calls is the order of the fields in the stored data, and differs from the
// declaration order, where the path comes last.
template <class TransferFunction>
void CompressedAnimationCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Path, "m_Path");
    transfer.Transfer(m_Times, "m_Times");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Slopes, "m_Slopes");
    transfer.Transfer(m_PreInfinity, "m_PreInfinity");
    transfer.Transfer(m_PostInfinity, "m_PostInfinity");
}

// The template body lives in this source file, so each transfer type used elsewhere needs its
// instantiation here or linking fails.
template void CompressedAnimationCurve::Transfer(BinaryWriteTransfer&);
template void CompressedAnimationCurve::Transfer(BinaryReadTransfer&);
template void CompressedAnimationCurve::Transfer(PPtrRemapTransfer&);
template void CompressedAnimationCurve::Transfer(TypeTreeBuildTransfer&);
template void CompressedAnimationCurve::Transfer(SafeBinaryRead&);
