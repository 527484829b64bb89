/*
 * Evaluates the node's inputs as layers from index 0 upward, blending each playing one over the
 * merged result of those below. BindBuffers gives every layer a result buffer, a value mask and
 * flags, plus one value array the layers share. Both evaluation passes run through Layer, which
 * hands a lone override input to EvaluateSingleLayer and does nothing while the buffers are
 * missing or their count differs from the layer records. A changed input count or skeleton mask
 * marks the node for reallocation, because the value masks are built at binding. Weights, the
 * additive flag and human masks are read from live state and need no new binding.
 */
#include "Modules/Animation/Director/AnimationLayerMixerPlayable.h"
#include <new>
#include "Modules/Animation/kinora/HumanPoseOps.h"
#include "Modules/Animation/kinora/MotionSample.h"

namespace
{
// The pose pass clears these bits from its copy of a layer's human mask when the rig lacks the
// hand in question.
constexpr uint32_t kLeftFingersBit = 60;
constexpr uint32_t kRightFingersBit = 61;

void ClearHumanMaskBit(kinora::HumanPoseMask& mask, uint32_t bit)
{
    // The three words act as one run of 96 bits, so bit must stay below 96. Bit 61 lands in word1
    // (61 / 32 = 1) at position 29 (61 % 32).
    uint32_t* words[3] = {&mask.word0, &mask.word1, &mask.word2};
    *words[bit / 32] &= ~(1u << (bit % 32));
}

// A mask without elements counts as no mask: the layer keeps a fully set value mask and may move
// the root.
bool HasSkeletonMask(const kinora::SkeletonMask* mask)
{
    return mask && mask->m_Count > 0;
}

// Some element of positive weight has the path hash; an id of 0 matches any.
bool SkeletonMaskSelects(const kinora::SkeletonMask& mask, uint32_t id)
{
    for (uint32_t i = 0; i < mask.m_Count; ++i)
    {
        const kinora::SkeletonMaskElement& element = mask.m_Data[i];
        if (element.m_Weight > 0.0f && (id == 0 || element.m_PathHash == id))
            return true;
    }
    // Reached also for an id of 0 when no element has a positive weight, so a mask of zero weights
    // selects nothing at all.
    return false;
}

// Header and elements share one block, the elements directly behind the header, so a single
// Deallocate of the returned pointer frees both. Returns null when the allocation fails.
kinora::SkeletonMask* CopySkeletonMask(const kinora::SkeletonMask& source, RuntimeBaseAllocator& allocator)
{
    const size_t bytes = sizeof(kinora::SkeletonMask) + sizeof(kinora::SkeletonMaskElement) * source.m_Count;
    void* block = allocator.Allocate(bytes, alignof(kinora::SkeletonMask));
    if (!block)
        return nullptr;
    // The header is built afresh instead of copied from the source, so that m_Data ends up
    // pointing at the copy's own elements.
    kinora::SkeletonMask* copy = new (block) kinora::SkeletonMask();
    kinora::SkeletonMaskElement* elements = reinterpret_cast<kinora::SkeletonMaskElement*>(copy + 1);
    for (uint32_t i = 0; i < source.m_Count; ++i)
        new (&elements[i]) kinora::SkeletonMaskElement(source.m_Data[i]);
    copy->m_Count = source.m_Count;
    copy->m_Data.Set(source.m_Count ? elements : nullptr);
    return copy;
}

// A layer starts as an override layer of weight 0 with no skeleton mask and a full human mask, so
// it covers the whole body until SetLayerMask narrows it.
AnimationLayerMixerPlayable::LayerRecord NewLayerRecord()
{
    AnimationLayerMixerPlayable::LayerRecord record;
    record.m_HumanMask = kinora::FullHumanPoseMask();
    return record;
}
} // namespace

AnimationLayerMixerPlayable::AnimationLayerMixerPlayable()
    : m_LayerResults(kMemDynamicArray),
      m_LayerValueMasks(kMemDynamicArray),
      m_AffectsRoot(kMemDynamicArray),
      m_LayerMaskSelects(kMemDynamicArray),
      m_Layers(kMemDynamicArray)
{
    m_NodeKind = kNodeKind;
}

// UnbindBuffers is virtual and has to be called from here: once the base destructor runs, the call
// would no longer reach this class's override and the layer buffers would leak.
AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    FreeSkeletonMasks();
    UnbindBuffers();
}

// Each pointer is nulled after its block is freed, so running this from Cleanup and again from the
// destructor frees a mask once.
void AnimationLayerMixerPlayable::FreeSkeletonMasks()
{
    for (LayerRecord& layer : m_Layers)
    {
        if (layer.m_SkeletonMask)
            m_NodeAllocator.Deallocate(layer.m_SkeletonMask);
        layer.m_SkeletonMask = nullptr;
    }
}

// Brings the layer records in line with the input count. An unchanged count returns before the
// reallocation mark, which keeps the calls from BindBuffers and the setters cheap.
void AnimationLayerMixerPlayable::ResizeLayers()
{
    const size_t count = size_t(GetInputCount());
    if (m_Layers.size() == count)
        return;
    // The records hold raw pointers, so shrinking the array would lose the masks of the removed
    // layers. Going from 3 inputs to 1 frees those of layers 1 and 2 here.
    for (size_t i = count; i < m_Layers.size(); ++i)
        if (m_Layers[i].m_SkeletonMask)
            m_NodeAllocator.Deallocate(m_Layers[i].m_SkeletonMask);
    m_Layers.resize_filled(count, NewLayerRecord());
    MarkNeedsReallocation(*this);
}

void AnimationLayerMixerPlayable::SetInputCount(int32_t count)
{
    // The base goes first because ResizeLayers reads the new count back through GetInputCount.
    AnimationPlayable::SetInputCount(count);
    ResizeLayers();
}

bool AnimationLayerMixerPlayable::SetInputConnection(Playable* source, int32_t inputPort, int32_t sourceOutputPort)
{
    const bool connected = AnimationPlayable::SetInputConnection(source, inputPort, sourceOutputPort);
    // Runs whether or not the connection succeeded, so the records follow whatever input count the
    // base leaves behind.
    ResizeLayers();
    return connected;
}

// GatherEventRanges tests the record's weight but multiplies by the input's. A weight set here
// reaches both, while SetLayerWeight alone changes just the tested one.
void AnimationLayerMixerPlayable::SetInputWeight(int32_t index, float weight)
{
    AnimationPlayable::SetInputWeight(index, weight);
    SetLayerWeight(index, weight);
}

void AnimationLayerMixerPlayable::Cleanup()
{
    FreeSkeletonMasks();
    AnimationPlayable::Cleanup();
}

void AnimationLayerMixerPlayable::SetLayerWeight(int32_t index, float weight)
{
    if (index >= 0 && size_t(index) < m_Layers.size())
        m_Layers[index].m_Weight = weight;
}

// Takes effect at the next evaluation without rebinding, since no buffer depends on the flag.
void AnimationLayerMixerPlayable::SetLayerAdditive(int32_t index, bool additive)
{
    if (index >= 0 && size_t(index) < m_Layers.size())
        m_Layers[index].m_Additive = additive ? 1 : 0;
}

void AnimationLayerMixerPlayable::SetLayerMask(int32_t index, const kinora::HumanPoseMask& humanMask, const kinora::SkeletonMask* skeletonMask)
{
    if (index < 0 || size_t(index) >= m_Layers.size())
        return;
    LayerRecord& layer = m_Layers[index];
    layer.m_HumanMask = humanMask;
    if (layer.m_SkeletonMask)
        m_NodeAllocator.Deallocate(layer.m_SkeletonMask);
    // The old copy is already released at this point, so the source must not be this layer's own
    // mask. A copy that fails for lack of memory leaves null, which reads as a layer without a
    // skeleton mask.
    layer.m_SkeletonMask = skeletonMask ? CopySkeletonMask(*skeletonMask, m_NodeAllocator) : nullptr;
    // The human mask is read from the record during evaluation, but the value mask and the root
    // flag are derived from the skeleton mask in BindBuffers.
    MarkNeedsReallocation(*this);
}

const AnimationLayerMixerPlayable::LayerRecord* AnimationLayerMixerPlayable::GetLayer(int32_t index) const
{
    return index >= 0 && size_t(index) < m_Layers.size() ? &m_Layers[index] : nullptr;
}

// Unbinding clears the array, so the bounds check alone also covers an unbound node. The returned
// buffer is destroyed by UnbindBuffers and must not be kept beyond it.
const kinora::AnimationNodeOutput* AnimationLayerMixerPlayable::GetLayerResult(int32_t index) const
{
    return index >= 0 && size_t(index) < m_LayerResults.size() ? m_LayerResults[index] : nullptr;
}

const kinora::ValueArrayMask* AnimationLayerMixerPlayable::GetLayerValueMask(int32_t index) const
{
    return index >= 0 && size_t(index) < m_LayerValueMasks.size() ? m_LayerValueMasks[index] : nullptr;
}

bool AnimationLayerMixerPlayable::LayerAffectsRoot(int32_t index) const
{
    return index >= 0 && size_t(index) < m_AffectsRoot.size() && m_AffectsRoot[index] != 0;
}

void AnimationLayerMixerPlayable::GatherEventRanges(dynamic_array<AnimationClipEventInfo>& ranges, float weight)
{
    for (int32_t i = 0; i < GetInputCount() && size_t(i) < m_Layers.size(); ++i)
    {
        // The negated comparison also skips a NaN weight, which a test for <= 0 would let through.
        if (!(m_Layers[i].m_Weight > 0.0f))
            continue;
        // Weights multiply on the way down: an input weight of 0.5 under an incoming 0.8 reaches
        // the node as 0.4.
        if (AnimationPlayable* node = GetAnimationInput(this, i))
            node->GatherEventRanges(ranges, GetInputWeight(i) * weight);
    }
}

// Translates the skeleton mask into one byte per value: an entry's id is looked up among the
// mask's path hashes, and the byte at the entry's index within its type becomes 1 or 0.
void AnimationLayerMixerPlayable::BuildLayerValueMask(const AnimationEvalConstant& constant, const kinora::SkeletonMask& mask,
                                                      kinora::ValueArrayMask& values) const
{
    const kinora::ValueArrayConstant& layout = *constant.m_ValueConstant;
    for (uint32_t i = 0; i < layout.m_Count; ++i)
    {
        const kinora::ValueConstant& entry = layout.m_ValueArray[i];
        uint32_t count = 0;
        uint8_t* bytes = nullptr;
        switch (entry.m_Type)
        {
        case kinora::kPositionType: count = values.m_PositionCount, bytes = values.m_PositionValues.Get(); break;
        case kinora::kQuaternionType: count = values.m_QuaternionCount, bytes = values.m_QuaternionValues.Get(); break;
        case kinora::kScaleType: count = values.m_ScaleCount, bytes = values.m_ScaleValues.Get(); break;
        case kinora::kIntType: count = values.m_IntCount, bytes = values.m_IntValues.Get(); break;
        // Their bytes keep the 1 written by ValueArrayMaskFill, so BindBuffers has to fill the
        // mask before calling this.
        default: continue; // floats stay in every layer
        }
        if (entry.m_Index < count)
            bytes[entry.m_Index] = SkeletonMaskSelects(mask, entry.m_ID) ? 1 : 0;
    }
}

// Tells whether a layer above the base may move the root. BindBuffers does not ask for layer 0,
// which always may.
bool AnimationLayerMixerPlayable::ComputeAffectsRoot(const AnimationEvalConstant& constant, const LayerRecord& layer) const
{
    if (!HasSkeletonMask(layer.m_SkeletonMask))
        return true;
    const kinora::AvatarConstant* avatar = constant.m_AvatarConstant;
    // A humanoid's root moves with the body, which a skeleton mask never selects.
    if (!avatar || kinora::AvatarIsHuman(*avatar))
        return false;
    // The bone index refers to the avatar's skeleton. If it names no bone there, a masked layer
    // leaves the root alone.
    const int32_t bone = avatar->m_RootMotionBoneIndex;
    const kinora::Skeleton* skeleton = avatar->m_AvatarSkeleton;
    if (bone < 0 || !skeleton || !skeleton->m_ID || uint32_t(bone) >= skeleton->m_Count)
        return false;
    const uint32_t id = skeleton->m_ID[bone];
    const kinora::SkeletonMask& mask = *layer.m_SkeletonMask;
    // The first element carrying the bone's hash decides by its weight; a bone the mask does not
    // list counts as left out.
    for (uint32_t i = 0; i < mask.m_Count; ++i)
        if (mask.m_Data[i].m_PathHash == id)
            return mask.m_Data[i].m_Weight > 0.0f;
    return false;
}

void AnimationLayerMixerPlayable::BindBuffers(const AnimationEvalConstant& constant)
{
    // Done before the arrays are sized, since Layer refuses to run when results and records differ
    // in number.
    ResizeLayers();
    if (!m_Allocated && constant.m_ValueConstant)
    {
        const kinora::ValueArrayConstant& layout = *constant.m_ValueConstant;
        const size_t count = m_Layers.size();
        m_LayerDefaults = kinora::CreateValueArray(layout, m_NodeAllocator);
        bool complete = m_LayerDefaults != nullptr;
        // All slots are nulled before anything is created. If layer 2 of 4 fails, UnbindBuffers
        // then finds null for the layer that was never reached.
        m_LayerResults.resize_filled(count, nullptr);
        m_LayerValueMasks.resize_filled(count, nullptr);
        m_AffectsRoot.resize_filled(count, 0);
        m_LayerMaskSelects.resize_filled(count, 0);
        for (size_t i = 0; i < count && complete; ++i)
        {
            kinora::AnimationNodeOutput* result = kinora::CreateAnimationNodeOutput(layout, constant.m_IsHuman, constant.m_NoSecondPose, m_NodeAllocator);
            kinora::ValueArrayMask* mask = kinora::CreateValueArrayMask(layout, m_NodeAllocator);
            // Stored before the check, so that when just one of the pair could be created,
            // UnbindBuffers still finds and frees it.
            m_LayerResults[i] = result;
            m_LayerValueMasks[i] = mask;
            complete = result && mask;
            if (!complete)
                break;
            // EvaluateSingleLayer copies into the result under a mask, so a value that its input
            // does not write keeps this default.
            if (constant.m_DefaultValues)
                kinora::ValueArrayCopy(*constant.m_DefaultValues, *result->m_Values);
            kinora::ValueArrayMaskFill(*mask, 1);
            if (HasSkeletonMask(m_Layers[i].m_SkeletonMask))
            {
                BuildLayerValueMask(constant, *m_Layers[i].m_SkeletonMask, *mask);
                m_LayerMaskSelects[i] = 1;
            }
            // The condition reads as (i == 0 || ComputeAffectsRoot(...)) ? 1 : 0. The base layer
            // thus moves the root even when its skeleton mask leaves the root bone out.
            m_AffectsRoot[i] = i == 0 || ComputeAffectsRoot(constant, m_Layers[i]) ? 1 : 0;
        }
        if (!complete)
        {
            // Out of memory: the node stays unbound and plays nothing.
            UnbindBuffers();
            return;
        }
    }
    AnimationPlayable::BindBuffers(constant);
}

// Doubles as the failure path of BindBuffers, so it has to cope with null entries. The layer
// records and their skeleton masks survive, because the next binding builds the value masks from
// them.
void AnimationLayerMixerPlayable::UnbindBuffers()
{
    for (kinora::ValueArrayMask* mask : m_LayerValueMasks)
        if (mask)
            kinora::DestroyValueArrayMask(mask, m_NodeAllocator);
    for (kinora::AnimationNodeOutput* result : m_LayerResults)
        kinora::DestroyAnimationNodeOutput(result, m_NodeAllocator);
    if (m_LayerDefaults)
        kinora::DestroyValueArray(m_LayerDefaults, m_NodeAllocator);
    m_LayerValueMasks.clear();
    m_LayerResults.clear();
    m_AffectsRoot.clear();
    m_LayerMaskSelects.clear();
    m_LayerDefaults = nullptr;
    AnimationPlayable::UnbindBuffers();
}

ScriptingClassPtr AnimationLayerMixerPlayable::GetPlayableType() const
{
    return GetAnimationPlayableClass("AnimationLayerMixerPlayable");
}

void AnimationLayerMixerPlayable::EvaluateRootMotionPass(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                                         AnimationEvalOutput& output)
{
    Layer(constant, input, output, true);
}

void AnimationLayerMixerPlayable::EvaluatePosePass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output)
{
    Layer(constant, input, output, false);
}

// Lets the only input write straight into the node's output, which saves the blending, then copies
// what it wrote into the layer's result so that GetLayerResult stays current.
void AnimationLayerMixerPlayable::EvaluateSingleLayer(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                                      AnimationEvalOutput& output, bool rootMotion)
{
    // No weight is asked for here: a lone base layer plays in full, whatever its weight.
    AnimationPlayable* node = GetAnimationInput(this, 0);
    if (!node)
        return;
    const LayerRecord& layer = m_Layers[0];
    kinora::AnimationNodeOutput& result = *m_LayerResults[0];
    const kinora::ValueArrayMask& layerMask = *m_LayerValueMasks[0];
    AnimationEvalInput layerInput = input;
    layerInput.m_Additive = false;
    layerInput.m_HumanMask = &layer.m_HumanMask;
    // The result still holds what this layer produced earlier, and the input receives it as its
    // kept values.
    layerInput.m_KeptValues = result.m_Values;
    kinora::AnimationNodeOutput& out = *output.m_Output;
    if (rootMotion)
    {
        node->EvaluateRootMotionPass(constant, layerInput, output);
        if (input.m_EvaluateMotion)
            kinora::CopyMotionSample(result.m_MotionSample, out.m_MotionSample, constant.m_IsHuman, layer.m_HumanMask);
        result.m_HasMotion = out.m_HasMotion;
        if (constant.m_RootAnimated || input.m_PartialFloats)
        {
            // Applied to the output's mask before the copies below, so the output and the stored
            // result leave out the same values.
            if (m_LayerMaskSelects[0])
                kinora::ValueArrayMaskAnd(*out.m_ValuesMask, layerMask);
            // This pass stores just the root transform and, with partial floats, the floats; the
            // remaining values follow in the pose pass.
            kinora::ValueArrayTransformCopy(*out.m_Values, *result.m_Values, constant.m_Root);
            kinora::ValueArrayTransformMaskCopy(*out.m_ValuesMask, *result.m_ValuesMask, constant.m_Root);
            if (input.m_PartialFloats)
            {
                kinora::ValueArrayFloatMaskedCopy(*out.m_Values, *result.m_Values, *out.m_ValuesMask);
                kinora::ValueArrayFloatMaskCopy(*out.m_ValuesMask, *result.m_ValuesMask);
            }
        }
        return;
    }
    node->EvaluatePosePass(constant, layerInput, output);
    if (m_LayerMaskSelects[0])
        kinora::ValueArrayMaskAnd(*out.m_ValuesMask, layerMask);
    kinora::ValueArrayMaskedCopy(*out.m_Values, *result.m_Values, *out.m_ValuesMask);
    // Or-ing instead of copying keeps the bits already set in the result's mask, among them the
    // root bits stored by the root motion pass.
    kinora::ValueArrayMaskOr(*result.m_ValuesMask, *out.m_ValuesMask);
    if (constant.m_IsHuman)
    {
        // Runs on the output's poses before they are copied, so the stored result receives them
        // with the human mask already applied.
        for (kinora::HumanPose* pose : {out.m_HumanPose, out.m_SecondHumanPose})
            if (pose)
                kinora::HumanPoseClearMasked(*pose, layer.m_HumanMask);
        kinora::CopyAnimationNodeHumanPoses(result, out, layer.m_HumanMask);
        result.m_Reserved = out.m_Reserved;
    }
}

// Does the work of both passes; rootMotion selects the root transform, partial floats and motion,
// otherwise values and human poses are blended. The caller gets a cleared mask if no layer plays.
void AnimationLayerMixerPlayable::Layer(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output, bool rootMotion)
{
    kinora::AnimationNodeOutput& out = *output.m_Output;
    // Unbound (out of memory, or never offered a binding): nothing to layer in.
    if (!m_Allocated || m_LayerResults.size() != m_Layers.size() || !m_LayerDefaults)
        return;
    // An additive input cannot take the shortcut, even alone, because it has to be added onto the
    // values underneath.
    if (GetInputCount() == 1 && !m_Layers.empty() && !m_Layers[0].m_Additive)
    {
        EvaluateSingleLayer(constant, input, output, rootMotion);
        return;
    }

    kinora::ValueArrayMaskFill(*out.m_ValuesMask, 0);
    if (rootMotion)
        kinora::InitMotionSample(out.m_MotionSample);
    else
        kinora::ResetAnimationNodeHumanPoses(out);
    if (GetInputCount() == 0)
        return;
    // m_LayerDefaults persists between evaluations, so the output starts from what was merged into
    // it earlier, while the cleared mask marks none of it as written.
    kinora::ValueArrayCopy(*out.m_Values, *m_LayerDefaults);

    const bool human = constant.m_IsHuman;
    const kinora::ValueArray* defaults = GetEvalDefaults(constant, input);
    // Until a layer plays, the output's mask stays clear.
    bool anyPlayed = false;
    for (int32_t i = 0; i < GetInputCount() && size_t(i) < m_Layers.size(); ++i)
    {
        float w = 0.0f;
        AnimationPlayable* node = GetPlayingInput(this, i, w);
        if (!node)
            continue;
        const LayerRecord& layer = m_Layers[i];
        kinora::AnimationNodeOutput& result = *m_LayerResults[i];
        // The layer defaults hold the result of the layers below.
        if (anyPlayed)
            kinora::ValueArrayMaskedCopy(*out.m_Values, *m_LayerDefaults, *out.m_ValuesMask);
        // From the next playing layer on, the merged output is folded back first. With three
        // playing layers this happens before the second and the third; the third's own
        // contribution stays in the output.
        anyPlayed = true;
        AnimationEvalInput layerInput = input;
        layerInput.m_Additive = layer.m_Additive != 0;
        layerInput.m_HumanMask = &layer.m_HumanMask;
        layerInput.m_KeptValues = m_LayerDefaults;
        // IK requests start at 0 for each layer and are merged into the caller's output after the
        // pose pass.
        AnimationEvalOutput into{&result, 0, 0};
        if (rootMotion)
        {
            // The result buffer outlives the evaluation, so a flag left from an earlier one would
            // pass for motion when the input writes none.
            result.m_HasMotion = false;
            node->EvaluateRootMotionPass(constant, layerInput, into);
        }
        else
            node->EvaluatePosePass(constant, layerInput, into);
        // Has to follow the evaluation, which writes the result's mask anew.
        if (m_LayerValueMasks[i] && m_LayerMaskSelects[i])
            kinora::ValueArrayMaskAnd(*result.m_ValuesMask, *m_LayerValueMasks[i]);
        const bool affectsRoot = m_AffectsRoot[i] != 0;
        if (rootMotion)
        {
            const bool rootBit = (layer.m_HumanMask.word0 & 1u) != 0;
            // Without human evaluation the animated root blends for every playing layer. With it,
            // the layer must affect the root, and on a humanoid its human mask must also contain
            // bit 0.
            if (constant.m_RootAnimated && (!input.m_EvaluateHuman || (affectsRoot && (!human || rootBit))))
                kinora::ValueArrayTransformBlendLayer(*m_LayerDefaults, *result.m_Values, *result.m_ValuesMask, layer.m_Additive != 0, *out.m_Values,
                                                      *out.m_ValuesMask, constant.m_Root, w);
            if (input.m_PartialFloats)
                kinora::ValueArrayFloatBlendLayer(*m_LayerDefaults, *result.m_Values, *result.m_ValuesMask, layer.m_Additive != 0, *out.m_Values,
                                                  *out.m_ValuesMask, w);
            if (result.m_HasMotion)
            {
                if (input.m_EvaluateMotion && !layer.m_Additive && affectsRoot)
                    kinora::BlendMotionSample(out.m_MotionSample, result.m_MotionSample, human, layer.m_HumanMask, w);
                // Raised even when the sample was not blended, for example for an additive layer.
                out.m_HasMotion = true;
            }
            continue;
        }
        if (defaults)
            kinora::ValueArrayBlendLayer(*defaults, *result.m_Values, *result.m_ValuesMask, layer.m_Additive != 0, *out.m_Values, *out.m_ValuesMask, w);
        if (!human)
            continue;
        // Merged before the m_Reserved test, so a layer's IK request counts even if it wrote no
        // human pose.
        output.m_FootIKRequested |= into.m_FootIKRequested;
        output.m_PlayableIKRequested |= into.m_PlayableIKRequested;
        if (!result.m_Reserved)
            continue;
        // A copy, so that dropping the finger bits for this rig leaves the mask stored in the
        // layer record as it was set.
        kinora::HumanPoseMask mask = layer.m_HumanMask;
        const kinora::Human* humanRig = constant.m_AvatarConstant ? constant.m_AvatarConstant->m_Human : nullptr;
        if (!humanRig || !humanRig->m_HasLeftHand)
            ClearHumanMaskBit(mask, kLeftFingersBit);
        if (!humanRig || !humanRig->m_HasRightHand)
            ClearHumanMaskBit(mask, kRightFingersBit);
        auto blend = layer.m_Additive ? kinora::HumanPoseAddMasked : kinora::HumanPoseBlendMasked;
        if (out.m_HumanPose && result.m_HumanPose)
            blend(*out.m_HumanPose, *result.m_HumanPose, mask, w);
        // Needs bit 0 of the mask, the same bit that gates a humanoid's root transform in the root
        // motion pass.
        if (out.m_SecondHumanPose && result.m_SecondHumanPose && (mask.word0 & 1u))
            blend(*out.m_SecondHumanPose, *result.m_SecondHumanPose, mask, w);
        // Tells the node above that a human pose was written; a parent layer mixer skips the pose
        // when this is 0.
        out.m_Reserved = 1;
    }
}
