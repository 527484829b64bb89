// The legacy animation component's playback: its class, its life cycle and
// settings, its states built from the clips and played, cross-faded and
// queued by layer, the update that advances them and starts queued clones
// whose turn has come, its place in the AnimationManager with culling by
// renderers, and its stored form.
#include "Modules/Animation/Animation.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include "Modules/Animation/AnimationClip.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Transform/Transform.h"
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
// Fade lengths up to this value count as no fade: CrossFade then sets the weights at once instead
// of starting a fade.
constexpr float kFadeEpsilon = 0.001f;

void Log(const core::string& message, int32_t mode, int32_t instanceID, int32_t line)
{
    LogEntry entry = MakeLogEntry(message.c_str(), mode, kSourceFile, line);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}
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
    // CleanupBeforeDelete unlinks too. Doing it again here keeps a list from pointing into freed
    // memory if the node was linked again in between.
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
    // Data stored under the first name is read into the field of the second. The next pair matters
    // for version 2 data, the one case where Transfer asks for m_AnimateOnlyIfVisible.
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
    // The states were built with placement new in memory from AllocateMemory, so each needs its
    // destructor called by hand and its memory freed under the same label.
    for (AnimationState* state : m_States)
    {
        state->~AnimationState();
        FreeMemory(state, kMemAnimation);
    }
    m_States.clear();
    // The queue and the active list hold bare pointers to these states, so both are emptied along
    // with them.
    m_Queue.clear();
    m_ActiveStateCount = 0;
}

void Animation::DropBoundCurves()
{
    m_BoundCurves.clear();
    m_AffectedTransforms.clear();
    m_ActiveStateCount = 0;
    // Records that the curves have to be bound again; without it the emptied target list would
    // pass for an up-to-date one.
    m_DirtyMask |= kRebindDirty;
}

void Animation::CleanupBeforeDelete()
{
    // The states go first because they refer to clips that may be destroyed just below. The
    // renderer callbacks carry this component's address, so they have to be removed before it goes
    // away.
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
    // With no states yet the renderers are left alone; BuildAnimationStates collects them once
    // there is something to cull.
    if (m_CullingType == kCullingBasedOnRenderers && !m_States.empty())
        RecomputeCullingRenderers();
    GameObject* gameObject = GetGameObjectPtr();
    // kAwakePlayModes is 0xD, so a mode of 0x4 passes the test and a mode of 0x2 alone does not.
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
    // Instance ID 0 stands for no object, so a null clip clears the default and PlayDefaultClip
    // then returns false.
    m_Animation = PPtr<AnimationClip>::FromInstanceID(clip ? clip->GetInstanceID() : 0);
}

void Animation::SetClips(const dynamic_array<PPtr<AnimationClip>>& clips)
{
    // Existing states are not rebuilt: BuildAnimationStates returns at once while m_States has
    // entries, so a list set after that does not reach them.
    m_Animations.clear();
    m_Animations.insert(m_Animations.end(), clips.data(), clips.size());
}

void Animation::SetAnimatePhysics(bool physics)
{
    m_AnimatePhysics = physics;
    // A linked node moves to the list that fits the new setting. An unlinked one needs nothing, as
    // AddToManager reads the setting when it is next called.
    if (m_ManagerNode.IsLinked())
        AddToManager();
}

void Animation::SetCullingType(int32_t type)
{
    m_CullingType = type;
    ClearCullingRenderers();
    // RecomputeCullingRenderers ends in SetVisible, which refreshes the list membership itself
    // while the world plays; the other branch has to ask for it.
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
    // Repeated calls leave built states untouched. If each clip below is skipped, m_States stays
    // empty and the next call goes through the list again, warnings included.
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
        // A clip's own wrap mode wins; the component's setting fills in where the clip says
        // kWrapDefault.
        const int32_t wrapMode = clip->GetWrapMode() != kWrapDefault ? clip->GetWrapMode() : m_WrapMode;
        state->Init(name, clip, now, wrapMode, false);
        m_States.push_back(state);
    }
    // Both steps wait until the states exist, since AddToManager does not list a playing component
    // without states. If a renderer is already visible, SetVisible may link the node and run a
    // first update from inside this call.
    if (m_CullingType == kCullingBasedOnRenderers)
        RecomputeCullingRenderers();
    m_DirtyMask |= kRebindDirty;
    AddToManager();
}

// Compares the whole name. A queued clone of "Run" is called "Run - Queued Clone", so a search for
// "Run" does not return the clone.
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
        // The match is by clip, not by name, so the default clip must also be in m_Animations, as
        // a legacy clip, to have a state.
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
    // Queuing is tested by equality while CrossFade tests the stop-all bit, so 1 queues, 4 affects
    // all layers, and 5 would cross-fade over all layers rather than queue.
    if (mode == kPlayQueued)
        PlayQueued(state, kQueueCompleteOthers, kPlayStopSameLayer, 0.0f);
    else
        CrossFade(state, mode, true, 0.0f);
}

// Brings the target to full weight and the other states in scope to zero. The scope is the
// target's layer or, with the stop-all bit, all layers. The same pass over m_States shows whether
// the target belongs to this component.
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
            // Only a state that was off gets its time reference moved to now, so the pause does
            // not count as playing time. A running state keeps its own, or the time since its last
            // update would be lost.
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
                // Ends a fade already under way. A target that was fading out would otherwise keep
                // its stop-when-faded mark.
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
        // The index moves on only when an entry stays, because erasing pulls the next one into its
        // place.
        for (uint64_t i = 0; i < m_Queue.size();)
        {
            AnimationState* clone = m_Queue[i].state;
            if (!allLayers && clone->GetLayer() != target.GetLayer())
            {
                ++i;
                continue;
            }
            clone->Stop();
            // The clone is marked, not freed, because this can run from an event handler while
            // UpdateAnimation walks m_States. That loop deletes marked states when it reaches
            // them.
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
    // The clone uses the source's curve table without owning it, and clearing the flag says so.
    // The table has to stay alive for as long as the clone uses it.
    clone->SetFlag(AnimationState::kOwnsCurves, false);
    clone->m_CurvesByTarget = source.m_CurvesByTarget;
    clone->m_CurveCount = source.m_CurveCount;
    // UpdateAnimation merges each state's bits into the component's mask. Zeroing them here leaves
    // just the resort request made below.
    clone->m_DirtyMask = 0;
    // m_States owns the clone from here on; a queue entry merely points to it.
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
    // With kQueueCompleteOthers the clone waits for UpdateQueuedAnimations. Any other mode starts
    // it now and discards the clones still waiting in scope.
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
    // Takes the weighted mean of time and speed as fractions of clip length, then scales it back
    // to each clip. With equal weights, lengths 1 and 2, both at time 0.5 and speed 1, the means
    // are 0.375 and 0.75; the states get times 0.375 and 0.75 and play speeds 0.75 and 1.5.
    float total = 0.0f;
    float meanTime = 0.0f;
    float meanSpeed = 0.0f;
    for (AnimationState* state : m_States)
    {
        if (!state->IsEnabled() || state->GetLayer() != layer)
            continue;
        // A negative weight could cancel the total that the means are divided by, so it counts as
        // zero.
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
        // The time has jumped, so the wrapped clip time is worked out anew and the curve cursors
        // are told to search for their place.
        state->m_ClipTime = WrapTime(state->m_ClipRange, state->m_WrapMode, float(state->m_Time));
        state->SetCursorState(AnimationState::kCursorSearch);
    }
}

// ---------------------------------------------------------------------------
// Updates

void Animation::UpdateAnimation(double globalTime)
{
    // Layers are synced before the states advance, so this update already runs at the shared
    // speed.
    for (int32_t layer : m_SyncedLayers)
        SyncLayer(layer);
    bool needsSample = false;
    // States that stopped in this update, with the clip time they stopped at restored later.
    dynamic_array<AnimationState*> stopped(kMemTempAlloc);
    // Read before any event handler runs: once a handler has destroyed the component, its members
    // cannot be asked for the ID.
    const int32_t selfID = GetInstanceID();
    // Handlers may add clones during the walk, so the size is read again each turn, and i moves on
    // only when the state at i stays.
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
        // Moves the state's requests into the component's mask, which relies on both using the
        // same bit values.
        m_DirtyMask |= uint32_t(state->m_DirtyMask);
        state->m_DirtyMask = 0;
        if (state->HasFlag(AnimationState::kPendingDestroy))
        {
            stopped.erase(std::remove(stopped.begin(), stopped.end(), state), stopped.end());
            state->~AnimationState();
            FreeMemory(state, kMemAnimation);
            m_States.erase(m_States.begin() + i);
            m_DirtyMask |= kResortDirty;
            // The active list may still contain the freed pointer; a zero count keeps it from
            // being used.
            m_ActiveStateCount = 0;
            continue;
        }
        ++i;
    }
    // Comes after the advance, so remaining times are current, and before sampling, so a clone
    // started here is part of this update's sample.
    UpdateQueuedAnimations(needsSample);
    // A state that stopped is sampled once more at its stop time, just heavy enough to count.
    dynamic_array<float> afterStop(kMemTempAlloc);
    for (AnimationState* state : stopped)
    {
        afterStop.push_back(state->m_ClipTime);
        // The changes to weight, clip time and enabled flag last just for SampleInternal, so the
        // real weight and the time after the stop are put aside first.
        state->m_SavedWeight = state->m_Weight;
        state->m_Weight = kStoppedSampleWeight;
        state->m_ClipTime = state->m_StoppedClipTime;
        state->SetFlag(AnimationState::kEnabled, true);
        needsSample = true;
    }
    if (!needsSample)
        return;
    SampleInternal();
    // Undoes the temporary changes; afterStop runs parallel to stopped. The enabled flag has to go
    // off again, or the state would count as playing at the next update.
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
    // With no enabled state the result is 0, which lets a queued clone start at once. A wrap mode
    // from kWrapRepeat upward gives infinity, so a clone with a finite fade waits for as long as
    // that state is enabled.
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
    // TimeRemaining does not return less than 0, so -1 can mark a value not yet worked out.
    constexpr float kUnknown = -1.0f;
    float allLayers = kUnknown;
    float oneLayer = kUnknown;
    int32_t cachedLayer = -1;
    for (uint64_t i = 0; i < m_Queue.size();)
    {
        // A copy, because the entry is erased before its fields are used.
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
        // A clone starts when the time left fits within its fade. With a clip of length 2 and a
        // fade of 0.5, it waits at time 1.25, where 0.75 is left, and starts at 1.5.
        if (entry.fadeLength >= remaining)
        {
            m_Queue.erase(m_Queue.begin() + i);
            CrossFade(*entry.state, entry.playMode, false, entry.fadeLength);
            needsSample = true;
            // The start changed which states are enabled, so the cached times are void. The next
            // entry for the layer now sees the new clone's remaining time, which makes queued
            // clips play one after another.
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
    // Unlinking first makes this a full re-evaluation: it moves the node between lists, and leaves
    // it out when a condition below fails.
    m_ManagerNode.Unlink();
    AnimationManager* manager = AnimationManager::Get();
    GameObject* gameObject = GetGameObjectPtr();
    if (!manager || !gameObject || !gameObject->IsActive())
        return;
    // Outside play the frame list is used without looking at the enabled flag, visibility or
    // states.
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
    // Takes at most one renderer per game object, over the whole hierarchy below, inactive objects
    // included.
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
    // The events report changes, so the starting visibility has to be read once here.
    CheckRendererVisibility();
}

void Animation::CheckRendererVisibility()
{
    // One visible renderer is enough; with no renderers at all the component counts as hidden.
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
    // A component that just came back into a list is updated at once instead of waiting for the
    // manager. That update can run event handlers that destroy the component, so it has to stay
    // the last step.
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
        // Another renderer may still be in view, so the whole list decides, whereas a single one
        // becoming visible settles it.
        self.CheckRendererVisibility();
        break;
    case kObjectEventDestroyed:
    {
        dynamic_array<Renderer*>& list = self.m_CullingRenderers;
        for (uint64_t i = 0; i < list.size(); ++i)
        {
            if (static_cast<Object*>(list[i]) == sender)
            {
                // The last entry fills the gap, as order does not matter. The dying renderer must
                // leave the list before the visibility check reads it.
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
        // Version 2 data has a flag in place of the culling type. It is converted ahead of the
        // m_CullingType read below, so a stored type, if present, still wins.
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
