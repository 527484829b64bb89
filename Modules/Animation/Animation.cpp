#include "Modules/Animation/Animation.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include "Modules/Animation/AnimationBinder.h"
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Modules/Animation/Animation";
Type gAnimationType;

// Awake modes that may start the default clip: a load, an instantiation, a scene activation.
constexpr int32_t kAwakePlayModes = 0x1 | 0x4 | 0x8;
// Renderer events a culling component listens to.
constexpr int32_t kRendererBecameVisible = 0;
constexpr int32_t kRendererBecameInvisible = 1;
// Transform change kind of physics-interested systems.
constexpr uint32_t kPhysicsChangeKinds = 64;
constexpr float kFadeEpsilon = 0.001f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kIdentityLength = 0.00001f;

void Log(const core::string& message, int32_t mode, int32_t instanceID, int32_t line)
{
    LogEntry entry = MakeLogEntry(message.c_str(), mode, kSourceFile, line);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

template <class Curve>
bool IsValidCurve(const Curve& curve)
{
    if (curve.GetKeyCount() == 0)
        return false;
    return std::isfinite(curve.GetKey(0).time) && std::isfinite(curve.GetKey(curve.GetKeyCount() - 1).time);
}

template <class Curve>
auto EvaluateCurve(const Curve& curve, float time)
{
    typename Curve::Cache cache;
    return curve.Evaluate(time, &cache);
}

bool IsTransformKind(uint32_t kind)
{
    return kind >= kTargetTransformPosition && kind <= kTargetTransformEuler;
}

// Writes of these kinds change a component's serialized fields; the
// component hears of them once per run of writes.
bool IsFieldKind(uint32_t kind)
{
    return kind == kTargetFloat || kind == kTargetBool || kind == kTargetInt || kind == kTargetEnum;
}

Quaternionf RotationValue(const void* curve, uint32_t kind, float time)
{
    if (kind == kTargetTransformEuler)
        return EulerToQuaternion(EvaluateCurve(*static_cast<const AnimationCurveVec3*>(curve), time) * kDegreesToRadians, kOrderZXY);
    return EvaluateCurve(*static_cast<const AnimationCurveQuat*>(curve), time);
}

Quaternionf FirstRotationValue(const void* curve, uint32_t kind)
{
    if (kind == kTargetTransformEuler)
        return EulerToQuaternion(static_cast<const AnimationCurveVec3*>(curve)->GetKey(0).value * kDegreesToRadians, kOrderZXY);
    return static_cast<const AnimationCurveQuat*>(curve)->GetKey(0).value;
}

Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = Magnitude(q);
    if (length < kIdentityLength)
        return Quaternionf::identity;
    return q / length;
}

// The per-state weights of one target: layers take weight from the top
// down, and the weights of the contributing states sum to 1 (or are all 0).
// contributes[k] says whether states[k] drives the target.
void ComputeLayerWeights(AnimationState* const* states, const bool* contributes, int32_t count, float* outWeights)
{
    float remaining = 1.0f;
    float total = 0.0f;
    int32_t k = 0;
    while (k < count)
    {
        if (!contributes[k])
        {
            outWeights[k++] = 0.0f;
            continue;
        }
        const int32_t layer = states[k]->GetLayer();
        int32_t end = k;
        float sum = 0.0f;
        // A group runs over the contributing states of one layer; the states
        // between that drive nothing do not break it.
        for (; end < count && (!contributes[end] || states[end]->GetLayer() == layer); ++end)
        {
            if (contributes[end])
                sum += states[end]->GetWeight();
        }
        const float divisor = std::max(sum, 1.0f);
        const float scale = remaining * (divisor > Animation::kWeightEpsilon ? 1.0f / divisor : 0.0f);
        remaining = std::max(remaining - sum * remaining, 0.0f);
        for (; k < end; ++k)
        {
            outWeights[k] = contributes[k] ? scale * states[k]->GetWeight() : 0.0f;
            total += outWeights[k];
        }
    }
    const float normalize = total > Animation::kWeightEpsilon ? 1.0f / total : 0.0f;
    for (int32_t i = 0; i < count; ++i)
        outWeights[i] *= normalize;
}

// Scratch arrays for a weight pass: on the stack for the usual few states.
template <class T>
class Scratch
{
public:
    explicit Scratch(uint64_t count)
    {
        if (count <= kInline)
        {
            m_Data = m_Inline;
            return;
        }
        m_Data = static_cast<T*>(AllocateMemory(sizeof(T) * count, alignof(T), kMemTempAlloc, 0, kSourceFile, __LINE__));
        m_Heap = true;
    }
    ~Scratch()
    {
        if (m_Heap)
            FreeMemory(m_Data, kMemTempAlloc);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    T* get() { return m_Data; }

private:
    static constexpr uint64_t kInline = 1600 / sizeof(T) > 0 ? 1600 / sizeof(T) : 1;
    T m_Inline[kInline];
    T* m_Data = nullptr;
    bool m_Heap = false;
};

// Remembers the component that field writes went to, and wakes the
// previous one when the writes move on to another.
class FieldWriteTracker
{
public:
    void Wrote(Object* object)
    {
        if (object == m_Last)
            return;
        Flush();
        m_Last = object;
    }
    void Flush()
    {
        if (m_Last)
            AwakeAfterAnimationWrite(*m_Last);
        m_Last = nullptr;
    }

private:
    Object* m_Last = nullptr;
};
} // namespace

Animation::Animation(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Animations(kMemAnimation), m_WrapMode(kWrapDefault), m_PlayAutomatically(true), m_AnimatePhysics(false),
      m_CullingType(kCullingAlwaysAnimate), m_States(kMemAnimation), m_ActiveStates{}, m_ActiveStateCount(0), m_BoundCurves(kMemAnimation),
      m_AffectedTransforms(kMemAnimation), m_CullingRenderers(kMemAnimation), m_IsVisible(false), m_DirtyMask(0), m_SyncedLayers(kMemAnimation),
      m_RuntimeClips(kMemAnimation), m_Queue(kMemAnimation)
{
    m_ManagerNode.owner = this;
}

Animation::~Animation()
{
    m_ManagerNode.Unlink();
}

const Type* Animation::GetClassType()
{
    return &gAnimationType;
}

const Type* Animation::GetType() const
{
    return &gAnimationType;
}

void Animation::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gAnimationType, Behaviour::GetClassType(), "Animation", "", 111, sizeof(Animation), false, true);
    desc.init.factory = &ProduceObjectOfClass<Animation>;
    desc.init.moduleName = moduleName;
    desc.initializeClass = &Animation::InitializeClass;
    desc.cleanupClass = &Animation::CleanupClass;
    RegisterRuntimeType(desc);
}

void Animation::InitializeClass()
{
    AnimationClip::SetStateRefreshCallback(&AnimationState::ClipChanged);
    AnimationManager::Create();
    RegisterAllowNameConversion("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterAllowNameConversion("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void Animation::CleanupClass()
{
    AnimationClip::SetStateRefreshCallback(nullptr);
    AnimationManager::Destroy();
}

// ---------------------------------------------------------------------------
// Life cycle

void Animation::ReleaseAnimationStates()
{
    for (AnimationState* state : m_States)
    {
        state->~AnimationState();
        FreeMemory(state, kMemAnimation);
    }
    m_States.clear();
    m_Queue.clear();
    m_ActiveStateCount = 0;
}

void Animation::DropBoundCurves()
{
    m_BoundCurves.clear();
    m_AffectedTransforms.clear();
    m_ActiveStateCount = 0;
    m_DirtyMask |= kRebindDirty;
}

void Animation::CleanupBeforeDelete()
{
    ReleaseAnimationStates();
    m_ManagerNode.Unlink();
    for (const PPtr<AnimationClip>& clip : m_RuntimeClips)
        DestroyObjectChecked(clip.Resolve(), false);
    m_RuntimeClips.clear();
    ClearCullingRenderers();
    DropBoundCurves();
    Behaviour::CleanupBeforeDelete();
}

void Animation::AwakeFromLoad(int32_t mode)
{
    Behaviour::AwakeFromLoad(mode);
    ClearCullingRenderers();
    if (m_CullingType == kCullingBasedOnRenderers && !m_States.empty())
        RecomputeCullingRenderers();
    GameObject* gameObject = GetGameObjectPtr();
    if ((mode & kAwakePlayModes) != 0 && m_PlayAutomatically && gameObject && gameObject->IsActive() && IsWorldPlaying())
        PlayDefaultClip(kPlayStopAll);
}

void Animation::Reset()
{
    Behaviour::Reset();
    Stop();
    m_Animation = PPtr<AnimationClip>();
    m_Animations.clear();
    m_WrapMode = kWrapDefault;
    m_PlayAutomatically = true;
    m_AnimatePhysics = false;
    m_CullingType = kCullingAlwaysAnimate;
}

void Animation::Deactivate(int32_t mode)
{
    Stop();
    if (!m_BoundCurves.empty())
        DropBoundCurves();
    Behaviour::Deactivate(mode);
}

// ---------------------------------------------------------------------------
// Settings

AnimationClip* Animation::GetClip() const
{
    return m_Animation.Resolve();
}

void Animation::SetClip(AnimationClip* clip)
{
    m_Animation = PPtr<AnimationClip>::FromInstanceID(clip ? clip->GetInstanceID() : 0);
}

void Animation::SetClips(const dynamic_array<PPtr<AnimationClip>>& clips)
{
    m_Animations.clear();
    m_Animations.insert(m_Animations.end(), clips.data(), clips.size());
}

void Animation::SetAnimatePhysics(bool physics)
{
    m_AnimatePhysics = physics;
    if (m_ManagerNode.IsLinked())
        AddToManager();
}

void Animation::SetCullingType(int32_t type)
{
    m_CullingType = type;
    ClearCullingRenderers();
    if (m_CullingType == kCullingBasedOnRenderers && !m_States.empty())
        RecomputeCullingRenderers();
    else
        AddToManager();
}

void Animation::AddRuntimeClip(AnimationClip* clip)
{
    if (clip)
        m_RuntimeClips.push_back(PPtr<AnimationClip>::FromInstanceID(clip->GetInstanceID()));
}

void Animation::AddSyncedLayer(int32_t layer)
{
    if (std::find(m_SyncedLayers.begin(), m_SyncedLayers.end(), layer) == m_SyncedLayers.end())
        m_SyncedLayers.push_back(layer);
}

// ---------------------------------------------------------------------------
// States

void Animation::BuildAnimationStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    m_States.reserve(m_Animations.size());
    const double now = CurrentAnimationTime();
    for (const PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* clip = entry.Resolve();
        if (!clip)
            continue;
        if (!clip->IsLegacyClip())
        {
            Log(Format("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.", clip->GetName(), GetName()),
                kLogModeWarningWithFileLine, clip->GetInstanceID(), __LINE__);
            continue;
        }
        void* memory = AllocateMemory(sizeof(AnimationState), alignof(AnimationState), kMemAnimation, 0, kSourceFile, __LINE__);
        if (!memory)
            continue;
        AnimationState* state = new (memory) AnimationState();
        const core::string name(clip->GetName(), kMemString);
        const int32_t wrapMode = clip->GetWrapMode() != kWrapDefault ? clip->GetWrapMode() : m_WrapMode;
        state->Init(name, clip, now, wrapMode, false);
        m_States.push_back(state);
    }
    if (m_CullingType == kCullingBasedOnRenderers)
        RecomputeCullingRenderers();
    m_DirtyMask |= kRebindDirty;
    AddToManager();
}

AnimationState* Animation::FindState(const char* name)
{
    for (AnimationState* state : m_States)
    {
        if (std::strcmp(state->GetName().c_str(), name) == 0)
            return state;
    }
    return nullptr;
}

bool Animation::OwnsState(const AnimationState& state) const
{
    return std::find(m_States.begin(), m_States.end(), &state) != m_States.end();
}

void Animation::LogNotAttached(const AnimationState& state)
{
    Log(Format("The animation state %s could not be played because it is not attached to the animation component!\n"
               "You have to provide an animation state that is attached to the same animation component.",
               state.GetName().c_str()),
        kLogModeError, GetInstanceID(), __LINE__);
}

bool Animation::PlayDefaultClip(int32_t playMode)
{
    AnimationClip* clip = m_Animation.Resolve();
    if (!clip)
        return false;
    BuildAnimationStates();
    for (AnimationState* state : m_States)
    {
        if (state->GetClip() == clip)
        {
            Play(*state, playMode);
            return true;
        }
    }
    Log(core::string("Default clip could not be found in attached animations list.", kMemString), kLogModeLog, GetInstanceID(), __LINE__);
    return false;
}

void Animation::Play(AnimationState& state, int32_t mode)
{
    if (mode == kPlayQueued)
        PlayQueued(state, kQueueCompleteOthers, kPlayStopSameLayer, 0.0f);
    else
        CrossFade(state, mode, true, 0.0f);
}

void Animation::CrossFade(AnimationState& target, int32_t playMode, bool clearQueue, float fadeLength)
{
    const bool allLayers = (playMode & kPlayStopAll) != 0;
    const bool fades = fadeLength > kFadeEpsilon;
    bool found = false;
    for (AnimationState* state : m_States)
    {
        if (!allLayers && state->GetLayer() != target.GetLayer())
            continue;
        if (state == &target)
        {
            if (!state->IsEnabled())
                state->m_PreviousGlobalTime = CurrentAnimationTime();
            state->SetFlag(AnimationState::kEnabled, true);
            if (fades)
            {
                state->FadeTo(1.0f, fadeLength, false);
            }
            else
            {
                state->m_Weight = 1.0f;
                state->SetFlag(AnimationState::kFading | AnimationState::kStopWhenFaded | AnimationState::kAutoFadeStarted, false);
            }
            state->m_AutoFadeLength = fadeLength;
            found = true;
        }
        else if (fades)
        {
            state->FadeTo(0.0f, fadeLength, true);
        }
        else
        {
            state->Stop();
            state->m_Weight = 0.0f;
        }
    }
    if (clearQueue)
    {
        for (uint64_t i = 0; i < m_Queue.size();)
        {
            AnimationState* clone = m_Queue[i].state;
            if (!allLayers && clone->GetLayer() != target.GetLayer())
            {
                ++i;
                continue;
            }
            clone->Stop();
            clone->SetFlag(AnimationState::kQueuedClone | AnimationState::kPendingDestroy, true);
            m_Queue.erase(m_Queue.begin() + i);
        }
    }
    if (!found)
        LogNotAttached(target);
}

AnimationState* Animation::QueueCloneState(AnimationState& source)
{
    BuildAnimationStates();
    if (!OwnsState(source))
        return nullptr;
    void* memory = AllocateMemory(sizeof(AnimationState), alignof(AnimationState), kMemAnimation, 0, kSourceFile, __LINE__);
    if (!memory)
        return nullptr;
    AnimationState* clone = new (memory) AnimationState();
    core::string name(source.GetName().c_str(), kMemString);
    name.append(" - Queued Clone");
    clone->Init(name, source.GetClip(), CurrentAnimationTime(), source.GetWrapMode(), true);
    clone->m_SourceName.assign(source.GetName().c_str(), source.GetName().size());
    clone->m_Layer = source.m_Layer;
    clone->SetFlag(AnimationState::kOwnsCurves, false);
    clone->m_CurvesByTarget = source.m_CurvesByTarget;
    clone->m_CurveCount = source.m_CurveCount;
    clone->m_DirtyMask = 0;
    m_States.push_back(clone);
    m_DirtyMask |= kResortDirty;
    return clone;
}

AnimationState* Animation::PlayQueued(AnimationState& state, int32_t queueMode, int32_t playMode, float fadeLength)
{
    AnimationState* clone = QueueCloneState(state);
    if (!clone)
    {
        LogNotAttached(state);
        return nullptr;
    }
    clone->SetFlag(AnimationState::kQueuedClone, true);
    if (queueMode != kQueueCompleteOthers)
        CrossFade(*clone, playMode, true, fadeLength);
    else
        m_Queue.push_back(QueuedAnimation{playMode, fadeLength, clone});
    return clone;
}

void Animation::Stop()
{
    for (AnimationState* state : m_States)
        state->Stop();
    m_Queue.clear();
}

void Animation::SyncLayer(int32_t layer)
{
    float total = 0.0f;
    float meanTime = 0.0f;
    float meanSpeed = 0.0f;
    for (AnimationState* state : m_States)
    {
        if (!state->IsEnabled() || state->GetLayer() != layer)
            continue;
        const float w = std::max(state->GetWeight(), 0.0f);
        const float length = state->GetClipRange().second;
        total += w;
        meanTime += w * float(state->GetTime() / length);
        meanSpeed += w * (state->GetSpeed() / length);
    }
    if (total <= kWeightEpsilon)
        return;
    for (AnimationState* state : m_States)
    {
        if (!state->IsEnabled() || state->GetLayer() != layer)
            continue;
        const float length = state->GetClipRange().second;
        state->m_PlaySpeed = meanSpeed / total * length;
        state->m_Time = meanTime / total * length;
        state->m_ClipTime = WrapTime(state->m_ClipRange, state->m_WrapMode, float(state->m_Time));
        state->SetCursorState(AnimationState::kCursorSearch);
    }
}

// ---------------------------------------------------------------------------
// Updates

void Animation::UpdateAnimation(double globalTime)
{
    for (int32_t layer : m_SyncedLayers)
        SyncLayer(layer);
    bool needsSample = false;
    // States that stopped in this update, with the clip time they stopped at restored later.
    dynamic_array<AnimationState*> stopped(kMemTempAlloc);
    const int32_t selfID = GetInstanceID();
    for (uint64_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        if (state->IsEnabled() && state->UpdateAnimationState(globalTime, *this) && !state->HasFlag(AnimationState::kPendingDestroy))
            stopped.push_back(state);
        // An event handler may have destroyed this component.
        if (Object::IDToPointer(selfID) != this)
            return;
        if (state->GetClip() && state->IsEnabled() && state->GetWeight() > kWeightEpsilon)
            needsSample = true;
        m_DirtyMask |= uint32_t(state->m_DirtyMask);
        state->m_DirtyMask = 0;
        if (state->HasFlag(AnimationState::kPendingDestroy))
        {
            stopped.erase(std::remove(stopped.begin(), stopped.end(), state), stopped.end());
            state->~AnimationState();
            FreeMemory(state, kMemAnimation);
            m_States.erase(m_States.begin() + i);
            m_DirtyMask |= kResortDirty;
            m_ActiveStateCount = 0;
            continue;
        }
        ++i;
    }
    UpdateQueuedAnimations(needsSample);
    // A state that stopped is sampled once more at its stop time, just heavy enough to count.
    dynamic_array<float> afterStop(kMemTempAlloc);
    for (AnimationState* state : stopped)
    {
        afterStop.push_back(state->m_ClipTime);
        state->m_SavedWeight = state->m_Weight;
        state->m_Weight = kStoppedSampleWeight;
        state->m_ClipTime = state->m_StoppedClipTime;
        state->SetFlag(AnimationState::kEnabled, true);
        needsSample = true;
    }
    if (!needsSample)
        return;
    SampleInternal();
    for (uint64_t i = 0; i < stopped.size(); ++i)
    {
        AnimationState* state = stopped[i];
        state->m_Weight = state->m_SavedWeight;
        state->m_StoppedClipTime = state->m_ClipTime;
        state->m_ClipTime = afterStop[i];
        state->SetFlag(AnimationState::kEnabled, false);
    }
}

namespace
{
// The longest time any enabled state (of the layer, or of all when layer < 0) still plays.
float TimeRemaining(const dynamic_array<AnimationState*>& states, int32_t layer)
{
    float remaining = 0.0f;
    for (const AnimationState* state : states)
    {
        if (!state->IsEnabled() || (layer >= 0 && state->GetLayer() != layer))
            continue;
        if (state->GetWrapMode() >= kWrapRepeat)
            return INFINITY;
        remaining = std::max(remaining, float(double(state->GetClipRange().second) - state->GetTime()));
    }
    return remaining;
}
} // namespace

void Animation::UpdateQueuedAnimations(bool& needsSample)
{
    constexpr float kUnknown = -1.0f;
    float allLayers = kUnknown;
    float oneLayer = kUnknown;
    int32_t cachedLayer = -1;
    for (uint64_t i = 0; i < m_Queue.size();)
    {
        const QueuedAnimation entry = m_Queue[i];
        float remaining = 0.0f;
        if ((entry.playMode & kPlayStopAll) != 0)
        {
            if (allLayers == kUnknown)
                allLayers = TimeRemaining(m_States, -1);
            remaining = allLayers;
        }
        else
        {
            const int32_t layer = entry.state->GetLayer();
            if (cachedLayer != layer || oneLayer == kUnknown)
            {
                oneLayer = TimeRemaining(m_States, layer);
                if (allLayers == kUnknown)
                    allLayers = TimeRemaining(m_States, -1);
                cachedLayer = layer;
            }
            remaining = oneLayer;
        }
        if (entry.fadeLength >= remaining)
        {
            m_Queue.erase(m_Queue.begin() + i);
            CrossFade(*entry.state, entry.playMode, false, entry.fadeLength);
            needsSample = true;
            allLayers = kUnknown;
            oneLayer = kUnknown;
            continue;
        }
        ++i;
    }
}

// ---------------------------------------------------------------------------
// Manager and culling

void Animation::AddToManager()
{
    m_ManagerNode.Unlink();
    AnimationManager* manager = AnimationManager::Get();
    GameObject* gameObject = GetGameObjectPtr();
    if (!manager || !gameObject || !gameObject->IsActive())
        return;
    if (!IsWorldPlaying())
    {
        manager->AddToFrameList(m_ManagerNode);
        return;
    }
    if (!GetEnabled() || (!m_IsVisible && m_CullingType != kCullingAlwaysAnimate) || m_States.empty())
        return;
    if (m_AnimatePhysics)
        manager->AddToFixedList(m_ManagerNode);
    else
        manager->AddToFrameList(m_ManagerNode);
}

void Animation::RemoveFromManager()
{
    m_ManagerNode.Unlink();
}

void Animation::ClearCullingRenderers()
{
    for (Renderer* renderer : m_CullingRenderers)
        renderer->RemoveEvent(&Animation::RendererEvent, this);
    m_CullingRenderers.clear();
}

namespace
{
void CollectCullingRenderers(Transform& transform, dynamic_array<Renderer*>& out)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
    {
        if (Component* renderer = gameObject->QueryComponentByType(Renderer::GetClassType()))
            out.push_back(static_cast<Renderer*>(renderer));
    }
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectCullingRenderers(*transform.GetChild(i), out);
}
} // namespace

void Animation::RecomputeCullingRenderers()
{
    ClearCullingRenderers();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject ? gameObject->GetTransformPtr() : nullptr;
    if (root)
        CollectCullingRenderers(*root, m_CullingRenderers);
    for (Renderer* renderer : m_CullingRenderers)
        renderer->AddEvent(&Animation::RendererEvent, this);
    CheckRendererVisibility();
}

void Animation::CheckRendererVisibility()
{
    bool visible = false;
    for (const Renderer* renderer : m_CullingRenderers)
        visible = visible || (renderer->GetSceneHandle() >= 0 && renderer->IsVisibleInScene());
    SetVisible(visible);
}

void Animation::SetVisible(bool visible)
{
    m_IsVisible = visible;
    if (!IsWorldPlaying())
        return;
    const bool wasListed = m_ManagerNode.IsLinked();
    AddToManager();
    if (!wasListed && m_ManagerNode.IsLinked())
        UpdateAnimation(CurrentAnimationTime());
}

void Animation::RendererEvent(void* userData, Object* sender, int32_t eventKind)
{
    Animation& self = *static_cast<Animation*>(userData);
    switch (eventKind)
    {
    case kRendererBecameVisible:
        self.SetVisible(true);
        break;
    case kRendererBecameInvisible:
        self.CheckRendererVisibility();
        break;
    case kObjectEventDestroyed:
    {
        dynamic_array<Renderer*>& list = self.m_CullingRenderers;
        for (uint64_t i = 0; i < list.size(); ++i)
        {
            if (static_cast<Object*>(list[i]) == sender)
            {
                list[i] = list.back();
                list.pop_back();
                break;
            }
        }
        self.CheckRendererVisibility();
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// The blend

void Animation::SampleInternal()
{
    ValidateBoundCurves();
    if ((m_DirtyMask & kRebindDirty) != 0)
        RebindCurves();
    if ((m_DirtyMask & kResortDirty) != 0)
    {
        SortStates();
        m_DirtyMask &= ~uint32_t(kResortDirty);
        m_ActiveStateCount = 0;
    }
    if (m_BoundCurves.empty())
        return;
    if (!BuildActiveStateMasks())
        BlendGeneric();
    else if (m_ActiveStateCount > 0)
        BlendOptimized();
    BlendAdditive();
    QueueTransformChanges();
}

void Animation::SortStates()
{
    std::sort(m_States.begin(), m_States.end(), [](const AnimationState* a, const AnimationState* b) {
        if (a->GetLayer() != b->GetLayer())
            return a->GetLayer() > b->GetLayer();
        return std::strcmp(a->GetName().c_str(), b->GetName().c_str()) > 0;
    });
}

void Animation::ValidateBoundCurves()
{
    for (const BoundCurveTarget& target : m_BoundCurves)
    {
        if (target.m_TargetKind == kTargetNone)
            continue;
        if (Object::IDToPointer(target.m_TargetInstanceID) != target.m_TargetObject)
        {
            DropBoundCurves();
            return;
        }
    }
}

namespace
{
// Every curve of the clip as (path, class, attribute, script, curve, the
// transform kind it writes or 0 for a float curve), rotation, Euler,
// position, scale, then float curves.
template <class Visit>
void ForEachClipCurve(AnimationClip& clip, Visit&& visit)
{
    const Type* transform = Transform::GetClassType();
    for (const QuaternionCurve& curve : clip.GetRotationCurves())
        visit(curve.path.c_str(), transform, "m_LocalRotation", nullptr, curve.curve, uint32_t(kTargetTransformRotation));
    for (const Vector3Curve& curve : clip.GetEulerCurves())
        visit(curve.path.c_str(), transform, "m_LocalEuler", nullptr, curve.curve, uint32_t(kTargetTransformEuler));
    for (const Vector3Curve& curve : clip.GetPositionCurves())
        visit(curve.path.c_str(), transform, "m_LocalPosition", nullptr, curve.curve, uint32_t(kTargetTransformPosition));
    for (const Vector3Curve& curve : clip.GetScaleCurves())
        visit(curve.path.c_str(), transform, "m_LocalScale", nullptr, curve.curve, uint32_t(kTargetTransformScale));
    for (const FloatCurve& curve : clip.GetFloatCurves())
        visit(curve.path.c_str(), curve.classID, curve.attribute.c_str(), curve.script.Resolve(), curve.curve, 0u);
}

CurveKey MakeCurveKey(const char* path, const Type* type, const char* attribute, const KavexScript* script)
{
    CurveKey key;
    key.path = path;
    key.type = type;
    key.attribute = attribute;
    key.script = script;
    key.hash = key.ComputeHash();
    return key;
}

void AddCurvesOfClip(AnimationClip& clip, CurveKeySet& keys)
{
    ForEachClipCurve(clip, [&](const char* path, const Type* type, const char* attribute, const KavexScript* script, const auto&, uint32_t) {
        keys.Insert(MakeCurveKey(path, type, attribute, script));
    });
}

int32_t FindKey(const CurveKeySet& keys, const char* path, const Type* type, const char* attribute, const KavexScript* script)
{
    const CurveKey key = MakeCurveKey(path, type, attribute, script);
    for (const auto& entry : keys)
    {
        if (entry.first == key)
            return entry.second;
    }
    return -1;
}
} // namespace

void Animation::RebindCurves()
{
    CurveKeySet keys(kMemTempAlloc);
    GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject ? gameObject->GetTransformPtr() : nullptr;
    m_BoundCurves.clear();
    m_AffectedTransforms.clear();
    if (root)
    {
        for (AnimationState* state : m_States)
        {
            if (AnimationClip* clip = state->GetClip())
                AddCurvesOfClip(*clip, keys);
        }
        GetAnimationBinder().BindCurves(keys, *root, m_BoundCurves, m_AffectedTransforms);
        AnimationBinder::RemoveUnboundCurves(keys, m_BoundCurves);
        for (AnimationState* state : m_States)
        {
            // Clones share their source's array, which is rebuilt with the source.
            if (state->HasFlag(AnimationState::kIsClone) && !state->HasFlag(AnimationState::kOwnsCurves))
                continue;
            state->FreeCurves();
            const uint64_t count = m_BoundCurves.size();
            if (count)
            {
                void* memory = AllocateMemory(sizeof(void*) * count, alignof(void*), kMemAnimation, 0, kSourceFile, __LINE__);
                if (!memory)
                    continue;
                std::memset(memory, 0, sizeof(void*) * count);
                state->m_CurvesByTarget = static_cast<const void**>(memory);
                state->m_CurveCount = count;
                state->SetFlag(AnimationState::kOwnsCurves, true);
            }
            AnimationClip* clip = state->GetClip();
            if (!clip || !state->m_CurvesByTarget)
                continue;
            // Only curves of the kind the target takes are stored, so the blend
            // reads every entry as the curve type of its target's kind.
            ForEachClipCurve(*clip, [&](const char* path, const Type* type, const char* attribute, const KavexScript* script,
                                        const auto& curve, uint32_t transformKind) {
                if (!IsValidCurve(curve))
                    return;
                const int32_t index = FindKey(keys, path, type, attribute, script);
                if (index < 0 || uint64_t(index) >= count)
                    return;
                const BoundCurveTarget& target = m_BoundCurves[uint64_t(index)];
                const uint32_t kind = target.m_TargetKind;
                if (kind == kTargetNone)
                    return;
                if (transformKind ? kind != transformKind : IsTransformKind(kind))
                    return;
                if (IsTransformKind(kind) && !state->IsMixingTransform(*static_cast<Transform*>(target.m_TargetObject)))
                    return;
                state->m_CurvesByTarget[index] = &curve;
            });
        }
        // Clones take the rebuilt arrays of their sources.
        for (AnimationState* state : m_States)
        {
            if (!state->HasFlag(AnimationState::kIsClone) || state->HasFlag(AnimationState::kOwnsCurves))
                continue;
            state->m_CurvesByTarget = nullptr;
            state->m_CurveCount = 0;
            for (AnimationState* source : m_States)
            {
                if (source != state && source->HasFlag(AnimationState::kOwnsCurves) && source->GetName() == state->GetSourceName() &&
                    source->GetClip() == state->GetClip())
                {
                    state->m_CurvesByTarget = source->m_CurvesByTarget;
                    state->m_CurveCount = source->m_CurveCount;
                    break;
                }
            }
        }
    }
    m_ActiveStateCount = 0;
    m_DirtyMask &= ~uint32_t(kRebindDirty);
}

namespace
{
bool IsBlending(const AnimationState& state)
{
    return state.GetClip() && state.IsEnabled() && state.GetWeight() > Animation::kWeightEpsilon && state.GetBlendMode() == kBlendModeBlend;
}

const void* CurveOf(const AnimationState& state, uint64_t target, const void* const* curves, uint64_t count)
{
    (void)state;
    return curves && target < count ? curves[target] : nullptr;
}
} // namespace

bool Animation::BuildActiveStateMasks()
{
    AnimationState* collected[kMaxActiveStates];
    int32_t count = 0;
    uint64_t i = 0;
    for (; i < m_States.size() && count < kMaxActiveStates; ++i)
    {
        if (IsBlending(*m_States[i]))
            collected[count++] = m_States[i];
    }
    if (count == kMaxActiveStates)
    {
        for (; i < m_States.size(); ++i)
        {
            if (IsBlending(*m_States[i]))
                return false;
        }
    }
    if (count == m_ActiveStateCount && std::equal(collected, collected + count, m_ActiveStates))
        return true;
    m_ActiveStateCount = count;
    std::copy(collected, collected + count, m_ActiveStates);
    for (uint64_t t = 0; t < m_BoundCurves.size(); ++t)
    {
        uint32_t mask = 0;
        for (int32_t k = 0; k < count; ++k)
        {
            if (CurveOf(*collected[k], t, collected[k]->m_CurvesByTarget, collected[k]->m_CurveCount))
                mask |= 1u << k;
        }
        m_BoundCurves[t].m_StateMask = mask;
    }
    return true;
}

namespace
{
uint64_t ExtraSystems(bool animatePhysics)
{
    return animatePhysics ? GetTransformChangeDispatch().GetSystemsForChangeKinds(kPhysicsChangeKinds) : 0;
}

// Writes the weighted value of one target from the given states and weights;
// weights of 0 are passed over.
void WriteBlendedTarget(const BoundCurveTarget& target, uint64_t index, AnimationState* const* states, const float* weights, int32_t count,
                        uint64_t extra, FieldWriteTracker& fields)
{
    const uint32_t kind = target.m_TargetKind;
    switch (kind)
    {
    case kTargetNone:
        return;
    case kTargetTransformPosition:
    case kTargetTransformScale:
    {
        Vector3f value(0.0f, 0.0f, 0.0f);
        for (int32_t k = 0; k < count; ++k)
        {
            if (weights[k] > 0.0f)
                value += EvaluateCurve(*static_cast<const AnimationCurveVec3*>(states[k]->GetCurves()[index]), states[k]->GetClipTime()) *
                         weights[k];
        }
        Transform& transform = *static_cast<Transform*>(target.m_TargetObject);
        if (kind == kTargetTransformPosition)
            transform.SetLocalPositionWithoutNotification(value, extra);
        else
            transform.SetLocalScaleWithoutNotification(value, extra);
        return;
    }
    case kTargetTransformRotation:
    case kTargetTransformEuler:
    {
        Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
        for (int32_t k = 0; k < count; ++k)
        {
            if (weights[k] <= 0.0f)
                continue;
            Quaternionf q = RotationValue(states[k]->GetCurves()[index], kind, states[k]->GetClipTime());
            if (Dot(sum, q) < 0.0f)
                q = q * -1.0f;
            sum = sum + q * weights[k];
        }
        static_cast<Transform*>(target.m_TargetObject)->SetLocalRotationWithoutNotification(NormalizeOrIdentity(sum), extra);
        return;
    }
    default:
        break;
    }
    float value = 0.0f;
    if (kind == kTargetEnum)
    {
        // An enum takes the heaviest state's value; the first wins ties.
        float best = Animation::kWeightEpsilon;
        for (int32_t k = 0; k < count; ++k)
        {
            if (weights[k] > best)
            {
                best = weights[k];
                value = EvaluateCurve(*static_cast<const AnimationCurve*>(states[k]->GetCurves()[index]), states[k]->GetClipTime());
            }
        }
    }
    else
    {
        for (int32_t k = 0; k < count; ++k)
        {
            if (weights[k] > 0.0f)
                value += EvaluateCurve(*static_cast<const AnimationCurve*>(states[k]->GetCurves()[index]), states[k]->GetClipTime()) * weights[k];
        }
    }
    AnimationBinder::SetFloatValue(target, value);
    if (IsFieldKind(kind))
        fields.Wrote(target.m_TargetObject);
}
} // namespace

void Animation::BlendOptimized()
{
    const uint64_t extra = ExtraSystems(m_AnimatePhysics);
    FieldWriteTracker fields;
    float weights[kMaxActiveStates];
    AnimationState* masked[kMaxActiveStates];
    bool contributes[kMaxActiveStates];
    uint32_t previousMask = 0;
    bool haveWeights = false;
    for (uint64_t t = 0; t < m_BoundCurves.size(); ++t)
    {
        const BoundCurveTarget& target = m_BoundCurves[t];
        const uint32_t mask = target.m_StateMask;
        if (mask == 0)
            continue;
        if (!haveWeights || mask != previousMask)
        {
            for (int32_t k = 0; k < m_ActiveStateCount; ++k)
                contributes[k] = (mask & (1u << k)) != 0;
            ComputeLayerWeights(m_ActiveStates, contributes, m_ActiveStateCount, weights);
            previousMask = mask;
            haveWeights = true;
        }
        for (int32_t k = 0; k < m_ActiveStateCount; ++k)
            masked[k] = m_ActiveStates[k];
        // States without a curve for the target have weight 0 and are passed over.
        WriteBlendedTarget(target, t, masked, weights, m_ActiveStateCount, extra, fields);
    }
    fields.Flush();
}

void Animation::BlendGeneric()
{
    const uint64_t extra = ExtraSystems(m_AnimatePhysics);
    FieldWriteTracker fields;
    const int32_t count = int32_t(m_States.size());
    Scratch<float> weights{uint64_t(count)};
    Scratch<bool> contributes{uint64_t(count)};
    for (uint64_t t = 0; t < m_BoundCurves.size(); ++t)
    {
        const BoundCurveTarget& target = m_BoundCurves[t];
        bool any = false;
        for (int32_t k = 0; k < count; ++k)
        {
            const AnimationState& state = *m_States[uint64_t(k)];
            contributes.get()[k] = IsBlending(state) && CurveOf(state, t, state.m_CurvesByTarget, state.m_CurveCount);
            any = any || contributes.get()[k];
        }
        if (!any)
            continue;
        ComputeLayerWeights(m_States.data(), contributes.get(), count, weights.get());
        for (int32_t k = 0; k < count; ++k)
        {
            if (weights.get()[k] <= kWeightEpsilon)
                weights.get()[k] = 0.0f;
        }
        WriteBlendedTarget(target, t, m_States.data(), weights.get(), count, extra, fields);
    }
    fields.Flush();
}

void Animation::BlendAdditive()
{
    dynamic_array<AnimationState*> additive(kMemTempAlloc);
    for (AnimationState* state : m_States)
    {
        if (state->GetBlendMode() == kBlendModeAdditive && state->GetClip() && state->IsEnabled() && state->GetWeight() > kWeightEpsilon)
            additive.push_back(state);
    }
    if (additive.empty())
        return;
    const uint64_t extra = ExtraSystems(m_AnimatePhysics);
    for (uint64_t t = 0; t < m_BoundCurves.size(); ++t)
    {
        const BoundCurveTarget& target = m_BoundCurves[t];
        const uint32_t kind = target.m_TargetKind;
        if (!IsTransformKind(kind))
            continue;
        Transform& transform = *static_cast<Transform*>(target.m_TargetObject);
        bool wrote = false;
        if (kind == kTargetTransformPosition || kind == kTargetTransformScale)
        {
            Vector3f value = kind == kTargetTransformPosition ? transform.GetLocalPosition() : transform.GetLocalScale();
            for (AnimationState* state : additive)
            {
                const void* curve = CurveOf(*state, t, state->m_CurvesByTarget, state->m_CurveCount);
                if (!curve)
                    continue;
                const AnimationCurveVec3& vec = *static_cast<const AnimationCurveVec3*>(curve);
                const float w = std::clamp(state->GetWeight(), 0.0f, 1.0f);
                value += (EvaluateCurve(vec, state->GetClipTime()) - vec.GetKey(0).value) * w;
                wrote = true;
            }
            if (!wrote)
                continue;
            if (kind == kTargetTransformPosition)
                transform.SetLocalPositionWithoutNotification(value, extra);
            else
                transform.SetLocalScaleWithoutNotification(value, extra);
            continue;
        }
        Quaternionf current = transform.GetLocalRotation();
        for (AnimationState* state : additive)
        {
            const void* curve = CurveOf(*state, t, state->m_CurvesByTarget, state->m_CurveCount);
            if (!curve)
                continue;
            const float w = std::clamp(state->GetWeight(), 0.0f, 1.0f);
            const Quaternionf reference = FirstRotationValue(curve, kind);
            const Quaternionf value = RotationValue(curve, kind, state->GetClipTime());
            Quaternionf delta = Conjugate(reference) * value;
            if (delta.w < 0.0f)
                delta = delta * -1.0f;
            const Quaternionf scaled(w * delta.x, w * delta.y, w * delta.z, w * (delta.w - 1.0f) + 1.0f);
            current = current * NormalizeOrIdentity(scaled);
            wrote = true;
        }
        if (wrote)
            transform.SetLocalRotationWithoutNotification(NormalizeOrIdentity(current), extra);
    }
}

void Animation::QueueTransformChanges()
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    for (Transform* transform : m_AffectedTransforms)
    {
        if (TransformHierarchy* hierarchy = transform->GetHierarchyUnchecked())
            dispatch.QueueHierarchy(*hierarchy);
    }
}

// ---------------------------------------------------------------------------
// Stored form

namespace
{
// Culling types 2 and 3 of older data mean culling by renderers.
void UpgradeCullingType(int32_t& type)
{
    if (type == 2 || type == 3)
        type = kCullingBasedOnRenderers;
}
} // namespace

template <class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Animation, "m_Animation");
    transfer.Transfer(m_Animations, "m_Animations");
    transfer.Align();
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        if (transfer.IsDataVersion(2))
        {
            // Missing, it keeps the current type.
            bool onlyIfVisible = m_CullingType != kCullingAlwaysAnimate;
            transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
            m_CullingType = onlyIfVisible ? kCullingBasedOnRenderers : kCullingAlwaysAnimate;
        }
    }
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    if constexpr (TransferFunction::IsReading())
        UpgradeCullingType(m_CullingType);
}

IMPLEMENT_OBJECT_TRANSFER(Animation)
