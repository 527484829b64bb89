#pragma once
// The component that plays an animator controller on its object. With a
// controller it owns one playable graph ("<name>.Animator") whose output
// "AnimatorOuput" is fed by the controller playable; outputs of other graphs
// may bind to it too, and it keeps the list of every bound output (its own
// first) and of the controller playables below them. Scripts set and read
// the parameters of those controller playables through it.
//
// An optimized hierarchy's skeleton is also kept as a table of bone name
// hashes, which skinned meshes match their bones against.
#include <cstdint>
#include "Modules/Animation/AnimationModuleRecords.h"
#include "Modules/Animation/AnimatorParameterTypes.h"
#include "Modules/Animation/Director/AnimationStreamHandles.h"
#include "Modules/Animation/kinora/AnimationClipEventInfo.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/DependentList.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Director/PlayableNodes.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class Avatar;
struct SkinPoseJobInput;

class AnimationPlayable;
class AnimationPlayableOutput;
class PlayableOutput;
struct AnimatorWorkItem;
class AnimatorControllerPlayable;
class RuntimeAnimatorController;
struct AnimatorEvaluationData;
class Transform;
namespace kinora
{
struct AnimationNodeOutput;
struct AvatarConstant;
struct ValueArray;
}

// The avatar asset an Animator names; stored as a reference to an Avatar.
struct AnimatorAvatarReference
{
    int32_t m_InstanceID = 0;

    static const char* GetTypeString() { return "PPtr<Avatar>"; }
    static constexpr uint64_t kMinimumSerializedSize = 12;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Invoked on the Animator when its skeleton's name table changes: skinned
// meshes bound to the skeleton bind again.
constexpr int32_t kAnimatorEventSkeletonChanged = 3;

enum AnimatorCullingMode : int32_t
{
    kAnimatorAlwaysAnimate = 0,
    // State machines keep advancing while invisible; poses are neither evaluated nor written.
    kAnimatorCullUpdateTransforms = 1,
    kAnimatorCullCompletely = 2,
};

enum AnimatorUpdateMode : int32_t
{
    kAnimatorNormalUpdate = 0,
    kAnimatorAnimatePhysics = 1,
    kAnimatorUnscaledTimeUpdate = 2,
};

// One animation output whose target is the Animator.
struct AnimatorBoundPlayable
{
    HPlayableOutput m_Output;
    AnimationPlayableOutput* m_OutputObject = nullptr;
    // The null handle when the output has no source.
    HPlayable m_Source;
    int32_t m_SourcePort = 0;
};

class Animator : public Behaviour
{
public:
    static constexpr int32_t kSerializedVersion = 3;

    Animator(MemLabelId label, ObjectCreationMode mode);
    ~Animator() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // The standard CRC-32 of the UTF-8 bytes, as a signed value.
    static int32_t StringToHash(const char* text, uint64_t length);
    static int32_t StringToHash(const core::string& name) { return StringToHash(name.c_str(), name.size()); }

    // Setters: 64 while no output is bound, 0 while no controller playable
    // drives it, else the OR of every controller playable's status.
    AnimatorParameterStatus SetFloatID(int32_t id, float value);
    AnimatorParameterStatus SetBoolID(int32_t id, bool value);
    AnimatorParameterStatus SetIntegerID(int32_t id, int32_t value);
    AnimatorParameterStatus SetTriggerID(int32_t id);
    AnimatorParameterStatus ResetTriggerID(int32_t id);
    // Getters: the value is 0 unless the first controller playable answers;
    // 64 while unbound or undriven, else that playable's status.
    AnimatorParameterStatus GetFloatID(int32_t id, float& value) const;
    AnimatorParameterStatus GetBoolID(int32_t id, bool& value) const;
    AnimatorParameterStatus GetIntegerID(int32_t id, int32_t& value) const;
    // The first controller playable's answers while bound and driven; an
    // empty list or false otherwise (the record then stays untouched).
    dynamic_array<AnimatorControllerParameter> GetParameters() const;
    bool IsInTransition(int32_t layer) const;
    bool GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& out) const;
    bool GetAnimatorTransitionInfo(int32_t layer, AnimatorTransitionInfo& out) const;
    // A request on every controller playable, switching without a
    // cross-fade; nothing without the own controller playable.
    void Play(int32_t stateNameHash, int32_t layer, float normalizedTime);
    // A warning for a status that has a text (2, 4 and 16), naming the
    // parameter, or "Hash <id>" when only the id is known.
    void ReportParameterStatus(int32_t status, const char* parameterName) const;
    void ReportParameterStatusForID(int32_t status, int32_t id) const;
    bool HasBoundPlayables() const { return !m_BoundPlayables.empty(); }

    // Persistent settings.
    RuntimeAnimatorController* GetController() const;
    void SetController(RuntimeAnimatorController* controller);
    int32_t GetAvatarID() const { return m_Avatar.m_InstanceID; }
    // Null when unset or gone.
    Avatar* GetAvatar() const;
    void SetAvatar(Avatar* avatar);
    // An avatar is set and its constant has a human.
    bool IsHuman() const;
    // "OnDidModifyAvatar": the evaluation is built again at the next EnsureBound.
    void OnAvatarModified();
    int32_t GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int32_t mode);
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    // The graph follows at once while it is stopped.
    void SetUpdateMode(int32_t mode);
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    void SetLinearVelocityBlending(bool on) { m_LinearVelocityBlending = on; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    void SetAllowConstantClipSamplingOptimization(bool on) { m_AllowConstantClipSamplingOptimization = on; }
    bool GetKeepAnimatorControllerStateOnDisable() const { return m_KeepAnimatorControllerStateOnDisable; }
    void SetKeepAnimatorControllerStateOnDisable(bool keep) { m_KeepAnimatorControllerStateOnDisable = keep; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }
    bool IsVisible() const { return m_Visible; }
    bool IsBindingsReady() const { return m_BindingsReady; }

    // The culling mode, update mode, root motion, transform hierarchy and
    // keep-state settings to their defaults; the others stay.
    void Reset() override;
    // Its managers first, then the evaluation is cleared and the culling renderers let go.
    void Deactivate(int32_t mode) override;
    // The behaviour part, then the visibility culling.
    void AwakeFromLoad(int32_t mode) override;

    // Bindings versions never take 0 or 1, which mark no bindings.
    int32_t GetBindingsVersion() const { return m_BindingsVersion; }
    void SetBindingsVersion(int32_t version) { m_BindingsVersion = version; }
    int32_t AdvanceBindingsVersion() { return m_BindingsVersion = NextBindingsVersion(m_BindingsVersion); }
    static int32_t NextBindingsVersion(int32_t version);

    // Its own graph, output and controller playable.
    const HPlayableGraph& GetGraphHandle() const { return m_Graph; }
    PlayableGraph* GetOwnGraph() const { return m_Graph.GetTarget(); }
    AnimationPlayableOutput* GetOwnOutput() const;
    AnimatorControllerPlayable* GetOwnControllerPlayable() const { return m_ControllerPlayable; }
    // Active, with a controller and its controller playable.
    bool HasControllerPlayable() const;
    void CreateOwnGraph();
    void CreateControllerPlayable();
    void DestroyControllerPlayable();
    void DestroyOwnGraph();
    // Phase 0 for physics updates, else phase 3; only while the graph is stopped.
    virtual void ApplyUpdateModeToGraph();
    // The avatar data, bindings and evaluation records go. Stops the own
    // graph when the Animator left its managers and, unless it keeps its
    // state, forgets the controller playable.
    void ClearEvaluation();
    // The evaluation set-up: avatar data, the own graph and controller
    // playable, the motions of the bound outputs with their bindings, and
    // the bound playables' buffers. Only while the object is active.
    void BuildEvaluation();
    // Builds when not ready, then hands the speed to the own controller playable.
    bool EnsureBound();
    // With the flag, the bindings' defaults are written and the controller
    // playable goes first.
    void RebuildBindings(bool writeDefaultValues = false);
    // The bindings' default values (the controller's parameter defaults for
    // the parameters curves drive) into the bound properties and transforms;
    // the own transform is left to root motion when that is applied.
    void WriteDefaultValues();
    void BindMotions();
    void InitializeControllerPlayables();
    // The motions, bindings and the bound playables' buffers go.
    void ClearControllerBindings();
    // Null until the first set-up.
    const AnimatorEvaluationData* GetEvaluationData() const { return m_Evaluation; }
    // Culling mode 0 is always visible; otherwise the renderers below the
    // Animator decide, each telling it when it becomes visible, invisible or
    // destroyed.
    void SetupVisibilityCulling();
    void UnregisterCullingRenderers();
    // Some listed renderer that still exists is in the scene and visible.
    bool IsAnyRendererVisible() const;
    void SetVisible(bool visible);
    const dynamic_array<int32_t>& GetCullingRenderers() const { return m_CullingRenderers; }
    // While the world plays, a completely culled invisible Animator pauses its bound sources; else they play.
    void UpdateSourcePlayState();

    // The animation outputs that target this Animator: its own first, the
    // others in attach order. An output already bound is ignored.
    void AddBoundOutput(AnimationPlayableOutput& output);
    void RemoveBoundOutput(AnimationPlayableOutput& output);
    const dynamic_array<AnimatorBoundPlayable>& GetBoundPlayables() const { return m_BoundPlayables; }
    // An output's tree changed: its bindings are redone when a node of the
    // new subtree had its inputs connected since its last snapshot.
    void RefreshBoundOutput(AnimationPlayableOutput& output);
    bool GetBoundOutputsNeedRebind() const { return m_BoundOutputsNeedRebind; }
    void ClearBoundOutputsNeedRebind() { m_BoundOutputsNeedRebind = false; }
    // The controller playables below every bound source; the largest layer
    // count seen only grows.
    void CollectControllerPlayables();
    const dynamic_array<AnimatorControllerPlayable*>& GetControllerPlayables() const { return m_ControllerPlayables; }
    int32_t GetMaxLayerCount() const { return m_MaxLayerCount; }
    // The outputs that target it let go of it; its graph goes.
    void CleanupBeforeDelete() override;
    // Linked with the controller asset while the own controller playable plays it.
    DependentList& GetControllerLink() { return m_ControllerLink; }
    // "OnDidModifyAnimatorController": the evaluation and the controller
    // playable go, to be rebuilt at the next EnsureBound.
    void OnControllerModified();
    // "OnDidModifyOverrideClip": the controller playables take their clips
    // again and the bindings are rebuilt from them.
    void OnOverrideClipModified();
    void FreeSavedDefaultValues();
    // Linked with every motion its bindings were built from.
    DependentList& GetMotionLinks() { return m_MotionLinks; }

    // The avatar: an animator with a transform hierarchy animates its bone
    // transforms; an optimized one only has its skeleton.
    bool HasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool has) { m_HasTransformHierarchy = has; }
    // The skeleton's node name hashes and the avatar's name (empty: the
    // avatar does not resolve).
    void SetAvatarSkeleton(const core::string& avatarName, const uint32_t* nodeNameHashes, uint64_t count);
    void ClearAvatarSkeleton();
    // Null without a skeleton.
    const dynamic_array<uint32_t>* GetSkeletonNameHashes() const { return m_HasSkeleton ? &m_SkeletonNameHashes : nullptr; }
    const core::string& GetAvatarName() const { return m_AvatarName; }
    JobFence& GetPendingJobFence() { return m_PendingJobFence; }
    // The transform the avatar's skeleton hangs from: the one below the
    // Animator that best matches the avatar's skeleton, else the Animator's
    // own. Cached until the evaluation is cleared.
    Transform* GetAvatarRoot();

    // The handles animation jobs address its values through, resolved at
    // every bind. Handles added take part from the next bind on.
    AnimationHandleRegistry& GetStreamHandles() { return m_StreamHandles; }
    const AnimationHandleRegistry& GetStreamHandles() const { return m_StreamHandles; }

    // The batched update, the two processors every animation output
    // registers: the prepare pass (root motion, animation events, state
    // machine behaviour messages, "OnAnimatorMove", the root transform) and
    // the evaluate pass (poses written to the hierarchy and the animated
    // properties).
    static void PrepareAnimators(PlayableOutput* const* outputs, uint32_t count);
    static void EvaluateAnimators(PlayableOutput* const* outputs, uint32_t count);
    static void UpdateAnimators(PlayableOutput* const* outputs, uint32_t count, bool prepare, bool evaluate, bool force);
    // A script on the object answers "OnAnimatorMove".
    bool SupportsOnAnimatorMove();
    // The update's script-facing steps for one item. Events of the frame's
    // ranges; and the state machine behaviour messages in the mask, of every
    // layer (-1) or one, true when a behaviour took one. Both stop once a
    // callback destroyed the Animator or the item lost its bindings.
    static void FireAnimationEvents(AnimatorWorkItem& item);
    static bool DispatchStateMachineMessages(AnimatorWorkItem& item, uint32_t mask, int32_t layer);
    // "OnAnimatorIK" with the layer to the object's scripts, then the
    // layer's OnStateIK behaviours.
    static void DispatchAnimatorIK(AnimatorWorkItem& item, int32_t layer);
    // Some motion its bindings play has events.
    bool HasAnimationEvents() const { return m_HasAnimationEvents; }
    bool HasStateMachineBehaviours() const { return m_HasStateMachineBehaviours; }
    // Re-entrancy bits, set while a step hands control to callbacks.
    enum ProcessingFlag : uint8_t
    {
        kProcessingRootMotion = 0x02,
        kProcessingIK = 0x04,
        kProcessingEvents = 0x08,
        kProcessingWriteBack = 0x10,
    };
    uint8_t GetProcessingFlags() const { return m_ProcessingFlags; }
    void SetProcessingFlag(uint8_t bit, bool on) { m_ProcessingFlags = on ? uint8_t(m_ProcessingFlags | bit) : uint8_t(m_ProcessingFlags & ~bit); }

    // The skinned-mesh hook: the pose of an optimized hierarchy's skeleton
    // into the job's matrices. No pose is evaluated yet: false.
    static bool SkinningHook(const SkinPoseJobInput& input);

    DECLARE_OBJECT_TRANSFER();

protected:
    // With a controller: the own graph and controller playable, played while the world plays.
    void AddToManager() override;
    // Stops the own graph; the controller playable stays.
    void RemoveFromManager() override;

private:
    static void OnRendererEvent(void* userData, Object* sender, int32_t eventKind);
    // Main thread, per item of the batched update.
    void BeginPrepareStep(AnimatorWorkItem& item, float deltaTime, float unscaledDeltaTime);
    // The item's job evaluates into the Animator's pose output.
    void BindPoseTarget(AnimatorWorkItem& item);
    static void RunPreparePass(PlayableOutput* const* outputs, uint32_t count, bool force, float deltaTime, float unscaledDeltaTime);
    static void RunEvaluatePass(PlayableOutput* const* outputs, uint32_t count, bool force, float deltaTime);
    static void UpdateRootTransform(AnimatorWorkItem& item);
    void ApplyBuiltinRootMotion();
    void PostEvaluate(float deltaTime);
    // Made for the current bindings; null when they give no layout.
    kinora::AnimationNodeOutput* EnsurePoseOutput();
    void ReleasePoseOutput();
    AnimatorEvaluationData& Evaluation();
    void DestroyEvaluationData();
    // The avatar's constant; one built for the hierarchy when a stream handle
    // names a transform its skeleton lacks; an empty one with an identity
    // root for a transform hierarchy without either; none otherwise.
    void SetupAvatar();
    // Owned by the evaluation data; null when nothing could be built.
    kinora::AvatarConstant* BuildHierarchyAvatarConstant(Avatar* avatar);
    void ResolveStreamHandles();
    // The set-up skeleton's name table, for skinned meshes to match bones.
    void PublishSkeletonNames(const Avatar* avatar);
    void ReleaseAvatarData();
    void RefreshEvaluationConstants();
    void WriteControllerParameterDefaults(kinora::ValueArray& defaults) const;
    // Bound to some output and driven by some controller playable.
    bool IsDriven() const { return !m_BoundPlayables.empty() && !m_ControllerPlayables.empty(); }
    template <class Operation>
    AnimatorParameterStatus SetOnEveryController(const Operation& operation);

    bool m_HasTransformHierarchy;
    bool m_HasSkeleton;
    // The name table was published from the set-up skeleton.
    bool m_SkeletonNamesPublished = false;
    dynamic_array<uint32_t> m_SkeletonNameHashes;
    core::string m_AvatarName;
    JobFence m_PendingJobFence;
    AnimatorAvatarReference m_Avatar;
    // In the dependents of the avatar its evaluation was set up with.
    DependentListNode m_AvatarLink{this};
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode = kAnimatorAlwaysAnimate;
    int32_t m_UpdateMode = kAnimatorNormalUpdate;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_AllowConstantClipSamplingOptimization = true;
    bool m_KeepAnimatorControllerStateOnDisable = false;

    bool m_Visible = false;
    bool m_BindingsReady = false;
    float m_Speed = 1.0f;
    int32_t m_BindingsVersion = 2;
    HPlayableGraph m_Graph = kNullPlayableGraphHandle;
    HPlayableOutput m_Output = kNullPlayableOutputHandle;
    AnimatorControllerPlayable* m_ControllerPlayable = nullptr;
    dynamic_array<AnimatorBoundPlayable> m_BoundPlayables{kMemAnimation};
    dynamic_array<AnimatorControllerPlayable*> m_ControllerPlayables{kMemAnimation};
    int32_t m_MaxLayerCount = 0;
    bool m_BoundOutputsNeedRebind = false;
    AnimatorEvaluationData* m_Evaluation = nullptr;
    DependentList m_ControllerLink{this, kMemAnimation};
    DependentList m_MotionLinks{this, kMemAnimation};
    bool m_HasStateMachineBehaviours = false;
    bool m_HasAnimationEvents = false;
    uint8_t m_ProcessingFlags = 0;
    // Instance id of the cached avatar root, 0 for none.
    int32_t m_AvatarRoot = 0;
    // Its address is handed to the objects it watches: never moved.
    AnimationHandleRegistry m_StreamHandles;
    // Instance ids: a renderer may go while listed.
    dynamic_array<int32_t> m_CullingRenderers{kMemAnimation};
};
