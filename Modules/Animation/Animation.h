#pragma once
// The legacy animation component: a list of legacy clips on a game object,
// one AnimationState per clip (built on first need), played, cross-faded and
// queued by layer. Each update advances the states, starts queued clones
// whose turn has come, and blends the states' curves into the transforms and
// properties below the object. The AnimationManager updates it every frame,
// or every fixed step when it animates physics, while it is enabled, active,
// has states and (with culling by renderers) some renderer below it is
// visible. Main thread only.
#include <cstdint>
#include "Modules/Animation/AnimationManager.h"
#include "Modules/Animation/AnimationState.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;
class Renderer;
class Transform;

enum AnimationCullingType : int32_t
{
    kCullingAlwaysAnimate = 0,
    kCullingBasedOnRenderers = 1,
};

enum AnimationPlayMode : int32_t
{
    kPlayStopSameLayer = 0,
    kPlayQueued = 1,
    kPlayStopAll = 4,
};

enum AnimationQueueMode : int32_t
{
    kQueueCompleteOthers = 0,
    kQueuePlayNow = 2,
};

class Animation final : public Behaviour
{
public:
    static constexpr int32_t kSerializedVersion = 3;
    static constexpr int32_t kMaxActiveStates = 32;
    // States at or below this weight neither sample nor blend.
    static constexpr float kWeightEpsilon = 0.0001f;
    // A stopped state's last sample uses a weight just above the epsilon.
    static constexpr float kStoppedSampleWeight = 0.0001001f;

    enum DirtyBits : uint32_t
    {
        kRebindDirty = 1,
        kResortDirty = 2,
    };

    struct QueuedAnimation
    {
        int32_t playMode;
        float fadeLength;
        AnimationState* state;
    };

    Animation(MemLabelId label, ObjectCreationMode mode);
    ~Animation() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int32_t mode) override;
    void Reset() override;
    void Deactivate(int32_t mode) override;

    // Clips and settings.
    AnimationClip* GetClip() const;
    void SetClip(AnimationClip* clip);
    const dynamic_array<PPtr<AnimationClip>>& GetClips() const { return m_Animations; }
    // The clips change only while no states are built.
    void SetClips(const dynamic_array<PPtr<AnimationClip>>& clips);
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool physics);
    int32_t GetCullingType() const { return m_CullingType; }
    void SetCullingType(int32_t type);

    // States: built once, from the clips, when first needed.
    void BuildAnimationStates();
    int32_t GetStateCount() const { return int32_t(m_States.size()); }
    AnimationState* GetStateAtIndex(int32_t index) const { return m_States[uint64_t(index)]; }
    // The first state of that name; null when none.
    AnimationState* FindState(const char* name);
    const dynamic_array<QueuedAnimation>& GetQueue() const { return m_Queue; }
    // The clips made for this component at run time; destroyed with it.
    void AddRuntimeClip(AnimationClip* clip);

    bool PlayDefaultClip(int32_t playMode);
    // Mode 1 queues; others cross-fade at once.
    void Play(AnimationState& state, int32_t mode);
    void CrossFade(AnimationState& state, int32_t playMode, bool clearQueue, float fadeLength);
    AnimationState* PlayQueued(AnimationState& state, int32_t queueMode, int32_t playMode, float fadeLength);
    AnimationState* QueueCloneState(AnimationState& state);
    void Stop();
    // The layer's states run at one shared normalized speed and time.
    void SyncLayer(int32_t layer);

    // One update at the global time: the states advance, queued clones
    // start, and what changed is sampled.
    void UpdateAnimation(double globalTime);
    // The states blended into the bound targets.
    void SampleInternal();

    // Culling by renderers.
    void SetVisible(bool visible);
    bool IsVisible() const { return m_IsVisible; }
    const dynamic_array<Renderer*>& GetCullingRenderers() const { return m_CullingRenderers; }
    void RecomputeCullingRenderers();
    static void RendererEvent(void* userData, Object* sender, int32_t eventKind);

    bool IsInManagerList() const { return m_ManagerNode.IsLinked(); }
    AnimationManagerNode& GetManagerNode() { return m_ManagerNode; }
    const dynamic_array<BoundCurveTarget>& GetBoundCurves() const { return m_BoundCurves; }
    const dynamic_array<Transform*>& GetAffectedTransforms() const { return m_AffectedTransforms; }
    uint32_t GetDirtyMask() const { return m_DirtyMask; }
    int32_t GetActiveStateCount() const { return m_ActiveStateCount; }
    void AddSyncedLayer(int32_t layer);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void VirtualTransfer(BinaryWriteTransfer& transfer) override;
    void VirtualTransfer(BinaryReadTransfer& transfer) override;
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;
    void VirtualTransfer(TypeTreeBuildTransfer& transfer) override;
    void VirtualTransfer(SafeBinaryRead& transfer) override;

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void ReleaseAnimationStates();
    void DropBoundCurves();
    void ClearCullingRenderers();
    void CheckRendererVisibility();
    bool OwnsState(const AnimationState& state) const;
    void LogNotAttached(const AnimationState& state);
    void UpdateQueuedAnimations(bool& needsSample);
    void SortStates();

    // The blend.
    void ValidateBoundCurves();
    void RebindCurves();
    bool BuildActiveStateMasks();
    void BlendOptimized();
    void BlendGeneric();
    void BlendAdditive();
    void QueueTransformChanges();

    PPtr<AnimationClip> m_Animation;
    dynamic_array<PPtr<AnimationClip>> m_Animations;
    int32_t m_WrapMode;
    bool m_PlayAutomatically;
    bool m_AnimatePhysics;
    int32_t m_CullingType;

    dynamic_array<AnimationState*> m_States;
    AnimationState* m_ActiveStates[kMaxActiveStates];
    int32_t m_ActiveStateCount;
    dynamic_array<BoundCurveTarget> m_BoundCurves;
    dynamic_array<Transform*> m_AffectedTransforms;
    dynamic_array<Renderer*> m_CullingRenderers;
    bool m_IsVisible;
    uint32_t m_DirtyMask;
    AnimationManagerNode m_ManagerNode;
    dynamic_array<int32_t> m_SyncedLayers;
    dynamic_array<PPtr<AnimationClip>> m_RuntimeClips;
    dynamic_array<QueuedAnimation> m_Queue;
};
