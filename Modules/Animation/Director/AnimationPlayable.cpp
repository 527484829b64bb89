/*
 * Supplies the default behaviour that animation nodes inherit: walks over the input subtree,
 * buffer state marks and helpers that find nodes across playables of other data types. The
 * recursive passes reach their children through GetAnimationInput, so a foreign playable between
 * two animation nodes is invisible to them. A rewire sets m_InputsChanged, SubtreeHasInputsChanged
 * finds it from above, and SnapshotPass clears it on the way down. BindBuffers and UnbindBuffers
 * keep m_Allocated in step with the buffers a derived node owns, so overrides have to call them.
 */
#include "Modules/Animation/Director/AnimationPlayable.h"
#include "Modules/Animation/kinora/HumanPoseOps.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

ScriptingClassPtr GetAnimationPlayableClass(const char* name)
{
    return Scripting::GetClassFromImage("QuarnEngine.AnimationModule.dll", "QuarnEngine.Animations", name);
}

// Also returns false when the constant has no value layout; the human mask is set up even then.
// m_HumanMask points into the input itself, so a copy of the input still refers to the original's
// storage and must not outlive it.
bool CreateEvalInputBuffers(AnimationEvalInput& input, const AnimationEvalConstant& constant, RuntimeBaseAllocator& allocator)
{
    // Lets one input be filled repeatedly without leaking the previous mask; the allocator has to
    // be the one that made that mask.
    ReleaseEvalInputBuffers(input, allocator);
    if (constant.m_ValueConstant)
        input.m_Mask = kinora::CreateValueArrayMask(*constant.m_ValueConstant, allocator);
    input.m_HumanMaskStorage = kinora::HumanPoseMask{};
    input.m_HumanMask = &input.m_HumanMaskStorage;
    return input.m_Mask != nullptr;
}

void ReleaseEvalInputBuffers(AnimationEvalInput& input, RuntimeBaseAllocator& allocator)
{
    if (input.m_Mask)
        kinora::DestroyValueArrayMask(input.m_Mask, allocator);
    input.m_Mask = nullptr;
    // From here on GetEvalHumanMask answers with the full mask, no longer with the empty one that
    // Create had set up.
    input.m_HumanMask = nullptr;
}

const kinora::HumanPoseMask& GetEvalHumanMask(const AnimationEvalInput& input)
{
    return input.m_HumanMask ? *input.m_HumanMask : kinora::kFullHumanPoseMask;
}

const kinora::ValueArray* GetEvalDefaults(const AnimationEvalConstant& constant, const AnimationEvalInput& input)
{
    return input.m_DefaultValuesOverride ? input.m_DefaultValuesOverride : constant.m_DefaultValues;
}

AnimationPlayable::AnimationPlayable() : Playable(kPlayableDataAnimation)
{
}

AnimationPlayable::~AnimationPlayable() = default;

void AnimationPlayable::Cleanup()
{
    // The virtual call belongs here and not in the base destructor, where it would reach only the
    // base version and not a derived node's override.
    UnbindBuffers();
    Playable::Cleanup();
}

bool AnimationPlayable::SetInputConnection(Playable* source, int32_t inputPort, int32_t sourceOutputPort)
{
    const bool connected = Playable::SetInputConnection(source, inputPort, sourceOutputPort);
    // Set even when the base refuses the connection, so a failed attempt also counts as a change.
    m_InputsChanged = 1;
    return connected;
}

void AnimationPlayable::EvaluateRootMotionPass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output)
{
    // Weights and delays play no part: the reachable inputs write into the same output in index
    // order, so a node that blends must override this pass and the pose pass.
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* node = GetAnimationInput(this, i))
            node->EvaluateRootMotionPass(constant, input, output);
}

void AnimationPlayable::EvaluatePosePass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* node = GetAnimationInput(this, i))
            node->EvaluatePosePass(constant, input, output);
}

void AnimationPlayable::GatherClips(dynamic_array<AnimationClip*>& clips)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* node = GetAnimationInput(this, i))
            node->GatherClips(clips);
}

void AnimationPlayable::SnapshotPass(const AnimationEvalConstant& constant, void* buffer)
{
    m_InputsChanged = 0;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* node = GetAnimationInput(this, i))
            node->SnapshotPass(constant, buffer);
}

void AnimationPlayable::GatherEventRanges(dynamic_array<AnimationClipEventInfo>& ranges, float weight)
{
    // Weights multiply along the path: 0.5 from above and an input weight of 0.4 hand 0.2 down. An
    // input of weight 0 is still visited.
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* node = GetAnimationInput(this, i))
            node->GatherEventRanges(ranges, weight * GetInputWeight(i));
}

void AnimationPlayable::GatherControllers(dynamic_array<AnimationPlayable*>& controllers)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* node = GetAnimationInput(this, i))
            node->GatherControllers(controllers);
}

void AnimationPlayable::GatherClipNodes(dynamic_array<AnimationPlayable*>& clipNodes)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* node = GetAnimationInput(this, i))
            node->GatherClipNodes(clipNodes);
}

void AnimationPlayable::LinkControllerUsers(UserListNode& userNode)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* node = GetAnimationInput(this, i))
            node->LinkControllerUsers(userNode);
}

void AnimationPlayable::BindBuffers(const AnimationEvalConstant&)
{
    // An override calls this once its own allocation has succeeded; returning before it leaves the
    // reallocation mark standing.
    m_Allocated = 1;
    m_NeedsReallocation = 0;
}

void AnimationPlayable::UnbindBuffers()
{
    m_Allocated = 0;
}

void AnimationPlayable::SetLastEventWeight(float)
{
}

AnimationPlayable* AnimationPlayable::GetAnimationInput(const Playable* node, int32_t index)
{
    while (node)
    {
        if (index < 0 || index >= node->GetInputCount())
            return nullptr;
        const PlayableInputPort& input = node->GetInputPort(index);
        if (!input.source || input.source->GetDataType() == kPlayableDataAnimation)
            return static_cast<AnimationPlayable*>(input.source);
        // The output port becomes the next input index: a port fed from output 1 of a foreign
        // playable continues at that playable's input 1, and the range check runs again.
        node = input.source;
        index = input.sourcePort;
    }
    return nullptr;
}

AnimationPlayable* AnimationPlayable::GetPlayingInput(const Playable* node, int32_t index, float& weight)
{
    weight = node ? node->GetInputWeight(index) : 0.0f;
    // The negated comparison refuses a NaN weight as well as zero and negative ones.
    if (!(weight > 0.0f))
        return nullptr;
    AnimationPlayable* input = GetAnimationInput(node, index);
    // A running delay gives null while weight stays positive, so callers must test the returned
    // pointer and not the weight.
    return input && !(input->m_Delay > 0.0) ? input : nullptr;
}

Playable* AnimationPlayable::FindTopAnimationNode(Playable* node, uint32_t dataType)
{
    Playable* top = nullptr;
    // A cycle of single outputs cannot stand in a valid graph, but the walk
    // must end even then: no chain is longer than the graph's playables.
    for (uint32_t steps = 0; node && steps < (1u << 20); ++steps)
    {
        // Nodes of another type do not end the climb; the last match wins, so a matching node
        // above a foreign one is still found.
        if (node->GetDataType() == dataType)
            top = node;
        if (node->GetOutputCount() != 1)
            break;
        node = node->GetOutput(0);
    }
    return top;
}

void AnimationPlayable::MarkNeedsReallocation(AnimationPlayable& node)
{
    node.m_NeedsReallocation = 1;
    Playable* top = FindTopAnimationNode(&node, kPlayableDataAnimation);
    // When the node is itself the top, its own mark is enough and no subtree mark is set.
    if (top && top != &node)
        static_cast<AnimationPlayable*>(top)->m_SubtreeNeedsReallocation = 1;
}

bool AnimationPlayable::ConnectInternal(Playable* source, Playable* destination, int32_t sourcePort, int32_t destinationPort)
{
    const bool connected = Playable::Connect(source, sourcePort, destination, destinationPort);
    // Clearing has to follow the connect, or a mark set by SetInputConnection along the way would
    // survive it.
    if (source && source->GetDataType() == kPlayableDataAnimation)
        static_cast<AnimationPlayable*>(source)->m_InputsChanged = 0;
    if (destination && destination->GetDataType() == kPlayableDataAnimation)
        static_cast<AnimationPlayable*>(destination)->m_InputsChanged = 0;
    return connected;
}

bool AnimationPlayable::SubtreeHasInputsChanged(const AnimationPlayable& node)
{
    if (node.m_InputsChanged)
        return true;
    for (int32_t i = 0; i < node.GetInputCount(); ++i)
        if (const AnimationPlayable* input = GetAnimationInput(&node, i))
            if (SubtreeHasInputsChanged(*input))
                return true;
    return false;
}
