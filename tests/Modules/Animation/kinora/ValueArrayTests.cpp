// Value arrays: creation from a constant, lookup, copies, accumulation with
// completion from defaults, layer blending and reference deltas.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <initializer_list>
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Modules/Animation/kinora/ValueArray.h"
#include "Modules/Animation/kinora/memory/Allocator.h"

namespace
{
using namespace kinora;

// One value of each kind the constant lists.
struct Values
{
    // The destructor frees the four objects through this heap, so it is declared first and
    // outlives them.
    memory::HeapAllocator heap{kMemAnimation};
    ValueArrayConstant* constant = nullptr;
    ValueArray* values = nullptr;
    ValueArrayMask* mask = nullptr;
    ValueArrayWeight* weight = nullptr;

    explicit Values(std::initializer_list<uint32_t> types)
    {
        constant = CreateValueArrayConstant(uint32_t(types.size()), heap);
        uint32_t i = 0;
        for (uint32_t type : types)
        {
            // Ids count up from 100 in list order, so the second entry is 101. The lookups in the
            // creation test rely on these numbers.
            constant->m_ValueArray[i] = ValueConstant{100 + i, type, 0};
            ++i;
        }
        values = CreateValueArray(*constant, heap);
        mask = CreateValueArrayMask(*constant, heap);
        weight = CreateValueArrayWeight(*constant, heap);
        // All components start marked as present, which suits an input. A set that collects
        // results has to clear its mask to 0 first, as the accumulation and layer cases do, or its
        // untouched values would count as already set.
        ValueArrayMaskFill(*mask, 1);
    }
    // The constant is destroyed last, after the arrays that were created from it.
    ~Values()
    {
        DestroyValueArray(values, heap);
        DestroyValueArrayMask(mask, heap);
        DestroyValueArrayWeight(weight, heap);
        DestroyValueArrayConstant(constant, heap);
    }
};

float4 Q(float x, float y, float z, float w)
{
    return float4{x, y, z, w};
}

// Compares component by component, so a quaternion and its negative count as different although
// they describe the same rotation. The tests thereby fix the sign as well.
void ExpectNear(const float4& a, const float4& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
    EXPECT_NEAR(a.w, b.w, 1e-5f);
}
} // namespace

// Checks the layout and starting values of new arrays, then the other ways to make a constant or
// an array and the lookup by id.
TEST(ValueArray, CreationLaysOutEveryKindWithItsStartingValue)
{
    Values v({kPositionType, kQuaternionType, kScaleType, kFloatType, kIntType, kBoolType, kTriggerType, kNoType});
    const ValueArray& a = *v.values;
    EXPECT_EQ(a.m_PositionCount, 1u);
    EXPECT_EQ(a.m_BoolCount, 2u) << "triggers live with the bools";
    // The block itself is expected on a 64-byte boundary and the position values within it on a
    // 16-byte one.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.values) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.m_PositionValues.Get()) % 16, 0u);
    // Starting values are neutral rather than all zero: the identity rotation and a scale of 1,
    // whose unused fourth component stays 0.
    ExpectNear(a.m_QuaternionValues[0], Q(0, 0, 0, 1));
    EXPECT_EQ(a.m_ScaleValues[0].x, 1.0f);
    EXPECT_EQ(a.m_ScaleValues[0].w, 0.0f);
    EXPECT_EQ(a.m_IntValues[0], 0);
    EXPECT_EQ(v.weight->m_IntCount, 1u);
    EXPECT_EQ(v.mask->m_FloatCount, 1u);

    memory::HeapAllocator heap(kMemAnimation);
    // Built from the same eight-entry constant, but it keeps just the float entry; the other
    // counts stay 0.
    ValueArray* floats = CreateFloatValueArray(*v.constant, heap);
    EXPECT_EQ(floats->m_FloatCount, 1u);
    EXPECT_EQ(floats->m_PositionCount + floats->m_IntCount + floats->m_BoolCount, 0u);
    DestroyValueArray(floats, heap);
    ValueArrayConstant* uniform = CreateUniformValueArrayConstant(kFloatType, 3, heap);
    // A uniform constant numbers its entries within their type, so the third of three floats has
    // index 2.
    EXPECT_EQ(uniform->m_ValueArray[2].m_Index, 2u);
    // The copy takes the first two entries, ids 100 and 101. That is why 102, present in the full
    // constant, is not found in it.
    ValueArrayConstant* prefix = CopyValueArrayConstant(*v.constant, 2, heap);
    EXPECT_EQ(prefix->m_Count, 2u);
    EXPECT_EQ(prefix->m_ValueArray[1].m_ID, 101u);
    EXPECT_EQ(FindValueIndex(prefix, 101), 1);
    EXPECT_EQ(FindValueIndex(prefix, 102), -1);
    // A null constant is a valid argument for the lookup and gives -1, the same as an unknown id.
    EXPECT_EQ(FindValueIndex(static_cast<const ValueArrayConstant*>(nullptr), 101), -1);
    DestroyValueArrayConstant(uniform, heap);
    DestroyValueArrayConstant(prefix, heap);
}

// A table of small checks. The cases build their own Values, so no state passes from one to the
// next and their order does not matter.
TEST(ValueArray, TheOperationsFollowTheirRules)
{
    struct Case
    {
        const char* name;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"ints at equal weights keep the first, a heavier one wins",
         [] {
             // Ints cannot be averaged, so the value with the largest weight is taken. At 0.3
             // against 0.3 the first one stays and the result is 1; at 0.4 the second replaces it
             // and the result is 2.
             for (const float second : {0.3f, 0.4f})
             {
                 Values a({kIntType}), b({kIntType}), sum({kIntType});
                 // The sum starts with nothing marked as set, so the first accumulation stores its
                 // value instead of adding to what is there.
                 ValueArrayMaskFill(*sum.mask, 0);
                 a.values->m_IntValues[0] = 1;
                 b.values->m_IntValues[0] = 2;
                 ValueArrayAccumulate(*a.values, *a.mask, *sum.values, *sum.mask, *sum.weight, 0.3f);
                 ValueArrayAccumulate(*b.values, *b.mask, *sum.values, *sum.mask, *sum.weight, second);
                 EXPECT_EQ(sum.values->m_IntValues[0], second > 0.3f ? 2 : 1);
             }
         }},
        {"q and -q at equal weights give 2q",
         [] {
             Values a({kQuaternionType}), b({kQuaternionType}), sum({kQuaternionType});
             ValueArrayMaskFill(*sum.mask, 0);
             const float4 q = Q(0.0f, 0.6f, 0.0f, 0.8f);
             a.values->m_QuaternionValues[0] = q;
             // The same rotation with the opposite sign. It has to be flipped to the side of the
             // sum before it is added; otherwise the two would cancel to zero.
             b.values->m_QuaternionValues[0] = Q(-q.x, -q.y, -q.z, -q.w);
             ValueArrayAccumulate(*a.values, *a.mask, *sum.values, *sum.mask, *sum.weight, 1.0f);
             ValueArrayAccumulate(*b.values, *b.mask, *sum.values, *sum.mask, *sum.weight, 1.0f);
             // The sum is neither divided by its weight nor normalized at this point: 2 * 0.6 =
             // 1.2 and 2 * 0.8 = 1.6, with the total weight of 2 kept beside it.
             ExpectNear(sum.values->m_QuaternionValues[0], Q(0.0f, 1.2f, 0.0f, 1.6f));
             EXPECT_EQ(sum.weight->m_QuaternionValues[0], 2.0f);
         }},
        {"completion tops a weight below 1 up from the defaults and leaves one above as summed",
         [] {
             for (const float total : {0.25f, 1.5f})
             {
                 Values input({kPositionType, kFloatType}), sum({kPositionType, kFloatType}), defaults({kPositionType, kFloatType});
                 ValueArrayMaskFill(*sum.mask, 0);
                 // Input and default lie on different axes, so x shows the share of the input and
                 // y that of the default.
                 input.values->m_PositionValues[0] = float3{4.0f, 0.0f, 0.0f, 0.0f};
                 input.values->m_FloatValues[0] = 4.0f;
                 defaults.values->m_PositionValues[0] = float3{0.0f, 2.0f, 0.0f, 0.0f};
                 defaults.values->m_FloatValues[0] = 2.0f;
                 ValueArrayAccumulate(*input.values, *input.mask, *sum.values, *sum.mask, *sum.weight, total);
                 ValueArrayCompleteWithDefault(defaults.values, *sum.mask, *sum.weight, *sum.values);
                 // For a total of 0.25 the defaults supply the other 0.75: x = 1, y = 0.75 * 2 =
                 // 1.5 and the float is 1 + 1.5 = 2.5. For 1.5 nothing is filled in, and both x
                 // and the float stay at 6 without being scaled back.
                 const float filled = total < 1.0f ? (1.0f - total) * 2.0f : 0.0f;
                 EXPECT_FLOAT_EQ(sum.values->m_PositionValues[0].x, 4.0f * total);
                 EXPECT_FLOAT_EQ(sum.values->m_PositionValues[0].y, filled);
                 EXPECT_FLOAT_EQ(sum.values->m_FloatValues[0], 4.0f * total + filled);
             }
         }},
        {"an int layer at w = 0.5 keeps the value below and clears its mask byte",
         [] {
             Values base({kIntType}), layer({kIntType}), out({kIntType});
             base.values->m_IntValues[0] = 3;
             layer.values->m_IntValues[0] = 9;
             ValueArrayMaskFill(*out.mask, 0);
             // An int cannot be blended partway, so the layer wins only above one half. At exactly
             // 0.5 the base value 3 is written and the output stays unmarked; at 0.51 the layer's
             // 9 is taken and marked.
             ValueArrayBlendLayer(*base.values, *layer.values, *layer.mask, false, *out.values, *out.mask, 0.5f);
             EXPECT_EQ(out.values->m_IntValues[0], 3);
             EXPECT_EQ(out.mask->m_IntValues[0], 0);
             ValueArrayBlendLayer(*base.values, *layer.values, *layer.mask, false, *out.values, *out.mask, 0.51f);
             EXPECT_EQ(out.values->m_IntValues[0], 9);
             EXPECT_EQ(out.mask->m_IntValues[0], 1);
         }},
        {"an additive rotation layer at w = 0 leaves the rotation below",
         [] {
             Values base({kQuaternionType}), layer({kQuaternionType}), out({kQuaternionType});
             const float4 below = Q(0.0f, 0.6f, 0.0f, 0.8f);
             base.values->m_QuaternionValues[0] = below;
             layer.values->m_QuaternionValues[0] = Q(0.6f, 0.0f, 0.0f, 0.8f);
             ValueArrayMaskFill(*out.mask, 0);
             // At weight 0 the layer's rotation must shrink to the identity, so multiplying it in
             // leaves the base rotation, sign included.
             ValueArrayBlendLayer(*base.values, *layer.values, *layer.mask, true, *out.values, *out.mask, 0.0f);
             ExpectNear(out.values->m_QuaternionValues[0], below);
         }},
        {"override layers blend toward the layer and take it at full weight",
         [] {
             Values base({kPositionType, kFloatType}), layer({kPositionType, kFloatType}), out({kPositionType, kFloatType});
             layer.values->m_PositionValues[0] = float3{2.0f, 0.0f, 0.0f, 0.0f};
             layer.values->m_FloatValues[0] = 2.0f;
             ValueArrayMaskFill(*out.mask, 0);
             // The base is at its starting zeros, so the blend gives 0 + 0.25 * (2 - 0) = 0.5.
             ValueArrayBlendLayer(*base.values, *layer.values, *layer.mask, false, *out.values, *out.mask, 0.25f);
             EXPECT_FLOAT_EQ(out.values->m_PositionValues[0].x, 0.5f);
             EXPECT_FLOAT_EQ(out.values->m_FloatValues[0], 0.5f);
             // The first blend marked the output as set, so this one builds on the output and not
             // on the base: 0.5 + 0.25 * 2 = 1. Starting from the base again would give 0.5.
             ValueArrayBlendLayer(*base.values, *layer.values, *layer.mask, true, *out.values, *out.mask, 0.25f);
             EXPECT_FLOAT_EQ(out.values->m_FloatValues[0], 1.0f) << "additive, over the output now set";
         }},
        {"a reference subtracted and added back as a full delta restores the pose",
         [] {
             Values pose({kPositionType, kQuaternionType}), reference({kPositionType, kQuaternionType}), target({kPositionType, kQuaternionType});
             pose.values->m_PositionValues[0] = float3{1.0f, 2.0f, 3.0f, 0.0f};
             pose.values->m_QuaternionValues[0] = Q(0.0f, 0.6f, 0.0f, 0.8f);
             reference.values->m_PositionValues[0] = float3{1.0f, 1.0f, 1.0f, 0.0f};
             reference.values->m_QuaternionValues[0] = Q(0.6f, 0.0f, 0.0f, 0.8f);
             // The target starts as the reference, so adding the full difference must arrive at
             // the pose: z is 1 + (3 - 1) = 3.
             ValueArrayCopy(*reference.values, *target.values);
             ValueArrayAddDelta(*pose.values, *reference.values, *pose.mask, *target.values, 1.0f);
             EXPECT_FLOAT_EQ(target.values->m_PositionValues[0].z, 3.0f);
             ExpectNear(target.values->m_QuaternionValues[0], pose.values->m_QuaternionValues[0]);
             // Changes the pose in place, so it has to come after the delta was taken from it
             // above.
             ValueArraySubtractReference(*reference.values, *pose.mask, *pose.values);
             EXPECT_FLOAT_EQ(pose.values->m_PositionValues[0].y, 1.0f);
             // The stored rotation is the delta to be applied on the right of the reference;
             // multiplying in this order gives the first pose back.
             const float4 back = QuaternionMultiply(reference.values->m_QuaternionValues[0], pose.values->m_QuaternionValues[0]);
             ExpectNear(back, Q(0.0f, 0.6f, 0.0f, 0.8f));
         }},
        {"copies between different sizes take the common prefix",
         [] {
             Values small({kFloatType, kFloatType}), large({kFloatType, kFloatType, kFloatType, kIntType});
             small.values->m_FloatValues[0] = 1.0f;
             small.values->m_FloatValues[1] = 2.0f;
             large.values->m_FloatValues[2] = 7.0f;
             large.values->m_IntValues[0] = 5;
             // The common prefix is taken per type. Two floats are copied, while the third float
             // and the int, which the small array does not have, keep their values.
             ValueArrayCopy(*small.values, *large.values);
             EXPECT_EQ(large.values->m_FloatValues[1], 2.0f);
             EXPECT_EQ(large.values->m_FloatValues[2], 7.0f);
             EXPECT_EQ(large.values->m_IntValues[0], 5);
             large.values->m_FloatValues[0] = 9.0f;
             // In the other direction the extra values of the large array are left out and the
             // first two floats are taken.
             ValueArrayCopy(*large.values, *small.values);
             EXPECT_EQ(small.values->m_FloatValues[0], 9.0f);
         }},
        {"mask logic and masked copies",
         [] {
             Values a({kFloatType, kFloatType}), b({kFloatType, kFloatType});
             b.mask->m_FloatValues[0] = 0;
             // The masks are {1, 1} and {0, 1}; their conjunction is {0, 1}, and the negation
             // below turns it into {1, 0}.
             ValueArrayMaskAnd(*a.mask, *b.mask);
             EXPECT_EQ(a.mask->m_FloatValues[0], 0);
             ValueArrayMaskNot(*a.mask);
             EXPECT_EQ(a.mask->m_FloatValues[0], 1);
             EXPECT_EQ(a.mask->m_FloatValues[1], 0);
             a.values->m_FloatValues[0] = 4.0f;
             a.values->m_FloatValues[1] = 5.0f;
             // With the mask {1, 0} just the first float moves, so the second keeps its starting 0
             // instead of becoming 5.
             ValueArrayMaskedCopy(*a.values, *b.values, *a.mask);
             EXPECT_EQ(b.values->m_FloatValues[0], 4.0f);
             EXPECT_EQ(b.values->m_FloatValues[1], 0.0f);
             // The unmasked copy takes the rest and leaves the mask as it is.
             ValueArrayUnmaskedCopy(*a.values, *b.values, *b.mask);
             EXPECT_EQ(b.values->m_FloatValues[0], 4.0f);
             EXPECT_EQ(b.values->m_FloatValues[1], 0.0f) << "marked: kept";
             // Reset because the masked copy had already put 4 here, which would hide whether the
             // unmasked copy did anything.
             b.values->m_FloatValues[0] = 0.0f;
             ValueArrayUnmaskedCopy(*a.values, *b.values, *b.mask);
             EXPECT_EQ(b.values->m_FloatValues[0], 4.0f) << "unmarked: copied";
             EXPECT_EQ(b.mask->m_FloatValues[0], 0);
             EXPECT_EQ(b.mask->m_FloatValues[1], 1);
         }},
        {"one transform's components, a missing one skipped",
         [] {
             Values input({kPositionType, kPositionType, kQuaternionType}), sum({kPositionType, kPositionType, kQuaternionType});
             ValueArrayMaskFill(*sum.mask, 0);
             input.values->m_PositionValues[0] = float3{1.0f, 0.0f, 0.0f, 0.0f};
             input.values->m_PositionValues[1] = float3{2.0f, 0.0f, 0.0f, 0.0f};
             // Position entry 1, quaternion entry 0 and no scale; -1 marks the component that has
             // to be skipped.
             const TransformIndices second{1, 0, -1};
             ValueArrayTransformAccumulate(*input.values, *input.mask, *sum.values, *sum.mask, *sum.weight, second, 0.5f);
             // Half the weight is still open. With null defaults the position is expected to stay
             // at 2 * 0.5 = 1 and the rotation to come out as a whole identity again.
             ValueArrayTransformCompleteWithDefault(nullptr, *sum.mask, *sum.weight, *sum.values, second);
             EXPECT_FLOAT_EQ(sum.values->m_PositionValues[1].x, 1.0f);
             EXPECT_EQ(sum.mask->m_PositionValues[0], 0) << "the other transform is untouched";
             ExpectNear(sum.values->m_QuaternionValues[0], Q(0, 0, 0, 1));

             xform reference;
             reference.t = float3{1.0f, 0.0f, 0.0f, 0.0f};
             reference.q = Q(0.6f, 0.0f, 0.0f, 0.8f);
             xform pose;
             pose.t = float3{2.0f, 0.0f, 0.0f, 0.0f};
             pose.q = Q(0.0f, 0.6f, 0.0f, 0.8f);
             Values target({kPositionType, kQuaternionType});
             const TransformIndices only{0, 0, -1};
             // As with whole arrays, the target starts at the reference, so the full delta leads
             // to the pose: 1 + (2 - 1) = 2.
             target.values->m_PositionValues[0] = reference.t;
             target.values->m_QuaternionValues[0] = reference.q;
             ValueArrayTransformAddDelta(pose, reference, *target.mask, *target.values, only, 1.0f);
             EXPECT_FLOAT_EQ(target.values->m_PositionValues[0].x, 2.0f);
             ExpectNear(target.values->m_QuaternionValues[0], pose.q);
             // The target equals the pose by now, so subtracting the pose leaves no offset and the
             // identity rotation.
             ValueArrayTransformSubtractReference(pose, *target.mask, *target.values, only);
             EXPECT_FLOAT_EQ(target.values->m_PositionValues[0].x, 0.0f);
             ExpectNear(target.values->m_QuaternionValues[0], Q(0, 0, 0, 1));
         }},
        {"binding copies move values between entries of the same type",
         [] {
             Values source({kFloatType, kIntType}), destination({kIntType, kFloatType, kFloatType});
             source.values->m_FloatValues[0] = 1.5f;
             source.values->m_IntValues[0] = 8;
             // One number per destination entry, naming the source entry to read. The int takes
             // source entry 1, the first float takes source entry 0, and -1 leaves the last float
             // at its starting value.
             const int32_t byDestination[] = {1, 0, -1};
             ValueArrayCopyByBinding(*source.constant, *source.values, *destination.constant, *destination.values, byDestination);
             EXPECT_EQ(destination.values->m_IntValues[0], 8);
             EXPECT_EQ(destination.values->m_FloatValues[0], 1.5f);
             EXPECT_EQ(destination.values->m_FloatValues[1], 0.0f);
             // Here the list has one number per source entry, naming the destination. Both pairs
             // differ in type, float to int and int to float, so neither may be copied.
             const int32_t mismatched[] = {0, 1};
             destination.values->m_IntValues[0] = 0;
             ValueArrayCopyByBindingFromSource(*source.constant, *source.values, *destination.constant, *destination.values, mismatched);
             EXPECT_EQ(destination.values->m_IntValues[0], 0) << "a float entry paired with an int entry copies nothing";
         }},
    };
    for (const Case& c : cases)
    {
        // Adds the name of the case to any failure message raised inside its check.
        SCOPED_TRACE(c.name);
        c.check();
    }
}
