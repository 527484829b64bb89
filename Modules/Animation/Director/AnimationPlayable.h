#pragma once
// The base of every playable that produces animation. An Animator that is
// the target of an animation output evaluates the subtree below that output
// once per frame in two passes, root motion first and then the pose, after
// every node of the subtree has bound its per-node buffers for the
// Animator's current bindings; further passes gather what the subtree uses
// (clips, event ranges, controllers, clip nodes).
//
// Animation nodes reach their inputs through GetAnimationInput, which looks
// through playables of other data types: the animation node reached through
// output port k of such a playable is the one at its input k.
#include <cstdint>
#include "Modules/Animation/kinora/AnimationClipEventInfo.h"
#include "Modules/Animation/kinora/AvatarRecords.h"
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;
class Animator;
struct AnimationHandleRegistry;
struct GenericBinding;

// What the passes read of one Animator binding: the layout every value array
// and mask of the evaluation follows, the values at bind time, the avatar
// and where the root transform and the gravity weight sit (-1 for absent).
struct AnimationEvalConstant
{
    const kinora::ValueArrayConstant* m_ValueConstant = nullptr;
    const kinora::ValueArray* m_DefaultValues = nullptr;
    // The clip table: per clip which of its curves feed which value.
    const kinora::AnimationSet* m_ClipTable = nullptr;
    const kinora::AvatarConstant* m_AvatarConstant = nullptr;
    int32_t m_GravityWeightIndex = -1;
    kinora::TransformIndices m_Root;
    // The root transform's values are animated (generic root motion).
    bool m_RootAnimated = false;
    // Clip playables size their sampling buffers by the bound curve count.
    bool m_ReducedCurves = false;
    bool m_IsHuman = false;
    // Humanoid pose buffers get one human pose only.
    bool m_NoSecondPose = false;
    Animator* m_Animator = nullptr;
    AnimationHandleRegistry* m_StreamHandles = nullptr;
    // The Animator's generic float bindings, one per float value in value
    // order; a controller finds the curves that drive its parameters here.
    const GenericBinding* m_FloatBindings = nullptr;
    uint32_t m_FloatBindingCount = 0;
};

// Handed down each pass; layers and controllers hand their inputs a
// modified copy.
struct AnimationEvalInput
{
    // The root-motion pass also evaluates the floats the mask selects.
    bool m_PartialFloats = false;
    // The values this pass must produce.
    kinora::ValueArrayMask* m_Mask = nullptr;
    bool m_Additive = false;
    const kinora::HumanPoseMask* m_HumanMask = nullptr;
    bool m_EvaluateMotion = false;
    bool m_EvaluateHuman = false;
    // When set, missing weight is filled from here instead of the defaults.
    const kinora::ValueArray* m_DefaultValuesOverride = nullptr;
    // What clips whose state keeps unwritten values keep.
    const kinora::ValueArray* m_KeptValues = nullptr;
    // The Animator's transform data and the index of its root there.
    const void* m_RootTransformSource = nullptr;
    int32_t m_RootTransformIndex = -1;
    // 1: the output is evaluated on top of the outputs before it.
    int32_t m_OutputMode = 0;
    // What CreateEvalInputBuffers made (the human mask starts empty).
    kinora::HumanPoseMask m_HumanMaskStorage;
};

// What a pass writes into.
struct AnimationEvalOutput
{
    kinora::AnimationNodeOutput* m_Output = nullptr;
    uint8_t m_FootIKRequested = 0;
    uint8_t m_PlayableIKRequested = 0;
};

// The input's mask over the constant's layout and an empty human mask;
// false when the allocator gives nothing. Release frees what Create made.
bool CreateEvalInputBuffers(AnimationEvalInput& input, const AnimationEvalConstant& constant, RuntimeBaseAllocator& allocator);
void ReleaseEvalInputBuffers(AnimationEvalInput& input, RuntimeBaseAllocator& allocator);
// The input's human mask; the full mask when it has none.
const kinora::HumanPoseMask& GetEvalHumanMask(const AnimationEvalInput& input);
// The input's default-values override, else the constant's defaults.
const kinora::ValueArray* GetEvalDefaults(const AnimationEvalConstant& constant, const AnimationEvalInput& input);

// What a node is, so that a node can find the kind of input it expects
// without a type query.
enum AnimationNodeKind : uint8_t
{
    kAnimationNodeOther = 0,
    kAnimationNodeClip,
    kAnimationNodeMixer,
    kAnimationNodeBlendTree,
    kAnimationNodeStateMachineMixer,
    kAnimationNodePose,
    kAnimationNodeLayerMixer,
    kAnimationNodeController,
};

// The animation module's managed class of that name in QuarnEngine.Animations:
// what the animation playables and output report as their type.
ScriptingClassPtr GetAnimationPlayableClass(const char* name);

class AnimationPlayable : public Playable
{
public:
    static constexpr AnimationNodeKind kNodeKind = kAnimationNodeOther;

    AnimationPlayable();
    ~AnimationPlayable() override;

    // Frees the node's buffers before the base clean-up.
    void Cleanup() override;
    // The base connection, then the inputs-changed mark.
    bool SetInputConnection(Playable* source, int32_t inputPort, int32_t sourceOutputPort) override;

    // The two evaluation passes; the base passes the same arguments on to
    // every reachable input.
    virtual void EvaluateRootMotionPass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output);
    virtual void EvaluatePosePass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output);
    // The gathering passes; the base recurses.
    virtual void GatherClips(dynamic_array<AnimationClip*>& clips);
    // Clears the inputs-changed mark, then recurses with the same arguments.
    virtual void SnapshotPass(const AnimationEvalConstant& constant, void* buffer);
    // The base recurses with the weight multiplied by each input's weight.
    virtual void GatherEventRanges(dynamic_array<AnimationClipEventInfo>& ranges, float weight);
    virtual void GatherControllers(dynamic_array<AnimationPlayable*>& controllers);
    virtual void GatherClipNodes(dynamic_array<AnimationPlayable*>& clipNodes);
    // Links the node into the user list of every controller asset below.
    virtual void LinkControllerUsers(UserListNode& node);
    // Allocates the node's buffers for the constant: the base marks the node
    // allocated and no longer in need of reallocation.
    virtual void BindBuffers(const AnimationEvalConstant& constant);
    // Frees them: the base clears the allocated mark.
    virtual void UnbindBuffers();
    virtual void SetLastEventWeight(float weight);

    // The animation node at input i, looking through playables of other data
    // types; null past the input count or where nothing is connected.
    static AnimationPlayable* GetAnimationInput(const Playable* node, int32_t index);
    // The animation node at input i when it takes part in a mix: a positive
    // input weight (stored in weight) and no delay running; else null.
    static AnimationPlayable* GetPlayingInput(const Playable* node, int32_t index, float& weight);
    // From node along single outputs, the top-most node of that data type on
    // the chain; null for a null node.
    static Playable* FindTopAnimationNode(Playable* node, uint32_t dataType);
    // Marks node for reallocation and its top-most animation ancestor for a
    // walk of its subtree.
    static void MarkNeedsReallocation(AnimationPlayable& node);
    // The graph's connect, leaving both nodes' inputs-changed marks clear:
    // connections a controller makes inside its own sub-graph need no rebind.
    static bool ConnectInternal(Playable* source, Playable* destination, int32_t sourcePort, int32_t destinationPort);
    // The playable as a T when it is an animation node of T's own kind; else null.
    template <class T>
    static T* NodeAs(Playable* node)
    {
        if (!node || node->GetDataType() != kPlayableDataAnimation || static_cast<AnimationPlayable*>(node)->m_NodeKind != T::kNodeKind)
            return nullptr;
        return static_cast<T*>(node);
    }
    // True when a node of the subtree has its inputs-changed mark.
    static bool SubtreeHasInputsChanged(const AnimationPlayable& node);

    // Every per-node buffer of this node comes from here.
    kinora::memory::HeapAllocator m_NodeAllocator{kMemAnimation};
    uint8_t m_InputsChanged = 0;
    // Set by a controller whose state machines need a pose snapshot.
    uint8_t m_SnapshotNeeded = 0;
    uint8_t m_NeedsReallocation = 0;
    uint8_t m_SubtreeNeedsReallocation = 0;
    uint8_t m_Allocated = 0;
    // Set by each concrete class's constructor.
    AnimationNodeKind m_NodeKind = kAnimationNodeOther;
};

