/*
 * Samples one clip, turns the samples into root motion, values and a human pose, and reports the
 * time ranges in which its events fire. BindBuffers looks up the clip's table entry and allocates
 * the sampling buffers; if that fails, the passes take their path without a clip.
 * EvaluateRootMotionPass does the sampling and raises m_SampledThisFrame, and EvaluatePosePass or
 * PreparePoseSource uses the samples up and lowers it, running the root pass first if it has not
 * run. The playable holds its times in seconds and divides them by the clip length to sample. The
 * previous time serves both root motion and event ranges.
 */
#include "Modules/Animation/Director/AnimationClipPlayable.h"
#include <cmath>
#include <new>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Modules/Animation/kinora/ClipRootMotion.h"
#include "Modules/Animation/kinora/ClipValues.h"
#include "Modules/Animation/kinora/ControllerMemory.h"
#include "Modules/Animation/kinora/HumanPoseOps.h"

namespace
{
// Compares pointers, so a clip listed twice resolves to its earlier entry.
const kinora::AnimationSetClip* FindClipEntry(const kinora::AnimationSet* table, const AnimationClip* clip)
{
    if (!table || !table->m_ClipConstant)
        return nullptr;
    for (uint32_t i = 0; i < table->m_ClipCount; ++i)
        if (table->m_ClipConstant[i].m_Clip == clip)
            return &table->m_ClipConstant[i];
    return nullptr;
}

// A negative index means there is no such value, and a negative map entry means no curve drives
// it. The map's size is not passed in, so a non-negative index must lie inside it.
bool BindsValue(const int16_t* map, int32_t index)
{
    return map && index >= 0 && map[index] >= 0;
}
} // namespace

AnimationClipPlayable::Memory::~Memory() = default;

void AnimationClipPlayable::SetTime(double time)
{
    // Taken before the base call: a jump from 1.0 to 1.5 seconds leaves 1.0 as the previous time.
    m_PreviousTime = float(m_LocalTime);
    AnimationPlayable::SetTime(time);
}

void AnimationClipPlayable::AdvanceTime(double delta)
{
    // A time that was set explicitly already has its previous time, from SetTime or
    // SetPreviousTime. Copying the local time over it would shrink the range between the two to
    // nothing.
    if (!(GetFlags() & kPlayableFlagTimeSet))
        m_PreviousTime = float(m_LocalTime);
    AnimationPlayable::AdvanceTime(delta);
}

Object* AnimationClipPlayable::GetAsset()
{
    return m_Clip;
}

void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    // Setting the same clip again keeps the buffers, so a state can be rebound without a new
    // allocation.
    if (clip == m_Clip)
        return;
    m_Clip = clip;
    // The buffers are made for one particular clip, so another clip needs a new set.
    MarkNeedsReallocation(*this);
}

float AnimationClipPlayable::GetClipLength() const
{
    // Read from the bound memory, so the length is 0 until BindBuffers succeeds, even if the clip
    // has compiled data.
    const kinora::ClipMuscleConstant* compiled = m_Memory.m_CompiledClip;
    return compiled ? compiled->m_StopTime - compiled->m_StartTime : 0.0f;
}

void AnimationClipPlayable::GatherClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Clip)
        clips.push_back(m_Clip);
    AnimationPlayable::GatherClips(clips);
}

void AnimationClipPlayable::GatherClipNodes(dynamic_array<AnimationPlayable*>& clipNodes)
{
    // Adds itself even with no clip set, whereas GatherClips adds nothing for such a node.
    clipNodes.push_back(this);
    AnimationPlayable::GatherClipNodes(clipNodes);
}

void AnimationClipPlayable::BindBuffers(const AnimationEvalConstant& constant)
{
    // Dropped ahead of the early returns, so samples from before this call are not taken for
    // current ones.
    m_Memory.m_SampledThisFrame = 0;
    if (m_Allocated)
        return;
    if (!m_Clip)
        return;
    const kinora::AnimationSetClip* entry = FindClipEntry(constant.m_ClipTable, m_Clip);
    const kinora::ClipMuscleConstant* compiled = m_Clip->GetMuscleClipIfBuilt();
    const kinora::Clip* clip = compiled ? compiled->m_Clip.Get() : nullptr;
    // Both are needed: the compiled clip supplies the curves, and the table entry maps them to
    // values.
    if (entry && clip)
    {
        m_Memory.m_CompiledClip = compiled;
        m_LastEventWeight = 0.0f;
        const kinora::TransformIndices& root = constant.m_Root;
        m_HasMotionOrRootCurves = m_HasMotionOrRootCurves || kinora::HasMotionCurves(*compiled) || kinora::HasRootCurves(*compiled);
        // Root rotation can be driven through either the rotation map or the Euler map, so both
        // are checked.
        m_GenericRootMotion = m_GenericRootMotion || BindsValue(entry->m_PositionMap, root.position) || BindsValue(entry->m_RotationMap, root.rotation) ||
                              BindsValue(entry->m_EulerMap, root.rotation);
        m_HasHumanoidCurves = m_HasHumanoidCurves || kinora::HasHumanCurves(*compiled);
        m_Memory.m_ClipBindings = entry;
        // With reduced curves the caches cover just the needed values; a needed count of 0 falls
        // back to the clip's full curve count.
        const uint32_t curveCount = constant.m_ReducedCurves && entry->m_NeededValueCount > 0 ? uint32_t(entry->m_NeededValueCount)
                                                                                              : kinora::GetClipCurveCount(*compiled);
        // Caches and samples come in pairs because one root pass may sample both the previous and
        // the current time, and root motion needs the two results side by side.
        m_Memory.m_Cache = kinora::CreateStreamedClipCache(*clip, curveCount, m_NodeAllocator);
        m_Memory.m_PreviousCache = kinora::CreateStreamedClipCache(*clip, curveCount, m_NodeAllocator);
        m_Memory.m_Samples = kinora::CreateCurveOutput(*clip, m_NodeAllocator);
        m_Memory.m_PreviousSamples = kinora::CreateCurveOutput(*clip, m_NodeAllocator);
        // The allocator returns raw memory, so the state is constructed in place; a null result is
        // caught by the check below.
        void* state = m_NodeAllocator.Allocate(sizeof(kinora::ClipRootState), 16);
        m_Memory.m_RootState = state ? new (state) kinora::ClipRootState() : nullptr;
        m_Loop = compiled->m_LoopTime != 0;
        // The passes test only m_CompiledClip before using the buffers, so a partly allocated set
        // must not stay behind it.
        if (!m_Memory.m_Cache || !m_Memory.m_PreviousCache || !m_Memory.m_Samples || !m_Memory.m_PreviousSamples || !m_Memory.m_RootState)
        {
            // Out of memory: plays as a clip without compiled data.
            UnbindBuffers();
        }
    }
    AnimationPlayable::BindBuffers(constant);
}

void AnimationClipPlayable::UnbindBuffers()
{
    kinora::DestroyStreamedClipCache(m_Memory.m_Cache, m_NodeAllocator);
    kinora::DestroyStreamedClipCache(m_Memory.m_PreviousCache, m_NodeAllocator);
    kinora::DestroyCurveOutput(m_Memory.m_Samples, m_NodeAllocator);
    kinora::DestroyCurveOutput(m_Memory.m_PreviousSamples, m_NodeAllocator);
    if (m_Memory.m_RootState)
        m_NodeAllocator.Deallocate(m_Memory.m_RootState);
    m_Memory.m_Cache = m_Memory.m_PreviousCache = nullptr;
    m_Memory.m_Samples = m_Memory.m_PreviousSamples = nullptr;
    m_Memory.m_RootState = nullptr;
    // Clearing this sends both passes down their path without a clip and brings GetClipLength back
    // to 0.
    m_Memory.m_CompiledClip = nullptr;
    m_Memory.m_ClipBindings = nullptr;
    AnimationPlayable::UnbindBuffers();
}

kinora::ClipSampleParams AnimationClipPlayable::SampleParams(const AnimationEvalInput& input) const
{
    const float length = GetClipLength();
    kinora::ClipSampleParams params;
    // In a 2 second clip, 1.5 seconds becomes 0.75 and 3 seconds becomes 1.5, so whole cycles stay
    // in the number. A clip without length is sampled at 0 instead of dividing by zero.
    params.m_Time = length != 0.0f ? float(m_LocalTime) / length : 0.0f;
    params.m_PreviousTime = length != 0.0f ? m_PreviousTime / length : 0.0f;
    params.m_Speed = m_Speed;
    params.m_Mirror = m_Mirror;
    params.m_CycleOffset = m_CycleOffset;
    params.m_CarryCycles = input.m_EvaluateHuman;
    params.m_StartRelative = false;
    params.m_FrameRate = -1.0f;
    return params;
}

float AnimationClipPlayable::Sample(float normalizedTime, kinora::StreamedClipCache& cache, kinora::CurveOutput& samples) const
{
    const kinora::ClipMuscleConstant& compiled = *m_Memory.m_CompiledClip;
    float inCycle = 0.0f;
    float cycles = 0.0f;
    // The sign of the normalized time decides the direction, and the offsets of the clip and of
    // this playable add up. The caller gets back the position within the cycle.
    const float time = kinora::ComputeClipTime(m_Loop, inCycle, cycles, normalizedTime < 0.0f, normalizedTime, compiled.m_StartTime, compiled.m_StopTime,
                                               compiled.m_CycleOffset + m_CycleOffset, m_Speed, -1.0f);
    kinora::SampleClipMuscleConstant(compiled, time, cache, samples);
    return inCycle;
}

const kinora::ValueArray* AnimationClipPlayable::Defaults(const AnimationEvalConstant& constant, const AnimationEvalInput& input) const
{
    // Kept values replace the defaults for a state that does not write defaults, except on
    // additive input, which takes the evaluation defaults either way.
    if (!input.m_Additive && !m_WriteDefaultValues && input.m_KeptValues)
        return input.m_KeptValues;
    return GetEvalDefaults(constant, input);
}

ScriptingClassPtr AnimationClipPlayable::GetPlayableType() const
{
    return GetAnimationPlayableClass("AnimationClipPlayable");
}

void AnimationClipPlayable::EvaluateRootMotionPass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output)
{
    kinora::AnimationNodeOutput& node = *output.m_Output;
    // Motion or root curves count in any case; plain curves on the root transform count only while
    // motion is being evaluated.
    node.m_HasMotion = node.m_HasMotion || (m_HasMotionOrRootCurves ? true : input.m_EvaluateMotion && m_GenericRootMotion);
    // The mask value for what the clip does not animate: 1 when kept values stand in and have to
    // count as output, 0 otherwise.
    const uint8_t keep = m_WriteDefaultValues ? 0 : 1;
    if (!m_Memory.m_CompiledClip)
    {
        kinora::ResetAnimationNodeMotion(node);
        if (constant.m_RootAnimated || input.m_PartialFloats)
        {
            kinora::ValueArrayMaskFill(*node.m_ValuesMask, 0);
            // Has to follow the full clear, so that only the root transform is marked in the end.
            kinora::ValueArrayTransformMaskFill(*node.m_ValuesMask, constant.m_Root, keep);
            if (!m_WriteDefaultValues && input.m_KeptValues)
            {
                kinora::ValueArrayTransformCopy(*input.m_KeptValues, *node.m_Values, constant.m_Root);
                if (input.m_PartialFloats && input.m_Mask)
                {
                    kinora::ValueArrayFloatMaskCopy(*input.m_Mask, *node.m_ValuesMask);
                    kinora::ValueArrayFloatMaskedCopy(*input.m_KeptValues, *node.m_Values, *input.m_Mask);
                }
            }
        }
        // Raised without a clip too, or the pose pass would run this pass a second time.
        m_Memory.m_SampledThisFrame = 1;
        return;
    }

    const kinora::ClipMuscleConstant& compiled = *m_Memory.m_CompiledClip;
    const kinora::ClipSampleParams params = SampleParams(input);
    // The previous time matters only for motion, so a pass without motion saves one sampling.
    if (input.m_EvaluateMotion)
    {
        kinora::ClearCurveOutput(*m_Memory.m_PreviousSamples);
        Sample(params.m_PreviousTime, *m_Memory.m_PreviousCache, *m_Memory.m_PreviousSamples);
    }
    m_Memory.m_CyclePosition = Sample(params.m_Time, *m_Memory.m_Cache, *m_Memory.m_Samples);

    const kinora::AnimationSetClip& binding = *m_Memory.m_ClipBindings;
    const float* samples = m_Memory.m_Samples->m_Values;
    const uint32_t sampleCount = m_Memory.m_Samples->m_Count;
    const kinora::ValueArray* defaults = Defaults(constant, input);
    if ((constant.m_RootAnimated || input.m_PartialFloats) && defaults && input.m_Mask)
    {
        // The root transform and the floats the input asks for; the
        // driver's root-motion mask selects just those.
        kinora::ValueArrayMaskFill(*node.m_ValuesMask, 0);
        kinora::ClipSamplesToValues(*defaults, samples, sampleCount, binding, kinora::ClipObjectReferences{}, *node.m_Values, *node.m_ValuesMask, keep,
                                    input.m_Mask);
    }
    if (input.m_EvaluateMotion)
    {
        kinora::ClipTransformSamples root;
        kinora::InitClipTransformSamples(root);
        kinora::ClipSamplesToTransformSamples(constant.m_Root.position, constant.m_Root.rotation, compiled, m_Memory.m_PreviousSamples->m_Values, samples,
                                              binding, root);
        const uint32_t flags = (m_Loop ? 1u : 0u) << kinora::kRootMotionLoopShift;
        kinora::EvaluateClipRootMotion(compiled, params, m_Memory.m_PreviousSamples->m_Values, samples, &root, node.m_MotionSample, *m_Memory.m_RootState,
                                       constant.m_IsHuman, flags);
        const int32_t gravity = constant.m_GravityWeightIndex;
        const kinora::ValueArrayMask& mask = *node.m_ValuesMask;
        // A gravity weight the clip has just written as a float wins over the clip's settings.
        // This reads the node's mask and values, so it has to stay after the conversion above.
        if (gravity >= 0 && input.m_PartialFloats && uint32_t(gravity) < mask.m_FloatCount && mask.m_FloatValues[gravity])
            node.m_MotionSample.m_GravityWeight = node.m_Values->m_FloatValues[gravity];
        else if (constant.m_IsHuman)
            node.m_MotionSample.m_GravityWeight = compiled.m_LoopBlendPositionY ? 1.0f : 0.0f;
        else
        {
            const kinora::AvatarConstant* avatar = constant.m_AvatarConstant;
            const bool humanSkeleton = avatar && kinora::AvatarIsHuman(*avatar);
            const bool noRootBone = !avatar || avatar->m_RootMotionBoneIndex < 0;
            // On a rig not evaluated as human, the clip's setting decides only if the avatar is
            // not human and names a root motion bone; otherwise the weight is 1.
            node.m_MotionSample.m_GravityWeight = humanSkeleton || noRootBone ? 1.0f : (compiled.m_LoopBlendPositionY ? 1.0f : 0.0f);
        }
        if (input.m_Additive)
            kinora::ResetMotionSampleKeepWeights(node.m_MotionSample);
    }
    m_Memory.m_SampledThisFrame = 1;
}

void AnimationClipPlayable::EvaluatePosePass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output)
{
    // Covers callers that run the pose pass alone; after a root pass the samples are reused.
    if (!m_Memory.m_SampledThisFrame)
        EvaluateRootMotionPass(constant, input, output);
    // Each sampling serves one pose pass, so the next frame samples anew, and so would a second
    // pose pass in the same frame.
    m_Memory.m_SampledThisFrame = 0;
    kinora::AnimationNodeOutput& node = *output.m_Output;
    if (constant.m_IsHuman)
    {
        // Combined with what is already there, so one clip asking for foot IK is enough.
        output.m_FootIKRequested |= m_FootIK ? 1 : 0;
        if (m_HasHumanoidCurves)
            node.m_Reserved = 1;
    }
    if (!m_Memory.m_CompiledClip)
    {
        if (m_WriteDefaultValues)
            kinora::ValueArrayMaskFill(*node.m_ValuesMask, 0);
        else
        {
            kinora::ValueArrayMaskFill(*node.m_ValuesMask, 1);
            // The counterpart of the root pass: everything is marked except the root transform,
            // which that pass handles. The input's float mask then replaces the float part.
            kinora::ValueArrayTransformMaskFill(*node.m_ValuesMask, constant.m_Root, 0);
            if (input.m_Mask)
                kinora::ValueArrayFloatMaskCopy(*input.m_Mask, *node.m_ValuesMask);
            if (input.m_KeptValues)
                kinora::ValueArrayMaskedCopy(*input.m_KeptValues, *node.m_Values, *node.m_ValuesMask);
        }
        if (constant.m_IsHuman)
        {
            kinora::ResetAnimationNodeMotion(node);
            kinora::ResetAnimationNodeHumanPoses(node);
        }
        return;
    }
    // Converts the same samples again, now under this pass's own mask, because the root pass
    // covered only the root transform and the requested floats.
    const kinora::ValueArray* defaults = Defaults(constant, input);
    if (defaults)
        kinora::ClipSamplesToValues(*defaults, m_Memory.m_Samples->m_Values, m_Memory.m_Samples->m_Count, *m_Memory.m_ClipBindings,
                                    kinora::ClipObjectReferences{}, *node.m_Values, *node.m_ValuesMask, m_WriteDefaultValues ? 0 : 1, input.m_Mask);
    if (constant.m_IsHuman && node.m_HumanPose)
    {
        // Shares m_RootState with EvaluateClipRootMotion, which is one more reason for the root
        // pass to come first.
        kinora::EvaluateClipHumanPose(*m_Memory.m_CompiledClip, SampleParams(input), m_Memory.m_Samples->m_Values, *m_Memory.m_RootState, *node.m_HumanPose,
                                      m_Loop);
        if (node.m_SecondHumanPose)
            kinora::HumanPoseCopy(*node.m_SecondHumanPose, *node.m_HumanPose, false);
    }
}

// Stands in for EvaluatePosePass when the caller converts the samples itself. On false the source
// is untouched and the caller has to use the pose pass. On true the source points into this node's
// buffers, so it must be used before the next sampling or UnbindBuffers.
bool AnimationClipPlayable::PreparePoseSource(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& scratch,
                                              float w, kinora::ClipSampleSource& source)
{
    if (constant.m_IsHuman || !m_Memory.m_CompiledClip)
        return false;
    if (!m_Memory.m_SampledThisFrame)
        EvaluateRootMotionPass(constant, input, scratch);
    // Handing out the samples uses them up, just as the pose pass does.
    m_Memory.m_SampledThisFrame = 0;
    source = kinora::ClipSampleSource{};
    source.defaults = Defaults(constant, input);
    source.samples = m_Memory.m_Samples->m_Values;
    source.sampleCount = m_Memory.m_Samples->m_Count;
    source.binding = m_Memory.m_ClipBindings;
    source.defaultMask = m_WriteDefaultValues ? 0 : 1;
    source.weight = w;
    return true;
}

void AnimationClipPlayable::GatherEventRanges(dynamic_array<AnimationClipEventInfo>& ranges, float weight)
{
    const kinora::ClipMuscleConstant* compiled = m_Memory.m_CompiledClip;
    if (m_Clip && compiled && !m_Clip->GetEvents().empty())
    {
        // Weights of 0, 0.4 and 0 in successive calls make the second call the activation and the
        // third the deactivation. The third still reports a range, so the clip's last stretch is
        // not lost; further calls at 0 report nothing.
        const bool becameActive = weight > 0.0f && m_LastEventWeight == 0.0f;
        const bool becameInactive = weight == 0.0f && m_LastEventWeight > 0.0f;
        // Stored after both comparisons, which need the weight of the call before.
        m_LastEventWeight = weight;
        if (weight > 0.0f || becameActive || becameInactive)
            ranges.push_back(MakeEventRange(*compiled, weight, becameActive, becameInactive));
    }
    AnimationPlayable::GatherEventRanges(ranges, weight);
}

AnimationClipEventInfo AnimationClipPlayable::MakeEventRange(const kinora::ClipMuscleConstant& compiled, float weight, bool becameActive,
                                                              bool becameInactive) const
{
    AnimationClipEventInfo range;
    range.m_Clip = m_Clip;
    range.m_StateInfo = m_StateInfo;
    range.m_ClipInfo.m_ClipInstanceID = m_Clip->GetInstanceID();
    range.m_ClipInfo.m_Weight = weight;
    // The state's multiplier applies only with state machine memory attached. The sign of this
    // speed picks the direction of the adjustments below.
    range.m_Speed = m_Speed * (m_StateMemory ? m_StateInfo.m_SpeedMultiplier : 1.0f);
    range.m_FireLoopStart = true;

    const float clipLength = GetClipLength();
    const float length = clipLength != 0.0f ? clipLength : 1.0f;
    float start = 0.0f;
    float end = 0.0f;
    // SetStateTimes passes -1 when no time parameter drives the state, and the range then comes
    // from the playable's own times. Parameter times are already normalized and need no division.
    if (m_TimeParameterPrevious >= 0.0f)
    {
        start = m_TimeParameterPrevious;
        end = m_TimeParameterCurrent;
    }
    else
    {
        start = m_PreviousTime / length;
        end = float(m_LocalTime) / length;
    }
    const bool reverse = m_LocalTime < 0.0;
    const float cycleOffset = compiled.m_CycleOffset + m_CycleOffset;
    float inCycle = 0.0f;
    float startCycles = 0.0f;
    float endCycles = 0.0f;
    // A clip without length has no time line to map onto: its range stays
    // in the playable's seconds.
    if (clipLength != 0.0f)
    {
        // Each end is wrapped into the clip separately, so the cycle counts are kept to join the
        // ends again below.
        start = kinora::ComputeClipTime(m_Loop, inCycle, startCycles, reverse, start, compiled.m_StartTime, compiled.m_StopTime, cycleOffset, m_Speed,
                                        -1.0f);
        end = kinora::ComputeClipTime(m_Loop, inCycle, endCycles, reverse, end, compiled.m_StartTime, compiled.m_StopTime, cycleOffset, m_Speed, -1.0f);
    }
    // Undoes the wrap at the far end. In a looping 2 second clip starting at 0, going from 1.8 to
    // 2.3 seconds gives 1.8 in cycle 0 and 0.3 in cycle 1; adding one length makes the end 2.3.
    if (endCycles > startCycles && range.m_Speed > 0.0f)
        end += clipLength * (endCycles - startCycles);
    else if (endCycles < startCycles && range.m_Speed < 0.0f)
        end -= clipLength * (startCycles - endCycles);
    // Widens the range slightly against the direction of play, so that an event lying exactly at
    // the start falls inside it.
    if (becameActive)
        start -= range.m_Speed < 0.0f ? -1e-6f : 1e-6f;
    if (becameInactive && m_Loop && m_StateMemory)
    {
        // A clip fading out stops firing where its transition ends.
        float transitionCycles = 0.0f;
        float limit = kinora::ComputeClipTime(m_Loop, inCycle, transitionCycles, reverse, m_StateMemory->m_TransitionStartTime, compiled.m_StartTime,
                                              compiled.m_StopTime, cycleOffset, m_Speed, -1.0f);
        // A transition starting exactly on a cycle boundary comes back as the clip's start. One
        // length more puts it at the end of the finished cycle: 0 becomes 2 in a 2 second clip.
        if (inCycle == 0.0f && transitionCycles > 0.0f)
            limit += clipLength;
        // A duration that is not fixed is a share of the clip: 0.25 of 2 seconds adds 0.5 seconds.
        limit += m_StateMemory->m_FixedDuration ? m_StateMemory->m_TransitionDuration : m_StateMemory->m_TransitionDuration * clipLength;
        // Rounding could leave the limit just beside the stop time, and the exact remainder test
        // below would then miss the boundary.
        if (std::fabs(limit - compiled.m_StopTime) < 1e-6f)
            limit = compiled.m_StopTime;
        if (end >= limit)
        {
            end = limit;
            // A limit on a cycle boundary means the next cycle never begins, so the events at its
            // start are held back.
            if (clipLength != 0.0f && std::fmod(limit, clipLength) == 0.0f)
                range.m_FireLoopStart = false;
            // A start already past the limit is pulled back to it, giving an empty range instead
            // of one that runs backwards.
            if (start > end)
                start = end;
        }
    }
    range.m_PreviousTime = start;
    range.m_Time = end;
    return range;
}
