/*
 * Plays an animator controller through a playable graph the Animator creates for itself, and keeps
 * a list of the animation outputs bound to it. The graph's output targets this Animator and takes
 * the controller playable as its source. The bound list feeds the search for controllers, the
 * catch-up evaluation and the pausing of sources. Events from renderers at or below the object
 * decide visibility, which under complete culling pauses or resumes those sources. A changed
 * controller or motion arrives as a message that discards the evaluation built from it. Teardown
 * takes off renderer listeners and detaches outputs before the object goes.
 */
#include "Modules/Animation/Animator.h"
#include <algorithm>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimatorEvaluationData.h"
#include "Modules/Animation/Avatar.h"
#include "Modules/Animation/CalculateAnimatorSkinMatrices.h"
#include "Modules/Animation/Director/AnimationPlayable.h"
#include "Modules/Animation/Director/AnimationPlayableOutput.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Modules/Animation/RuntimeAnimatorController.h"
#include "Modules/Animation/kinora/AvatarRecords.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayableGraph.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/Format.h"

namespace
{
Type gAnimatorType;
// Compared by name: the misspelling is part of what scripts and tools see.
const char kOwnOutputName[] = "AnimatorOuput";
// The graph's time update modes: game time, unscaled game time.
constexpr uint32_t kGraphGameTime = 1;
constexpr uint32_t kGraphUnscaledGameTime = 2;
// The director phases the own graph is prepared in.
constexpr uint32_t kPhaseFixedUpdate = 0;
constexpr uint32_t kPhaseAnimationBegin = 3;
// Renderer events a culling Animator listens to (destruction is kObjectEventDestroyed).
constexpr int32_t kAnimatorRendererVisible = 0;
constexpr int32_t kAnimatorRendererInvisible = 1;

// The first renderer of each object, depth first from the transform.
void CollectRendererIDsBelow(Transform& transform, dynamic_array<int32_t>& out)
{
    // At most one renderer per object is taken. Its instance ID is stored, not its address, so a
    // renderer that has since been destroyed is found missing at lookup and leaves no dangling
    // pointer.
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        if (Component* renderer = gameObject->QueryComponentByType(Renderer::GetClassType()))
            out.push_back(renderer->GetInstanceID());
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectRendererIDsBelow(*transform.GetChild(i), out);
}

// Gives null both for an ID that names no object and for one that names something other than a
// Renderer; the callers pass over such entries.
Renderer* ResolveCullingRenderer(int32_t instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object && object->Is<Renderer>() ? static_cast<Renderer*>(object) : nullptr;
}
} // namespace

template <class TransferFunction>
void AnimatorAvatarReference::Transfer(TransferFunction& transfer)
{
    TransferInstanceIDAsReference(transfer, m_InstanceID);
}

Animator::Animator(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_HasTransformHierarchy(true), m_HasSkeleton(false), m_SkeletonNameHashes(kMemAnimation), m_AvatarName(kMemAnimation)
{
    InitHandleRegistry(m_StreamHandles);
}

Animator::~Animator()
{
    m_AvatarLink.Clear();
    DestroyEvaluationData();
    // Nothing left after the clean-up; an Animator deleted without it must
    // still stop its watched objects from calling back into it.
    ReleaseHandleRegistry(m_StreamHandles);
}

namespace
{
void OnAnimatorControllerModified(Object* receiver, int32_t, MessageData&)
{
    static_cast<Animator*>(receiver)->OnControllerModified();
}

// A motion the bindings were built from changed or went: they are built again at the next bind.
void OnAnimatorMotionChanged(Object* receiver, int32_t, MessageData&)
{
    Animator& animator = *static_cast<Animator*>(receiver);
    animator.FreeSavedDefaultValues();
    animator.ClearEvaluation();
}

void OnAnimatorOverrideClipModified(Object* receiver, int32_t, MessageData&)
{
    static_cast<Animator*>(receiver)->OnOverrideClipModified();
}

// Bindings to script fields follow the script classes, so every Animator is
// bound again once the script assemblies are (re)loaded.
void RebuildAllAnimators()
{
    dynamic_array<Object*> animators(kMemTempAlloc);
    Object::FindObjectsOfType(Animator::GetClassType(), animators);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (Object* animator : animators)
        ids.push_back(animator->GetInstanceID());
    // A rebuild may destroy objects (scripts run), so each is looked up again.
    for (const int32_t id : ids)
        if (Object* object = Object::IDToPointer(id); object && object->Is<Animator>())
            static_cast<Animator*>(object)->RebuildBindings(false);
}

void OnAnimatorAvatarModified(Object* receiver, int32_t, MessageData&)
{
    static_cast<Animator*>(receiver)->OnAvatarModified();
}

// A new renderer has no listener yet, so the whole culling list is built again. Other component
// types, and a null pointer in the message, change nothing.
void OnAnimatorComponentAdded(Object* receiver, int32_t, MessageData& data)
{
    const Component* added = static_cast<Component*>(data.GetPointer());
    if (added && added->Is<Renderer>())
        static_cast<Animator*>(receiver)->SetupVisibilityCulling();
}

void InitializeAnimatorClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&gAnimatorType, kOnDidModifyAnimatorController, &OnAnimatorControllerModified, nullptr);
    handler.RegisterMessageCallback(&gAnimatorType, kOnDidModifyMotion, &OnAnimatorMotionChanged, nullptr);
    handler.RegisterMessageCallback(&gAnimatorType, kOnDidDeleteMotion, &OnAnimatorMotionChanged, AnimationClip::GetClassType());
    handler.RegisterMessageCallback(&gAnimatorType, kOnDidAddComponent, &OnAnimatorComponentAdded, Component::GetClassType());
    handler.RegisterMessageCallback(&gAnimatorType, kOnDidModifyOverrideClip, &OnAnimatorOverrideClipModified, nullptr);
    handler.RegisterMessageCallback(&gAnimatorType, kOnDidModifyAvatar, &OnAnimatorAvatarModified, nullptr);
    // The global callback array outlives this class's set-up, so the check keeps a repeated
    // initialization from rebuilding every Animator twice per script load. CleanupAnimatorClass
    // takes the callback off again.
    CallbackArray<>& rebind = GlobalCallbacks::Get().scriptAssembliesLoaded;
    if (!rebind.IsRegistered(&RebuildAllAnimators))
        rebind.Register(&RebuildAllAnimators);
}

void CleanupAnimatorClass()
{
    GlobalCallbacks::Get().scriptAssembliesLoaded.Unregister(&RebuildAllAnimators);
}
} // namespace

QUARN_IMPLEMENT_CLASS(Animator, Behaviour, 95, .isSealed = true, .initializeClass = &InitializeAnimatorClass,
                      .cleanupClass = &CleanupAnimatorClass)

int32_t Animator::StringToHash(const char* text, uint64_t length)
{
    // Null text hashes to 0. The 32-bit checksum is returned in a signed type, so one with its top
    // bit set comes out negative: 0xFFFFFFFF is returned as -1.
    if (!text)
        return 0;
    return int32_t(Crc32Finish(Crc32UpdateWithTable(Crc32Init(), text, size_t(length))));
}

RuntimeAnimatorController* Animator::GetController() const
{
    return m_Controller;
}

void Animator::SetController(RuntimeAnimatorController* controller)
{
    // Comparing pointers alone is not enough: a reference whose object is gone reads as null yet
    // still holds a nonzero ID. Setting null then finds equal pointers but different IDs, and goes
    // on to clear the stale reference.
    if (controller == GetController() && m_Controller.GetInstanceID() == (controller ? controller->GetInstanceID() : 0))
        return;
    // This must come before m_Controller changes. While the old controller still resolves, only
    // its playable is destroyed, and the graph stays for the next controller to use.
    DestroyControllerPlayable();
    m_Controller = PPtr<RuntimeAnimatorController>(controller);
    // Outside the manager only the reference is stored; AddToManager makes the playable later.
    if (controller && IsAddedToManager())
        CreateControllerPlayable();
}

void Animator::SetCullingMode(int32_t mode)
{
    m_CullingMode = mode;
    SetupVisibilityCulling();
}

void Animator::SetUpdateMode(int32_t mode)
{
    m_UpdateMode = mode;
    // The mode sets two separate things on the graph, its clock here and its phase in
    // ApplyUpdateModeToGraph. Physics mode gives game time in the fixed update phase; unscaled
    // mode gives unscaled time in the animation begin phase.
    if (PlayableGraph* graph = GetOwnGraph())
        graph->SetTimeUpdateMode(mode == kAnimatorUnscaledTimeUpdate ? kGraphUnscaledGameTime : kGraphGameTime);
    ApplyUpdateModeToGraph();
}

void Animator::Reset()
{
    Behaviour::Reset();
    m_CullingMode = kAnimatorAlwaysAnimate;
    m_UpdateMode = kAnimatorNormalUpdate;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
    m_KeepAnimatorControllerStateOnDisable = false;
}

// SetupVisibilityCulling does nothing on an inactive object, so the listeners taken off here
// return only when it runs again on an active one.
void Animator::Deactivate(int32_t mode)
{
    Behaviour::Deactivate(mode);
    ClearEvaluation();
    UnregisterCullingRenderers();
}

// Gives the version that follows the passed one, and never returns 0 or 1. For example 5 gives 6,
// 2147483647 gives -2147483648, -2 gives -1, and -1 gives 2.
int32_t Animator::NextBindingsVersion(int32_t version)
{
    // Counted in unsigned arithmetic: past the largest value it goes on
    // through the negatives, and from -1, 0 or 1 it jumps to 2.
    if (version >= -1 && version <= 1)
        return 2;
    return int32_t(uint32_t(version) + 1u);
}

AnimationPlayableOutput* Animator::GetOwnOutput() const
{
    return static_cast<AnimationPlayableOutput*>(m_Output.GetTarget());
}

// The controller is resolved again here, so a playable whose controller has been destroyed does
// not count; neither does one on an inactive object.
bool Animator::HasControllerPlayable() const
{
    return GetGameObjectPtr() && GetGameObjectPtr()->IsActive() && GetController() && m_ControllerPlayable;
}

void Animator::CreateOwnGraph()
{
    // Without a controller no graph is made, and an existing graph is kept, so a repeated call has
    // no effect.
    if (m_Graph.IsValid() || !GetController())
        return;
    const core::string name = Format("%s.Animator", GetName());
    PlayableGraph* graph = GetDirectorManager().CreateGraph(name.c_str());
    if (!graph)
        return;
    m_Graph = graph->GetHandle();
    AnimationPlayableOutput* output = graph->CreateOutput<AnimationPlayableOutput>(kOwnOutputName);
    m_Output = output->GetHandle();
    output->SetTarget(this);
    // The playable usually does not exist yet when the graph is made; CreateControllerPlayable
    // then connects it to the output itself.
    if (m_ControllerPlayable)
        output->SetSourcePlayable(m_ControllerPlayable);
    graph->SetTimeUpdateMode(m_UpdateMode == kAnimatorUnscaledTimeUpdate ? kGraphUnscaledGameTime : kGraphGameTime);
    ApplyUpdateModeToGraph();
}

void Animator::ApplyUpdateModeToGraph()
{
    if (PlayableGraph* graph = GetOwnGraph())
        graph->SetPhase(m_UpdateMode == kAnimatorAnimatePhysics ? kPhaseFixedUpdate : kPhaseAnimationBegin);
}

void Animator::CreateControllerPlayable()
{
    RuntimeAnimatorController* controller = GetController();
    if (!controller)
        return;
    // The graph has to exist first because it creates the playable. It is fetched again below,
    // since creating it can fail, and in that case nothing else here changes.
    if (!m_Graph.IsValid())
        CreateOwnGraph();
    PlayableGraph* graph = GetOwnGraph();
    if (!graph)
        return;
    if (!m_ControllerPlayable)
    {
        m_ControllerPlayable = graph->CreatePlayable<AnimatorControllerPlayable>();
        m_ControllerPlayable->SetController(controller);
        if (AnimationPlayableOutput* output = GetOwnOutput())
            output->SetSourcePlayable(m_ControllerPlayable);
        // The link ties this Animator to the controller as one of its users. It is made once per
        // playable and cleared whenever m_ControllerPlayable is given up through
        // DestroyControllerPlayable or RemoveBoundOutput.
        controller->LinkUser(m_ControllerLink);
    }
    if (IsAddedToManager() && IsWorldPlaying())
        graph->Play();
}

void Animator::DestroyControllerPlayable()
{
    if (!m_ControllerPlayable)
        return;
    // The member is cleared before the output and graph are touched. A nested call during the
    // teardown then returns at once, and RemoveBoundOutput no longer takes the dying playable for
    // the current one.
    AnimatorControllerPlayable* playable = m_ControllerPlayable;
    m_ControllerPlayable = nullptr;
    m_ControllerLink.Clear();
    if (PlayableGraph* graph = GetOwnGraph())
    {
        // The output lets go of its source before the playable is destroyed, so it is not left
        // pointing at a dead node.
        if (AnimationPlayableOutput* output = GetOwnOutput())
            output->SetSourcePlayable(nullptr);
        graph->DestroyPlayable(playable->GetHandle());
    }
    // The graph is kept as long as a controller is set, ready for a new playable. It goes only
    // when the reference no longer resolves to one.
    if (!GetController())
        DestroyOwnGraph();
}

void Animator::DestroyOwnGraph()
{
    if (!m_Graph.IsValid())
        return;
    // The output drops its target while it still exists, because destroying the graph takes the
    // output with it. The handles are then reset so that m_Graph.IsValid() allows a new graph to
    // be made.
    if (AnimationPlayableOutput* output = GetOwnOutput())
        output->SetTarget(nullptr);
    GetDirectorManager().DestroyGraph(m_Graph);
    m_Graph = kNullPlayableGraphHandle;
    m_Output = kNullPlayableOutputHandle;
    m_ControllerPlayable = nullptr;
}

void Animator::AddToManager()
{
    if (!GetController())
        return;
    if (!m_Graph.IsValid())
        CreateOwnGraph();
    if (!m_ControllerPlayable)
        CreateControllerPlayable();
    // Needed even though CreateControllerPlayable can start the graph: when the playable already
    // exists that call is skipped, and a graph stopped by RemoveFromManager would stay stopped.
    if (PlayableGraph* graph = GetOwnGraph(); graph && IsWorldPlaying())
        graph->Play();
}

// Only stops the graph. The graph and playable stay in place, so AddToManager can start them again
// without building anything.
void Animator::RemoveFromManager()
{
    if (PlayableGraph* graph = GetOwnGraph())
        graph->Stop();
}

void Animator::AwakeFromLoad(int32_t mode)
{
    Behaviour::AwakeFromLoad(mode);
    RebuildBindings();
}

void Animator::SetupVisibilityCulling()
{
    if (!GetGameObjectPtr() || !GetGameObjectPtr()->IsActive())
        return;
    // Old listeners go first, since this runs again on each change of culling mode or added
    // renderer; otherwise a renderer would hold the same callback twice. It also empties the list
    // before the collection appends to it.
    UnregisterCullingRenderers();
    if (m_CullingMode == kAnimatorAlwaysAnimate)
    {
        m_Visible = true;
        return;
    }
    if (Transform* root = GetGameObjectPtr()->GetTransformPtr())
        CollectRendererIDsBelow(*root, m_CullingRenderers);
    for (const int32_t id : m_CullingRenderers)
        if (Renderer* renderer = ResolveCullingRenderer(id))
            renderer->AddEvent(&Animator::OnRendererEvent, this);
    m_Visible = IsAnyRendererVisible();
}

void Animator::UnregisterCullingRenderers()
{
    for (const int32_t id : m_CullingRenderers)
        if (Renderer* renderer = ResolveCullingRenderer(id))
            renderer->RemoveEvent(&Animator::OnRendererEvent, this);
    m_CullingRenderers.clear();
}

bool Animator::IsAnyRendererVisible() const
{
    // A renderer counts only if it still exists, has a scene handle (0 or more) and is visible.
    // With an empty list the answer is false, so a culling Animator without renderers starts out
    // invisible.
    for (const int32_t id : m_CullingRenderers)
        if (const Renderer* renderer = ResolveCullingRenderer(id); renderer && renderer->GetSceneHandle() >= 0 && renderer->IsVisibleInScene())
            return true;
    return false;
}

void Animator::SetVisible(bool visible)
{
    // The change is worked out before m_Visible is overwritten. The flag is stored even outside
    // the manager, where the rest is skipped, so later decisions see the current visibility.
    const bool becameVisible = visible && !m_Visible;
    m_Visible = visible;
    if (!IsAddedToManager())
        return;
    const TimeManager* time = GetTimeManagerPtr();
    // The catch-up runs only on a change from hidden to visible, and not while the delta time is
    // 0, as when the game is paused. EnsureBound must come before m_Evaluation is read, as it
    // supplies the evaluation data.
    if (becameVisible && time && time->GetDeltaTime() != 0.0f && EnsureBound() && m_Evaluation->m_AvatarMemory)
    {
        // Caught up at once, so it is not seen in a stale pose for a frame.
        bool& firstEvaluation = m_Evaluation->m_AvatarMemory->m_FirstFrame;
        // Read before the next line sets the same flag through the reference; the other way round,
        // prepare would always be true. With complete culling off and the flag at false, prepare
        // is false, and the flag is then set to true for the update.
        const bool prepare = m_CullingMode == kAnimatorCullCompletely || firstEvaluation;
        firstEvaluation = true;
        m_Evaluation->m_AvatarMemory->m_TransformsWritten = false;
        // The live outputs are copied to a local list, so the update works from its own array even
        // if m_BoundPlayables changes meanwhile. Handles whose output is gone are left out.
        dynamic_array<PlayableOutput*> outputs(kMemTempAlloc);
        for (const AnimatorBoundPlayable& bound : m_BoundPlayables)
            if (PlayableOutput* output = bound.m_Output.GetTarget())
                outputs.push_back(output);
        const int32_t id = GetInstanceID();
        UpdateAnimators(outputs.data(), uint32_t(outputs.size()), prepare, true, true);
        // The update can destroy this Animator. The ID was saved beforehand and is looked up
        // statically, so no member is read until the object is known to be still here.
        if (Object::IDToPointer(id) != this)
            return;
    }
    UpdateSourcePlayState();
}

void Animator::UpdateSourcePlayState()
{
    if (!IsWorldPlaying())
        return;
    // Pausing needs both complete culling and invisibility; in any other combination each live
    // source is set to play.
    const bool pause = m_CullingMode == kAnimatorCullCompletely && !m_Visible;
    for (const AnimatorBoundPlayable& bound : m_BoundPlayables)
    {
        Playable* source = GetPlayableFromHandle(bound.m_Source);
        if (!source)
            continue;
        if (pause)
            source->Pause();
        else
            source->Play();
    }
}

void Animator::OnRendererEvent(void* userData, Object* sender, int32_t eventKind)
{
    Animator& self = *static_cast<Animator*>(userData);
    switch (eventKind)
    {
        case kAnimatorRendererVisible:
            self.SetVisible(true);
            break;
        case kAnimatorRendererInvisible:
            // One renderer going out of view does not hide the Animator while another is still
            // seen. With two renderers and one leaving, this passes true, and as m_Visible was
            // already true no catch-up runs.
            self.SetVisible(self.IsAnyRendererVisible());
            break;
        case kObjectEventDestroyed:
        {
            // The dying renderer leaves the list before visibility is asked, so it cannot count as
            // visible. The last entry fills its place, as order does not matter here: taking 5
            // from 5, 7, 9 leaves 9, 7.
            dynamic_array<int32_t>& list = self.m_CullingRenderers;
            const int32_t id = sender ? sender->GetInstanceID() : 0;
            for (uint64_t i = 0; i < list.size(); ++i)
            {
                if (list[i] == id)
                {
                    list[i] = list.back();
                    list.pop_back();
                    break;
                }
            }
            self.SetVisible(self.IsAnyRendererVisible());
            break;
        }
        default:
            break;
    }
}

void Animator::AddBoundOutput(AnimationPlayableOutput& output)
{
    // An output is listed once, told apart by its address; adding it again changes nothing.
    for (const AnimatorBoundPlayable& bound : m_BoundPlayables)
        if (bound.m_OutputObject == &output)
            return;
    AnimatorBoundPlayable record;
    record.m_Output = output.GetHandle();
    record.m_OutputObject = &output;
    Playable* source = output.GetSourcePlayable();
    record.m_Source = source ? source->GetHandle() : kNullPlayableHandle;
    // A negative source port, such as -1, becomes 0 and so means the first output.
    record.m_SourcePort = std::max(output.GetSourceOutputPort(), 0);
    m_BoundOutputsNeedRebind = true;
    // An output without a source is still listed, so it can be removed or released later, but it
    // brings no controllers and leaves the existing controller bindings alone.
    if (!source)
    {
        m_BoundPlayables.push_back(record);
        return;
    }
    // The record fed by the Animator's own controller goes to the front, so it comes before other
    // outputs when controllers are collected; the rest follow in the order they were added.
    if (source == m_ControllerPlayable)
        m_BoundPlayables.insert(m_BoundPlayables.begin(), record);
    else
        m_BoundPlayables.push_back(record);
    // The bindings are dropped because the set of controllers may change. The new source is then
    // paused or played to match the present culling, and the controller list is gathered from the
    // updated records.
    ClearControllerBindings();
    UpdateSourcePlayState();
    CollectControllerPlayables();
}

void Animator::RemoveBoundOutput(AnimationPlayableOutput& output)
{
    auto it = std::find_if(m_BoundPlayables.begin(), m_BoundPlayables.end(),
                           [&](const AnimatorBoundPlayable& bound) { return bound.m_OutputObject == &output; });
    if (it == m_BoundPlayables.end())
        return;
    // Copied before the erase, which invalidates the iterator. The erase keeps the order of the
    // other records, so a front entry for the own controller stays in front.
    const HPlayable source = it->m_Source;
    m_BoundPlayables.erase(it);
    m_BoundOutputsNeedRebind = true;
    if (source.IsNull())
        return;
    // Once its output is detached, the own playable is forgotten here but not destroyed; the graph
    // that made it still owns it.
    if (m_ControllerPlayable && source.GetTarget() == m_ControllerPlayable)
    {
        m_ControllerPlayable = nullptr;
        m_ControllerLink.Clear();
    }
    CollectControllerPlayables();
}

void Animator::RefreshBoundOutput(AnimationPlayableOutput& output)
{
    // This only ever raises the rebind flag. An unchanged subtree, or an output without an
    // animation source, leaves an earlier request standing.
    const AnimationPlayable* root = output.GetResolvedSource();
    if (root && AnimationPlayable::SubtreeHasInputsChanged(*root))
        m_BoundOutputsNeedRebind = true;
}

// Rebuilds the flat list of controllers reachable from the bound sources. The list holds plain
// pointers, so it has to be gathered again whenever a source is added or removed, as
// AddBoundOutput and RemoveBoundOutput do.
void Animator::CollectControllerPlayables()
{
    m_ControllerPlayables.clear();
    dynamic_array<AnimationPlayable*> found(kMemTempAlloc);
    for (const AnimatorBoundPlayable& bound : m_BoundPlayables)
    {
        Playable* source = GetPlayableFromHandle(bound.m_Source);
        // A graph with a cycle is passed over, because a walk from node to input could go round in
        // it without end.
        if (!source || !source->GetGraph() || source->GetGraph()->HasCycle())
            continue;
        // A source that is not an animation node itself, such as one of another data type in front
        // of it, is followed through the recorded port to the animation node feeding it.
        AnimationPlayable* node = source->GetDataType() == kPlayableDataAnimation ? static_cast<AnimationPlayable*>(source)
                                                                                   : AnimationPlayable::GetAnimationInput(source, bound.m_SourcePort);
        if (node)
            node->GatherControllers(found);
    }
    for (AnimationPlayable* node : found)
    {
        AnimatorControllerPlayable* controller = AnimationPlayable::NodeAs<AnimatorControllerPlayable>(node);
        if (!controller)
            continue;
        m_ControllerPlayables.push_back(controller);
        // Raised here but never lowered: controllers of 2 and 5 layers bring a value of 3 up to 5.
        m_MaxLayerCount = std::max(m_MaxLayerCount, controller->GetLayerCount());
    }
}

// The playable is destroyed too, since it was made from the old controller data. The controller
// normally still resolves at this point, so the graph survives.
void Animator::OnControllerModified()
{
    FreeSavedDefaultValues();
    ClearEvaluation();
    DestroyControllerPlayable();
}

// The evaluation goes first, then the handles and listeners through which other objects reach this
// one, and only then the playable and graph. The base class comes last, while its own state is
// still needed by the steps above.
void Animator::CleanupBeforeDelete()
{
    ClearEvaluation();
    ReleaseHandleRegistry(m_StreamHandles);
    FreeSavedDefaultValues();
    UnregisterCullingRenderers();
    DestroyControllerPlayable();
    // Called explicitly because DestroyControllerPlayable keeps the graph while a controller is
    // set, and returns early when there is no playable.
    DestroyOwnGraph();
    // Each release detaches the output, which takes it off the list.
    const dynamic_array<AnimatorBoundPlayable> bound(m_BoundPlayables);
    // The handle is tested before the stored address is used: outputs that went with a destroyed
    // graph are still in this copy, and their addresses must not be followed.
    for (const AnimatorBoundPlayable& record : bound)
        if (record.m_Output.IsValid())
            record.m_OutputObject->ReleaseReferencesTo(this);
    m_BoundPlayables.clear_dealloc();
    Behaviour::CleanupBeforeDelete();
}

// Copies the name and hashes, so the caller's array may go afterwards. The separate flag tells a
// skeleton with no nodes from no skeleton, which the hash count alone could not do.
void Animator::SetAvatarSkeleton(const core::string& avatarName, const uint32_t* nodeNameHashes, uint64_t count)
{
    m_AvatarName.assign(avatarName.c_str(), avatarName.size());
    m_SkeletonNameHashes.clear();
    m_SkeletonNameHashes.insert(m_SkeletonNameHashes.end(), nodeNameHashes, count);
    m_HasSkeleton = true;
}

void Animator::ClearAvatarSkeleton()
{
    m_AvatarName.clear();
    m_SkeletonNameHashes.clear_dealloc();
    m_HasSkeleton = false;
}

// Adapts the general skinning input to the Animator's own job and passes its result back as
// success or failure.
bool Animator::SkinningHook(const SkinPoseJobInput& input)
{
    return CalculateAnimatorSkinMatrices(MakeAnimatorSkinMatricesJob(input));
}

// The avatar skeleton table is play state and is not stored.
template <class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    // A remapping pass is concerned with object references only. The avatar and controller are the
    // references held here, so the plain values below are skipped.
    if constexpr (TransferFunction::IsRemapping())
        return;
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kNotAnimatableFlag);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kNotAnimatableFlag);
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // Older data said whether the Animator updates with physics.
        if (transfer.IsVersionAtMost(2))
        {
            bool animatePhysics = m_UpdateMode == kAnimatorAnimatePhysics;
            // Missing, it keeps the stored update mode.
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            m_UpdateMode = animatePhysics ? kAnimatorAnimatePhysics : kAnimatorNormalUpdate;
        }
    }
    // Pads the stream after the run of bools. The order of the transfers and the places of both
    // Align calls form the binary layout, so moving one makes existing data read wrongly.
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kNotAnimatableFlag);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization", kNotAnimatableFlag);
    transfer.Transfer(m_KeepAnimatorControllerStateOnDisable, "m_KeepAnimatorControllerStateOnDisable", kNotAnimatableFlag);
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(Animator)
