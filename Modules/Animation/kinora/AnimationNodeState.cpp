/*
 * Creates, resets, copies and blends the node states that animation evaluation passes around. A
 * mask byte tells whether its value was written, and the blend functions rely on that to start a
 * sum from zero instead of from stale data. Blending is a plain weighted accumulation over
 * repeated calls, with no division by the total weight, so the caller chooses weights that add up
 * as it wants.
 */
#include "Modules/Animation/kinora/AnimationNodeState.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/RuntimeBaseAllocator.h"

namespace kinora
{
AnimationNodeState* CreateAnimationNodeState(uint32_t valueCount, RuntimeBaseAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(AnimationNodeState), alignof(AnimationNodeState));
    if (!memory)
        return nullptr;
    AnimationNodeState* state = new (memory) AnimationNodeState();
    state->m_ValueCount = valueCount;
    if (valueCount)
    {
        state->m_Values = static_cast<float*>(allocator.Allocate(sizeof(float) * valueCount, 16));
        state->m_Masks = static_cast<uint8_t*>(allocator.Allocate(valueCount, 16));
        if (!state->m_Values || !state->m_Masks)
        {
            // Either array may be null here; the state was constructed with null pointers, so the
            // shared cleanup can take a half-built one.
            DestroyAnimationNodeState(state, allocator);
            return nullptr;
        }
        std::memset(state->m_Values, 0, sizeof(float) * valueCount);
        std::memset(state->m_Masks, 0, valueCount);
    }
    return state;
}

void DestroyAnimationNodeState(AnimationNodeState* state, RuntimeBaseAllocator& allocator)
{
    if (!state)
        return;
    // The arrays go first because their pointers are stored in the state itself.
    allocator.Deallocate(state->m_Values);
    allocator.Deallocate(state->m_Masks);
    allocator.Deallocate(state);
}

void ResetMotion(MotionOutput& motion)
{
    motion = MotionOutput();
}

void ClearMasks(AnimationNodeState& state)
{
    if (state.m_ValueCount)
        std::memset(state.m_Masks, 0, state.m_ValueCount);
}

void ResetHumanPose(AnimationNodeState& state)
{
    for (float& value : state.m_HumanPose)
        value = 0.0f;
    state.m_HasHumanPose = false;
    state.m_HumanFlags[0] = state.m_HumanFlags[1] = false;
}

void CopyNodeState(const AnimationNodeState& source, AnimationNodeState& target, bool withHumanPose)
{
    // Only the values both states have are copied; a longer target keeps its tail. The human flags
    // are not copied, with or without the pose.
    const uint32_t count = source.m_ValueCount < target.m_ValueCount ? source.m_ValueCount : target.m_ValueCount;
    if (count)
    {
        std::memcpy(target.m_Values, source.m_Values, sizeof(float) * count);
        std::memcpy(target.m_Masks, source.m_Masks, count);
    }
    target.m_Motion = source.m_Motion;
    if (withHumanPose)
    {
        std::memcpy(target.m_HumanPose, source.m_HumanPose, sizeof(target.m_HumanPose));
        target.m_HasHumanPose = source.m_HasHumanPose;
    }
}

void BlendValues(const AnimationNodeState& source, AnimationNodeState& target, float weight)
{
    const uint32_t count = source.m_ValueCount < target.m_ValueCount ? source.m_ValueCount : target.m_ValueCount;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!source.m_Masks[i])
            continue;
        // An unwritten target counts as 0 whatever it holds. Blending 4 at weight 0.25 and then 8
        // at 0.75 gives 1, then 1 + 6 = 7.
        target.m_Values[i] = (target.m_Masks[i] ? target.m_Values[i] : 0.0f) + weight * source.m_Values[i];
        target.m_Masks[i] = 1;
    }
}

void BlendMotion(const MotionOutput& source, MotionOutput& target, float weight)
{
    auto add3 = [weight](float3& to, const float3& from) {
        to.x += weight * from.x;
        to.y += weight * from.y;
        to.z += weight * from.z;
    };
    // Rotations are summed from zero by weight; the consumer normalises.
    auto add4 = [weight](float4& to, const float4& from, bool first) {
        if (first)
            to = float4{0.0f, 0.0f, 0.0f, 0.0f};
        // A quaternion and its negation are the same rotation, so one pointing away from the sum
        // is flipped. Halves of w = 1 and w = -1 then add up to 1 instead of cancelling to 0.
        const float sign = to.x * from.x + to.y * from.y + to.z * from.z + to.w * from.w < 0.0f ? -1.0f : 1.0f;
        to.x += sign * weight * from.x;
        to.y += sign * weight * from.y;
        to.z += sign * weight * from.z;
        to.w += sign * weight * from.w;
    };
    // Read before the weight is added. It restarts the rotations, whose identity w of 1 would
    // otherwise join the sum; translations and delta time simply add to what the target holds, so
    // reset the motion before the first blend.
    const bool first = target.m_BlendedWeight == 0.0f;
    target.m_BlendedWeight += weight;
    target.m_DeltaTime += weight * source.m_DeltaTime;
    add3(target.m_DeltaT, source.m_DeltaT);
    add3(target.m_RootT, source.m_RootT);
    add4(target.m_DeltaQ, source.m_DeltaQ, first);
    add4(target.m_RootQ, source.m_RootQ, first);
}

void BlendHumanPose(const AnimationNodeState& source, AnimationNodeState& target, float weight)
{
    // The first pose blended in clears leftovers; later ones add to the sum.
    if (!target.m_HasHumanPose)
        for (float& value : target.m_HumanPose)
            value = 0.0f;
    for (uint32_t i = 0; i < kNodeStateHumanValueCount; ++i)
        target.m_HumanPose[i] += weight * source.m_HumanPose[i];
    target.m_HasHumanPose = true;
}

void CopyDefaultsWhereUnwritten(const float* defaults, const uint8_t* filter, AnimationNodeState& target)
{
    if (!defaults)
        return;
    // The masks stay clear, so a default still counts as unwritten and a later BlendValues
    // replaces it. The defaults, and the filter when given, need at least m_ValueCount entries.
    for (uint32_t i = 0; i < target.m_ValueCount; ++i)
        if (!target.m_Masks[i] && (!filter || filter[i]))
            target.m_Values[i] = defaults[i];
}
} // namespace kinora
