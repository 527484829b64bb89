#pragma once
// What the Animator evaluates a set of clips against: one value table of
// distinct targets for all the clips, and per clip the maps from that
// table's numbering into the clip's own value array. Everything lives in the
// allocator that created it.
#include <cstdint>
#include "Modules/Animation/kinora/OffsetPtr.h"

class AnimationClip;
class Object;
class RuntimeBaseAllocator;
template <class T>
class PPtr;

namespace kinora
{
// One value of the table: the target's identity (an attribute, or a path
// for transforms, or a parameter name's hash), the value's kind and its
// index among the values of that kind. A new entry names no kind (10).
struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_Type = 10;
    uint32_t m_Index = 0;

    static const char* GetTypeString() { return "ValueConstant"; }
    static constexpr uint64_t kMinimumSerializedSize = 12;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The entries live in the same allocator, behind a self-relative offset, so
// that the table can sit inside a relocatable block.
struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    static constexpr uint64_t kMinimumSerializedSize = 4;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

// count zeroed entries; null when the allocator has no memory.
ValueArrayConstant* CreateValueArrayConstant(uint32_t count, RuntimeBaseAllocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, RuntimeBaseAllocator& allocator);
// The index of the first entry with the id, -1 when none (or no table).
int32_t FindValueIndex(const ValueArrayConstant& constant, uint32_t id);
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

// One clip of a set. Map entries are the offset of a target's first value
// in the clip's value array, -1 where the clip does not animate it.
struct AnimationSetClip
{
    AnimationClip* m_Clip = nullptr;
    int32_t m_NeededValueCount = 0;
    int16_t* m_PositionMap = nullptr;
    int16_t* m_RotationMap = nullptr;
    int16_t* m_EulerMap = nullptr;
    int16_t* m_EulerOrderMap = nullptr;
    int16_t* m_ScaleMap = nullptr;
    int16_t* m_FloatMap = nullptr;
    int16_t* m_DiscreteMap = nullptr;
    // 1 where the discrete value is an object reference.
    int16_t* m_DiscreteIsPPtrMap = nullptr;
    // The objects the clip's object-reference curves switch between.
    const PPtr<Object>* m_PPtrCurveMapping = nullptr;
};

struct AnimationSet
{
    uint32_t m_ClipCount = 0;
    AnimationSetClip* m_ClipConstant = nullptr;
    ValueArrayConstant* m_DynamicFullValuesConstant = nullptr;
    int32_t m_GravityWeightIndex = -1;
    // Set by whoever fills the set for the evaluation that reads it.
    int32_t m_AdditionalIndexCount = 0;
    uint32_t m_HasRootMotionCurves = 0;
};

// clipCount empty clip records; null when the allocator has no memory.
AnimationSet* CreateAnimationSet(uint32_t clipCount, RuntimeBaseAllocator& allocator);
// Frees the clips' maps, the value table and the set; null is ignored.
void DestroyAnimationSet(AnimationSet* set, RuntimeBaseAllocator& allocator);
} // namespace kinora
