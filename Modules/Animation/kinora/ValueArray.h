#pragma once
// The typed values every animated quantity travels in: positions,
// quaternions (x, y, z, w), scales, floats, ints (object references too) and
// bools (triggers too), each array a count beside a self-relative offset so
// that a whole record can be copied as one block. A ValueArrayConstant says
// which slot of which array a named value occupies. Beside the values: a
// mask (1 where a value is present; bools have none) and weights.
//
// The operations report nothing, allocate nothing and work on the caller's
// records; counts are taken from the destination unless said otherwise.
#include <cstdint>
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Modules/Animation/kinora/KinoraMath.h"
#include "Modules/Animation/kinora/OffsetPtr.h"

class RuntimeBaseAllocator;

namespace kinora
{
struct ValueArray
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<float3> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float3> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;

    static const char* GetTypeString() { return "ValueArray"; }
    static constexpr uint64_t kMinimumSerializedSize = 24;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

// One byte per value: 1 present, 0 absent.
struct ValueArrayMask
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<uint8_t> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<uint8_t> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<uint8_t> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<uint8_t> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<uint8_t> m_IntValues;
};

// The weight gathered per value (ints before floats).
struct ValueArrayWeight
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<float> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float> m_ScaleValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<float> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
};

// Creation: one block each (values 64-aligned), null when the allocator
// gives nothing. Values start at positions 0, quaternions (0, 0, 0, 1),
// scales (1, 1, 1, 0), floats, ints and bools 0; masks and weights 0.
ValueArray* CreateValueArray(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator);
// The same record laid out in caller memory (64-aligned, of the block size)
// that holds more records beside it.
uint64_t GetValueArrayBlockSize(const ValueArrayConstant& constant);
ValueArray* PlaceValueArray(const ValueArrayConstant& constant, void* block);
// Only the float array, one entry per float value of the constant.
ValueArray* CreateFloatValueArray(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyValueArray(ValueArray* values, RuntimeBaseAllocator& allocator);
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, RuntimeBaseAllocator& allocator);
// Copies of the same shape and content, in one block each.
ValueArray* CloneValueArray(const ValueArray& values, RuntimeBaseAllocator& allocator);
ValueArrayMask* CloneValueArrayMask(const ValueArrayMask& mask, RuntimeBaseAllocator& allocator);
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyValueArrayWeight(ValueArrayWeight* weight, RuntimeBaseAllocator& allocator);
// count entries {0, type, position}.
ValueArrayConstant* CreateUniformValueArrayConstant(uint32_t type, uint32_t count, RuntimeBaseAllocator& allocator);
// The first count entries (at most all of them).
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& constant, uint32_t count, RuntimeBaseAllocator& allocator);

// Copies: each array min(source, destination) elements; the masked copy
// takes what the mask marks (bools never).
void ValueArrayCopy(const ValueArray& source, ValueArray& destination);
void ValueArrayMaskedCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
// The masked copy's complement: every entry whose mask byte is not 1 (the
// masked copy of the negated mask, leaving the mask as it is).
void ValueArrayUnmaskedCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
void ValueArrayFloatCopy(const ValueArray& source, ValueArray& destination);
void ValueArrayFloatMaskedCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);

// Mask logic over all five arrays (or the floats alone).
void ValueArrayMaskFill(ValueArrayMask& mask, uint8_t value);
void ValueArrayMaskCopy(const ValueArrayMask& source, ValueArrayMask& destination);
void ValueArrayMaskOr(ValueArrayMask& destination, const ValueArrayMask& source);
void ValueArrayMaskAnd(ValueArrayMask& destination, const ValueArrayMask& source);
void ValueArrayMaskNot(ValueArrayMask& mask);
void ValueArrayFloatMaskFill(ValueArrayMask& mask, uint8_t value);
void ValueArrayFloatMaskCopy(const ValueArrayMask& source, ValueArrayMask& destination);
void ValueArrayFloatMaskOr(ValueArrayMask& destination, const ValueArrayMask& source);

// Adds w × each present input to the accumulator (ints: the heaviest input
// wins, the earlier one on a tie; bools are not accumulated). A value's
// first contribution clears it and its weight.
void ValueArrayAccumulate(const ValueArray& input, const ValueArrayMask& inputMask, ValueArray& accumulator, ValueArrayMask& accumulatorMask,
                          ValueArrayWeight& weight, float w);
// Tops values whose weight is below 1 up from the defaults (when given),
// then normalises the quaternions. Sums are never divided by their weight.
void ValueArrayCompleteWithDefault(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weight, ValueArray& accumulator);
// One layer over what is below it (the output where its mask is set, else
// the base), override or additive, for the values the layer mask marks.
void ValueArrayBlendLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                          ValueArrayMask& outputMask, float w);
// Absolute values made relative to a reference pose.
void ValueArraySubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values);
// target += w × (a − b), quaternions by their scaled relative rotation.
void ValueArrayAddDelta(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& target, float w);
// The float rules alone.
void ValueArrayFloatAccumulate(const ValueArray& input, const ValueArrayMask& inputMask, ValueArray& accumulator, ValueArrayMask& accumulatorMask,
                               ValueArrayWeight& weight, float w);
void ValueArrayFloatCompleteWithDefault(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weight, ValueArray& accumulator);
void ValueArrayFloatBlendLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                               ValueArrayMask& outputMask, float w);
void ValueArrayFloatSubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values);
void ValueArrayFloatAddDelta(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& target, float w);

// One transform of a value array: its position, rotation and scale indices,
// -1 for a component it lacks (skipped by every operation below). A
// transform record outside a value array is an xform.
struct TransformIndices
{
    int32_t position = -1;
    int32_t rotation = -1;
    int32_t scale = -1;
};

// The rules above applied to one transform's three components.
void ValueArrayTransformCopy(const ValueArray& source, ValueArray& destination, const TransformIndices& index);
// Clear with 0, set with 1.
void ValueArrayTransformMaskFill(ValueArrayMask& mask, const TransformIndices& index, uint8_t value);
void ValueArrayTransformMaskCopy(const ValueArrayMask& source, ValueArrayMask& destination, const TransformIndices& index);
void ValueArrayTransformAccumulate(const ValueArray& input, const ValueArrayMask& inputMask, ValueArray& accumulator, ValueArrayMask& accumulatorMask,
                                   ValueArrayWeight& weight, const TransformIndices& index, float w);
void ValueArrayTransformCompleteWithDefault(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weight,
                                            ValueArray& accumulator, const TransformIndices& index);
void ValueArrayTransformBlendLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                                   ValueArrayMask& outputMask, const TransformIndices& index, float w);
// translation −= T, rotation = normalize(conj(R) ⊗ q), scale −= S.
void ValueArrayTransformSubtractReference(const xform& reference, const ValueArrayMask& mask, ValueArray& values, const TransformIndices& index);
// translation and scale += w (A − B); the rotation as ValueArrayAddDelta turns it.
void ValueArrayTransformAddDelta(const xform& a, const xform& b, const ValueArrayMask& mask, ValueArray& target, const TransformIndices& index, float w);

// Copies through a table of matching entries (-1 for none) between two
// constants, for entries of the same type: indexed by destination entry,
// or by source entry.
void ValueArrayCopyByBinding(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                             ValueArray& destination, const int32_t* table);
void ValueArrayCopyByBindingFromSource(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                       const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* table);

// q / |q| through a refined reciprocal square root.
float4 QuaternionNormalize(const float4& q);
} // namespace kinora
