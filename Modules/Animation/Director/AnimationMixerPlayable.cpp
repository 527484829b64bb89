/*
 * Sums the playing inputs by weight and completes the sums into one output. Both passes go through
 * Mix, which lets a lone input of weight 1 write the output directly and otherwise clears the
 * sums, adds input after input and finishes with the default values and the total weight. In the
 * pose pass clips can be added straight from their samples in batches, while other inputs are
 * first evaluated into a scratch output. BindBuffers creates that scratch and the weight sums,
 * which every mix reuses; without them nothing is accumulated.
 */
#include "Modules/Animation/Director/AnimationMixerPlayable.h"
#include <cstring>
#include "Modules/Animation/Director/AnimationClipPlayable.h"
#include "Modules/Animation/kinora/HumanPoseOps.h"
#include "Modules/Animation/kinora/MotionSample.h"

namespace
{
// Clip inputs gathered before their samples are added in one walk.
constexpr uint32_t kSourcesPerWalk = 16;

// The count test keeps memset from being called with a null pointer, which is undefined even for
// zero bytes.
template <class T>
void ZeroWeightArray(uint32_t count, kinora::OffsetPtr<T>& values)
{
    if (count)
        std::memset(values.Get(), 0, sizeof(T) * count);
}

// The sums live as long as the binding, so each mix must zero them or it would start with the
// weights of the previous one.
void ZeroMixerWeights(kinora::ValueArrayWeight& weight)
{
    ZeroWeightArray(weight.m_PositionCount, weight.m_PositionValues);
    ZeroWeightArray(weight.m_QuaternionCount, weight.m_QuaternionValues);
    ZeroWeightArray(weight.m_ScaleCount, weight.m_ScaleValues);
    ZeroWeightArray(weight.m_IntCount, weight.m_IntValues);
    ZeroWeightArray(weight.m_FloatCount, weight.m_FloatValues);
}

void ForEachMixerHumanPose(kinora::AnimationNodeOutput& node, void (*op)(kinora::HumanPose&))
{
    for (kinora::HumanPose* pose : {node.m_HumanPose, node.m_SecondHumanPose})
        if (pose)
            op(*pose);
}
} // namespace

// m_NodeAllocator belongs to the base class and is therefore constructed before the two arrays ask
// for its label.
AnimationMixerPlayable::AnimationMixerPlayable() : m_ActiveWeights(m_NodeAllocator.GetLabel()), m_ActiveInputs(m_NodeAllocator.GetLabel())
{
    m_NodeKind = kNodeKind;
}

void AnimationMixerPlayable::SetInputCount(int32_t count)
{
    AnimationPlayable::SetInputCount(count);
    // Room for every input playing at once, so that CollectActiveInputs can push during evaluation
    // without growing the arrays.
    m_ActiveWeights.reserve(size_t(GetInputCount()));
    m_ActiveInputs.reserve(size_t(GetInputCount()));
}

bool AnimationMixerPlayable::SetInputConnection(Playable* source, int32_t inputPort, int32_t sourceOutputPort)
{
    const bool connected = AnimationPlayable::SetInputConnection(source, inputPort, sourceOutputPort);
    m_ActiveWeights.reserve(size_t(GetInputCount()));
    m_ActiveInputs.reserve(size_t(GetInputCount()));
    return connected;
}

void AnimationMixerPlayable::BindBuffers(const AnimationEvalConstant& constant)
{
    if (!m_Allocated && constant.m_ValueConstant)
    {
        m_WeightSums = kinora::CreateValueArrayWeight(*constant.m_ValueConstant, m_NodeAllocator);
        m_SavedFloatMask = kinora::CreateValueArrayMask(*constant.m_ValueConstant, m_NodeAllocator);
        m_Scratch = kinora::CreateAnimationNodeOutput(*constant.m_ValueConstant, constant.m_IsHuman, constant.m_NoSecondPose, m_NodeAllocator);
        // Checked together after all three attempts; UnbindBuffers frees whichever succeeded.
        if (!m_WeightSums || !m_SavedFloatMask || !m_Scratch)
        {
            // Out of memory: the node stays unbound and mixes nothing.
            UnbindBuffers();
            return;
        }
    }
    AnimationPlayable::BindBuffers(constant);
}

void AnimationMixerPlayable::UnbindBuffers()
{
    if (m_WeightSums)
        kinora::DestroyValueArrayWeight(m_WeightSums, m_NodeAllocator);
    if (m_SavedFloatMask)
        kinora::DestroyValueArrayMask(m_SavedFloatMask, m_NodeAllocator);
    kinora::DestroyAnimationNodeOutput(m_Scratch, m_NodeAllocator);
    // Mix tests m_Scratch to see whether it can accumulate, so the pointers must not outlive their
    // buffers.
    m_WeightSums = nullptr;
    m_SavedFloatMask = nullptr;
    m_Scratch = nullptr;
    AnimationPlayable::UnbindBuffers();
}

ScriptingClassPtr AnimationMixerPlayable::GetPlayableType() const
{
    return GetAnimationPlayableClass("AnimationMixerPlayable");
}

void AnimationMixerPlayable::EvaluateRootMotionPass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output)
{
    Mix(constant, input, output, true);
}

void AnimationMixerPlayable::EvaluatePosePass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output)
{
    Mix(constant, input, output, false);
}

// Fills two parallel arrays in input order: entry k of one is the weight of entry k of the other.
// Inputs that are not playing leave no gap.
void AnimationMixerPlayable::CollectActiveInputs()
{
    m_ActiveWeights.clear();
    m_ActiveInputs.clear();
    for (int32_t i = 0; i < GetInputCount(); ++i)
    {
        float w = 0.0f;
        if (AnimationPlayable* node = GetPlayingInput(this, i, w))
        {
            m_ActiveWeights.push_back(w);
            m_ActiveInputs.push_back(node);
        }
    }
}

void AnimationMixerPlayable::Mix(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output, bool rootMotion)
{
    kinora::AnimationNodeOutput& out = *output.m_Output;
    const kinora::TransformIndices& root = constant.m_Root;
    const bool human = constant.m_IsHuman;
    const kinora::HumanPoseMask& humanMask = GetEvalHumanMask(input);
    CollectActiveInputs();

    if (m_ActiveInputs.empty())
    {
        if (rootMotion)
        {
            // The root motion pass clears just the bits it is responsible for, whereas the pose
            // pass clears the whole mask.
            if (constant.m_RootAnimated)
                kinora::ValueArrayTransformMaskFill(*out.m_ValuesMask, root, 0);
            if (input.m_PartialFloats)
                kinora::ValueArrayFloatMaskFill(*out.m_ValuesMask, 0);
            kinora::InitMotionSample(out.m_MotionSample);
        }
        else
        {
            kinora::ValueArrayMaskFill(*out.m_ValuesMask, 0);
            kinora::ResetAnimationNodeHumanPoses(out);
        }
        return;
    }
    // The comparison is exact on purpose of the result: a lone input at 0.5 must go through the
    // sums, where completion sees its weight. This path uses no scratch and so also works on an
    // unbound node.
    if (m_ActiveInputs.size() == 1 && m_ActiveWeights[0] == 1.0f)
    {
        AnimationPlayable& only = *m_ActiveInputs[0];
        if (rootMotion)
            only.EvaluateRootMotionPass(constant, input, output);
        else
            only.EvaluatePosePass(constant, input, output);
        return;
    }
    // Unbound (out of memory): nothing to accumulate in.
    if (!m_Scratch)
        return;

    if (rootMotion)
    {
        if (input.m_EvaluateMotion)
            kinora::ClearMotionSample(out.m_MotionSample, human);
        // A cleared mask bit starts the value from zero at its first contribution.
        if (constant.m_RootAnimated)
            kinora::ValueArrayTransformMaskFill(*out.m_ValuesMask, root, 0);
        if (input.m_PartialFloats)
            kinora::ValueArrayFloatMaskFill(*out.m_ValuesMask, 0);
    }
    else
    {
        // The fill below would wipe the float bits already in the output's mask, so they are set
        // aside here and or-ed back at the end.
        if (input.m_PartialFloats)
            kinora::ValueArrayFloatMaskCopy(*out.m_ValuesMask, *m_SavedFloatMask);
        kinora::ValueArrayMaskFill(*out.m_ValuesMask, 0);
        if (human)
            ForEachMixerHumanPose(out, kinora::HumanPoseClearForAccumulation);
    }
    ZeroMixerWeights(*m_WeightSums);

    kinora::AnimationNodeOutput& scratch = *m_Scratch;
    float total = 0.0f;
    // Clips add their samples to the sums directly, a run of them in one
    // walk over the values; the scratch output would only carry each from
    // one walk to the next. A run ends before any other kind of input.
    kinora::ClipSampleSource sources[kSourcesPerWalk];
    uint32_t pending = 0;
    // Can be called with nothing pending, as at the end of a root motion pass. Twenty clips in a
    // row make one walk of 16 and a last one of 4.
    auto addPending = [&] {
        kinora::ClipSamplesAccumulate(sources, pending, input.m_Mask, *out.m_Values, *out.m_ValuesMask, *m_WeightSums);
        pending = 0;
    };
    for (size_t k = 0; k < m_ActiveInputs.size(); ++k)
    {
        const float w = m_ActiveWeights[k];
        // The scratch is shared by all inputs, so flags left by the previous input would be
        // credited to this one.
        scratch.m_HasMotion = false;
        scratch.m_Reserved = 0;
        AnimationEvalOutput into{&scratch, 0, 0};
        if (!rootMotion)
        {
            AnimationClipPlayable* clip = NodeAs<AnimationClipPlayable>(m_ActiveInputs[k]);
            // The index stays in range because a full batch is added, and pending reset to 0, as
            // soon as it reaches kSourcesPerWalk.
            kinora::ClipSampleSource& source = sources[pending];
            if (clip && clip->PreparePoseSource(constant, input, into, w, source))
            {
                // A source with null defaults contributes no values, so its slot is left for the
                // next clip. Its weight still goes into the total.
                if (source.defaults && ++pending == kSourcesPerWalk)
                    addPending();
                total += w;
                continue;
            }
            // Clips gathered so far go in first, which keeps the contributions in input order.
            addPending();
        }
        // Each input starts from an empty mask, so a value it does not
        // write is not taken over from the input before it.
        kinora::ValueArrayMaskFill(*scratch.m_ValuesMask, 0);
        if (rootMotion)
        {
            m_ActiveInputs[k]->EvaluateRootMotionPass(constant, input, into);
            out.m_HasMotion = out.m_HasMotion || scratch.m_HasMotion;
            if (input.m_EvaluateMotion)
                kinora::AccumulateMotionSample(out.m_MotionSample, scratch.m_MotionSample, human, humanMask, w);
            if (constant.m_RootAnimated)
                kinora::ValueArrayTransformAccumulate(*scratch.m_Values, *scratch.m_ValuesMask, *out.m_Values, *out.m_ValuesMask, *m_WeightSums, root, w);
            if (input.m_PartialFloats)
                kinora::ValueArrayFloatAccumulate(*scratch.m_Values, *scratch.m_ValuesMask, *out.m_Values, *out.m_ValuesMask, *m_WeightSums, w);
        }
        else
        {
            m_ActiveInputs[k]->EvaluatePosePass(constant, input, into);
            kinora::ValueArrayAccumulate(*scratch.m_Values, *scratch.m_ValuesMask, *out.m_Values, *out.m_ValuesMask, *m_WeightSums, w);
            if (human)
            {
                output.m_FootIKRequested |= into.m_FootIKRequested;
                output.m_PlayableIKRequested |= into.m_PlayableIKRequested;
                // One input with a human pose is enough to mark the mix as having one.
                out.m_Reserved |= scratch.m_Reserved;
                if (out.m_HumanPose && scratch.m_HumanPose)
                    kinora::HumanPoseAccumulate(*out.m_HumanPose, *scratch.m_HumanPose, w);
                if (out.m_SecondHumanPose && scratch.m_SecondHumanPose)
                    kinora::HumanPoseAccumulate(*out.m_SecondHumanPose, *scratch.m_SecondHumanPose, w);
            }
        }
        // Counts every active input, whereas m_WeightSums is kept per value. With weights 0.25 and
        // 0.75, a value written by the second input alone has a sum of 0.75 while the total is 1.
        total += w;
    }

    // Adds the last, partly filled batch. It must come before the completion below, which reads
    // the sums.
    addPending();
    // An additive mix passes null to the completing calls, so no default value enters its result.
    const kinora::ValueArray* defaults = input.m_Additive ? nullptr : GetEvalDefaults(constant, input);
    if (rootMotion)
    {
        if (constant.m_RootAnimated)
            kinora::ValueArrayTransformCompleteWithDefault(defaults, *out.m_ValuesMask, *m_WeightSums, *out.m_Values, root);
        if (input.m_PartialFloats)
            kinora::ValueArrayFloatCompleteWithDefault(defaults, *out.m_ValuesMask, *m_WeightSums, *out.m_Values);
        // Guarded by the same flag as the clearing and the accumulation, so a sample is finished
        // only if it was started here.
        if (input.m_EvaluateMotion)
            kinora::FinishMotionSample(out.m_MotionSample, human, humanMask, total);
        return;
    }
    kinora::ValueArrayCompleteWithDefault(defaults, *out.m_ValuesMask, *m_WeightSums, *out.m_Values);
    // The saved bits return only after the completion, which thus works on the bits set by this
    // pass alone.
    if (input.m_PartialFloats)
        kinora::ValueArrayFloatMaskOr(*out.m_ValuesMask, *m_SavedFloatMask);
    if (human)
    {
        // Human poses have no per-value weight sums, so they are finished with the total weight of
        // all active inputs.
        if (out.m_HumanPose)
            kinora::HumanPoseFinishAccumulation(*out.m_HumanPose, total);
        if (out.m_SecondHumanPose)
            kinora::HumanPoseFinishAccumulation(*out.m_SecondHumanPose, total);
    }
}
