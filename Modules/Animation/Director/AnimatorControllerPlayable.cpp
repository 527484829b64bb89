/*
 * Runs an animator controller inside a playable graph: it evaluates the controller's state
 * machines each frame and blends their clips layer by layer. SetController or Rebuild calls
 * BuildRecords, which allocates the controller memory and builds a layer mixer with one state
 * machine mixer per layer, then BuildBehaviours, which needs that memory. PrepareFrame advances
 * the state machines and pushes layer weights into the mixer. BindBuffers maps float curves to
 * parameters, and the root motion pass uses that map to write curve results back into the
 * parameter values. The methods share m_Memory, the motion set tables and m_ParameterCurveMap, and
 * teardown empties them so that later calls return early.
 */
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/Director/AnimationBlendTreePlayable.h"
#include "Modules/Animation/Director/AnimationClipPlayable.h"
#include "Modules/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Modules/Animation/Director/AnimationPosePlayable.h"
#include "Modules/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Modules/Animation/RuntimeAnimatorController.h"
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Modules/Animation/kinora/ControllerMemory.h"
#include "Modules/Animation/kinora/StateMachine.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Director/PlayableGraph.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Modules/Animation/Director/AnimatorControllerPlayable";
// The persistent class id of the Animator: float curves bound to it drive parameters.
constexpr int32_t kAnimatorClassID = 95;
// Behaviour copies are neither saved nor shown.
constexpr uint32_t kBehaviourCopyHideFlags = 61;

// Does no bounds check: the index must be below m_LayerCount, as it is in the loops that call
// this.
const kinora::LayerConstant& Layer(const kinora::ControllerConstant& constant, uint32_t index)
{
    return *constant.m_LayerArray[index];
}

// The index must be below m_StateMachineCount. A layer's m_StateMachineIndex can lie outside that
// range, so BuildRecords compares it with the count before using it.
const kinora::StateMachineConstant& Machine(const kinora::ControllerConstant& constant, uint32_t index)
{
    return *constant.m_StateMachineArray[index];
}

// The behaviour's script class is marked to be shared by all Animators.
bool IsSharedBehaviour(const KavexBehaviour& behaviour)
{
    // A behaviour without a script cache counts as not shared, so callers test HasManagedClass as
    // well before they clone or destroy it.
    const KavexScriptCache* cache = behaviour.GetScriptRef().GetCache();
    return cache && cache->isSharedBetweenAnimators;
}

bool HasManagedClass(const KavexBehaviour& behaviour)
{
    const KavexScriptCache* cache = behaviour.GetScriptRef().GetCache();
    return cache && cache->klass;
}

// Input 0 of a state machine mixer carries the current state's tree and input 1 the next state's.
// Callers test the result for null, since an input can hold a pose node instead of a tree.
AnimationBlendTreePlayable* StateTree(const Playable* mixer, int32_t input)
{
    return AnimationPlayable::NodeAs<AnimationBlendTreePlayable>(AnimationPlayable::GetAnimationInput(mixer, input));
}
} // namespace

AnimatorControllerPlayable::AnimatorControllerPlayable() : m_BehaviourPlayer(this)
{
    m_NodeKind = kNodeKind;
}

// Frees only what this node allocated itself. The subgraph and the behaviour copies are destroyed
// in Cleanup, not here.
AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    UnbindBuffers();
    ReleaseMemory();
}

Object* AnimatorControllerPlayable::GetAsset()
{
    return m_Controller;
}

ScriptingClassPtr AnimatorControllerPlayable::GetPlayableType() const
{
    return GetAnimationPlayableClass("AnimatorControllerPlayable");
}

// Matches the exact class only: a base class of the playable type gives false, and so does null.
bool AnimatorControllerPlayable::IsPlayableOfType(ScriptingClassPtr klass) const
{
    return klass && klass == GetPlayableType();
}

// The subgraph goes first, while the graph can still be reached, and the base class cleanup comes
// last. Each step empties the members it handles, so the UnbindBuffers call in the destructor
// finds nothing left to do.
void AnimatorControllerPlayable::Cleanup()
{
    DestroySubGraph();
    DestroyBehaviours();
    UnbindBuffers();
    ReleaseMemory();
    AnimationPlayable::Cleanup();
}

// The layer argument is ignored: one description covers the whole controller.
const StateMachineBehaviourVectorDescription* AnimatorControllerPlayable::GetBehaviourVectorDescription(int32_t) const
{
    return m_Controller ? &m_Controller->GetStateMachineBehaviourVectorDescription() : nullptr;
}

// m_MotionSetStarts holds running totals with one extra entry at the end, so a count is the
// difference of two neighbours. With machines of 2, 1 and 3 motion sets the table is 0, 2, 3, 6,
// and machine 1 gets 3 - 2 = 1. After DestroySubGraph the table is empty and the count is 0.
uint32_t AnimatorControllerPlayable::MotionSetCount(uint32_t stateMachine) const
{
    if (stateMachine + 1 >= m_MotionSetStarts.size())
        return 0;
    return m_MotionSetStarts[stateMachine + 1] - m_MotionSetStarts[stateMachine];
}

// Returns a pointer into m_MotionSetMixers, not a copy, so it must be fetched again after a
// rebuild or DestroySubGraph. The state machine code receives it as the output's mixer array.
kinora::StateMachineMixer** AnimatorControllerPlayable::MotionSetMixers(uint32_t stateMachine)
{
    return MotionSetCount(stateMachine) ? m_MotionSetMixers.data() + m_MotionSetStarts[stateMachine] : nullptr;
}

// Can return null for a valid motion set too, when no layer claimed that slot during BuildRecords.
// The downcast holds because BuildRecords is the one place that fills the slots, and it stores
// only state machine mixers.
AnimationStateMachineMixerPlayable* AnimatorControllerPlayable::GetStateMachineMixer(uint32_t stateMachine, uint32_t motionSet) const
{
    if (motionSet >= MotionSetCount(stateMachine))
        return nullptr;
    return static_cast<AnimationStateMachineMixerPlayable*>(m_MotionSetMixers[m_MotionSetStarts[stateMachine] + motionSet]);
}

// Setting the same controller again does nothing; Rebuild is the way to rebuild for an unchanged
// pointer. The order matters: BuildRecords reads m_Controller, and BuildBehaviours returns early
// until the records are valid. A null controller tears down the old records and leaves the node
// eligible for jobs.
void AnimatorControllerPlayable::SetController(RuntimeAnimatorController* controller)
{
    if (controller == m_Controller)
        return;
    m_Controller = controller;
    BuildRecords();
    BuildBehaviours();
    MarkNeedsReallocation(*this);
    SetJobEligible(!controller || controller->HasMultiThreadedStateMachine());
}

void AnimatorControllerPlayable::Rebuild()
{
    BuildRecords();
    BuildBehaviours();
}

// Destroying the layer mixer's subgraph takes the state machine mixers below it along, so the
// motion set tables that point to them must be emptied in the same step.
void AnimatorControllerPlayable::DestroySubGraph()
{
    if (m_LayerMixer)
    {
        if (PlayableGraph* graph = GetGraph())
            graph->DestroySubgraph(m_LayerMixer->GetHandle());
        m_LayerMixer = nullptr;
    }
    m_MotionSetMixers.clear_dealloc();
    m_MotionSetStarts.clear_dealloc();
}

// The workspace, memory and playback belong to this node and come from m_NodeAllocator. The
// constant belongs to the controller asset, so its pointer is only dropped.
void AnimatorControllerPlayable::ReleaseMemory()
{
    kinora::DestroyControllerWorkspace(m_Memory.m_Workspace, m_NodeAllocator);
    kinora::DestroyControllerMemory(m_Memory.m_ControllerMemory, m_NodeAllocator);
    kinora::DestroyControllerPlayback(m_Memory.m_Playback, m_NodeAllocator);
    m_Memory.m_Workspace = nullptr;
    m_Memory.m_ControllerMemory = nullptr;
    m_Memory.m_Playback = nullptr;
    m_Memory.m_Constant = nullptr;
    m_Memory.m_ClipLengths.clear_dealloc();
}

// Several layers can share one state machine, each with its own motion set; the layer with motion
// set 0 owns the machine. If layers 0 and 2 use machine 0 with sets 0 and 1, the result for
// machine 0 is layer 0. The result is -1 when no layer owns the machine, so callers must handle
// that before indexing per-layer arrays.
int32_t AnimatorControllerPlayable::OwningLayer(uint32_t stateMachine) const
{
    const kinora::ControllerConstant& constant = *m_Memory.m_Constant;
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
        if (Layer(constant, i).m_StateMachineIndex == stateMachine && Layer(constant, i).m_StateMachineSynchronizedLayerIndex == 0)
            return int32_t(i);
    return -1;
}

// Rebuilds the runtime state from scratch, so state machine progress and parameter values held in
// the old memory are lost. Old buffers, nodes and memory go first, which means that each early
// return below leaves an empty controller, not a mix of old and new records.
void AnimatorControllerPlayable::BuildRecords()
{
    UnbindBuffers();
    DestroySubGraph();
    ReleaseMemory();
    PlayableGraph* graph = GetGraph();
    if (!m_Controller || !graph)
        return;
    const AnimationSetBindings* bindings = m_Controller->GetAnimationSetBinding();
    const kinora::ControllerConstant* constant = m_Controller->GetControllerConstant(true);
    if (!constant)
    {
        const core::string message = Format("The Animator Controller (%s) you have used is not valid. Animations will not play", m_Controller->GetName());
        LogEntry entry = MakeLogEntry(message.c_str(), kLogModeAssetWarning, kSourceFile, __LINE__);
        entry.instanceID = m_Controller->GetInstanceID();
        SubmitLogEntry(entry);
        return;
    }
    m_Memory.m_Constant = constant;
    m_Memory.m_Playback = kinora::CreateControllerPlayback(*constant, m_NodeAllocator);
    m_Memory.m_ControllerMemory = kinora::CreateControllerMemory(*constant, m_NodeAllocator);
    m_Memory.m_Workspace = kinora::CreateControllerWorkspace(*constant, m_NodeAllocator);
    // If one of the three allocations failed, the others are released too, so that no later method
    // meets a half-built record.
    if (!m_Memory.m_Playback || !m_Memory.m_ControllerMemory || !m_Memory.m_Workspace)
    {
        ReleaseMemory();
        return;
    }
    const kinora::AnimationSet* clipTable = bindings ? bindings->animationSet : nullptr;
    if (clipTable)
    {
        // Lengths share their index with the clip table. An entry without a clip keeps length 0,
        // so the indices stay aligned.
        m_Memory.m_ClipLengths.resize_filled(clipTable->m_ClipCount, 0.0f);
        for (uint32_t i = 0; i < clipTable->m_ClipCount; ++i)
            if (const AnimationClip* clip = clipTable->m_ClipConstant[i].m_Clip)
                m_Memory.m_ClipLengths[i] = clip->GetClipDuration();
    }

    m_LayerMixer = graph->CreatePlayable<AnimationLayerMixerPlayable>();
    // Passing -1 adds a new input, while 0 reuses the existing one. The first build adds input 0
    // and later builds connect to it again, since PrepareFrame and SnapshotPass expect the layer
    // mixer at input 0.
    ConnectInternal(m_LayerMixer, this, 0, GetInputCount() == 0 ? -1 : 0);

    kinora::ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    kinora::ControllerWorkspace& workspace = *m_Memory.m_Workspace;
    // Running totals give each state machine a consecutive range in one flat mixer array. The
    // slots start as null and are filled in the layer loop below.
    m_MotionSetStarts.resize_filled(constant->m_StateMachineCount + 1, 0);
    for (uint32_t j = 0; j < constant->m_StateMachineCount; ++j)
        m_MotionSetStarts[j + 1] = m_MotionSetStarts[j] + Machine(*constant, j).m_SynchronizedLayerCount;
    m_MotionSetMixers.resize_filled(m_MotionSetStarts[constant->m_StateMachineCount], nullptr);

    for (uint32_t i = 0; i < constant->m_LayerCount; ++i)
    {
        const kinora::LayerConstant& layer = Layer(*constant, i);
        const uint32_t j = layer.m_StateMachineIndex;
        // A mixer is created even for a layer without a valid state machine. Otherwise the input
        // numbers of the layer mixer would no longer match the layer indices.
        AnimationStateMachineMixerPlayable* mixer = graph->CreatePlayable<AnimationStateMachineMixerPlayable>();
        const uint32_t leaves = j < constant->m_StateMachineCount ? workspace.m_StateMachineWorkspaces[j]->m_LeafCapacity : 0;
        for (int32_t side = 0; side < 2; ++side)
        {
            // Each layer has two trees, so that the current and the next state can play at once
            // during a transition. A tree has one clip input for each leaf the machine can need,
            // followed by a pose input: with 3 leaves, inputs 0 to 2 are clips and input 3 is the
            // pose.
            AnimationBlendTreePlayable* tree = graph->CreatePlayable<AnimationBlendTreePlayable>();
            for (uint32_t k = 0; k < leaves; ++k)
                ConnectInternal(graph->CreatePlayable<AnimationClipPlayable>(), tree, 0, -1);
            ConnectInternal(graph->CreatePlayable<AnimationPosePlayable>(), tree, 0, -1);
            // Nothing plays until the state machine binds a state.
            for (int32_t k = 0; k < tree->GetInputCount(); ++k)
                tree->SetInputWeight(k, 0.0f);
            ConnectInternal(tree, mixer, 0, -1);
        }
        ConnectInternal(graph->CreatePlayable<AnimationPosePlayable>(), mixer, 0, -1);
        ConnectInternal(mixer, m_LayerMixer, 0, -1);
        m_LayerMixer->SetInputWeight(int32_t(i), i == 0 ? 1.0f : memory.m_LayerWeights[i]);
        // The pose node was connected after both trees and therefore sits at input 2. At the start
        // the current state's tree has the full weight, and the next state and the pose have none.
        mixer->SetPoseInputIndex(2);
        mixer->SetInputWeight(0, 1.0f);
        mixer->SetInputWeight(1, 0.0f);
        mixer->SetInputWeight(2, 0.0f);
        if (j >= constant->m_StateMachineCount)
            continue;
        memory.m_StateMachineMemory[j]->m_InterruptionPoseActive = false;
        // Layers that share a machine store their mixers in different slots of its range, so the
        // machine can drive one mixer for each motion set.
        if (layer.m_StateMachineSynchronizedLayerIndex < MotionSetCount(j))
            m_MotionSetMixers[m_MotionSetStarts[j] + layer.m_StateMachineSynchronizedLayerIndex] = mixer;
    }

    // Needs a loop of its own after the layer loop: layers sharing a machine need not be
    // neighbours, and InitializeStateMachine receives the machine's whole mixer range.
    for (uint32_t j = 0; j < constant->m_StateMachineCount; ++j)
    {
        if (workspace.m_ConsumedTriggers)
            std::fill_n(workspace.m_ConsumedTriggers, workspace.m_ConsumedTriggerCount, uint8_t(0));
        // The timing weights sit in one buffer shared by the state machines, so it must be
        // refilled for machine j right before that machine is initialized.
        FillTimingWeights(j);
        kinora::StateMachineWorkspace& machineWorkspace = *workspace.m_StateMachineWorkspaces[j];
        machineWorkspace.m_ValuesConstant = constant->m_Values.Get();
        machineWorkspace.m_ConsumedTriggers = workspace.m_ConsumedTriggers;
        kinora::StateMachineOutput& output = *workspace.m_StateMachineOutputs[j];
        output.m_Mixers = MotionSetMixers(j);
        kinora::StateMachineInput input;
        input.m_ClipTable = clipTable;
        input.m_ClipLengths = m_Memory.m_ClipLengths.data();
        input.m_ClipCount = uint32_t(m_Memory.m_ClipLengths.size());
        input.m_Values = memory.m_Values.Get();
        input.m_MotionSetTimingWeights = workspace.m_MotionSetTimingWeights;
        input.m_UpdateStage = memory.m_UpdateStage;
        input.m_BehaviourPlayer = &m_BehaviourPlayer;
        // A machine without an owning layer gives -1, which becomes layer 0 here.
        input.m_LayerIndex = std::max(OwningLayer(j), 0);
        kinora::InitializeStateMachine(Machine(*constant, j), input, output, *memory.m_StateMachineMemory[j], machineWorkspace);
    }
    UpdateLayerWeights();
}

// Fills the shared buffer with how much each motion set of one machine counts for its timing. Set
// 0 counts 1, and a synchronized layer counts its layer weight only if it is marked to affect
// timing. With layer 0 on set 0 and a marked layer of weight 0.3 on set 1, the buffer starts 1,
// 0.3; without the mark it starts 1, 0. The method is const but overwrites the workspace.
void AnimatorControllerPlayable::FillTimingWeights(uint32_t stateMachine) const
{
    const kinora::ControllerConstant& constant = *m_Memory.m_Constant;
    kinora::ControllerWorkspace& workspace = *m_Memory.m_Workspace;
    if (!workspace.m_MotionSetTimingWeights)
        return;
    std::fill_n(workspace.m_MotionSetTimingWeights, workspace.m_MotionSetTimingWeightCount, 0.0f);
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
    {
        const kinora::LayerConstant& layer = Layer(constant, i);
        const uint32_t motionSet = layer.m_StateMachineSynchronizedLayerIndex;
        if (layer.m_StateMachineIndex != stateMachine || motionSet >= workspace.m_MotionSetTimingWeightCount)
            continue;
        float weight = 0.0f;
        if (motionSet == 0)
            weight = 1.0f;
        else if (layer.m_SyncedLayerAffectsTiming)
            weight = m_Memory.m_ControllerMemory->m_LayerWeights[i];
        workspace.m_MotionSetTimingWeights[motionSet] = weight;
    }
}

// The blend weight of an upper layer is its stored weight times the automatic weight in the
// machine memory: 0.5 stored and 0.5 automatic give an input weight of 0.25. SetLayerWeight
// receives the stored 0.5 alone. A layer without a valid state machine or motion set has an
// automatic weight of 0, so it adds nothing unless it is the base layer.
void AnimatorControllerPlayable::UpdateLayerWeights()
{
    if (!IsValid() || !m_LayerMixer)
        return;
    const kinora::ControllerConstant& constant = *m_Memory.m_Constant;
    const kinora::ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
    {
        const kinora::LayerConstant& layer = Layer(constant, i);
        const float w = memory.m_LayerWeights[i];
        float automatic = 0.0f;
        if (layer.m_StateMachineIndex < constant.m_StateMachineCount)
        {
            const kinora::StateMachineMemory& machine = *memory.m_StateMachineMemory[layer.m_StateMachineIndex];
            if (layer.m_StateMachineSynchronizedLayerIndex < machine.m_MotionSetCount)
                automatic = machine.m_SynchronizedLayerAutoWeightArray[layer.m_StateMachineSynchronizedLayerIndex];
        }
        // The base layer always weighs 1, whatever its stored weight.
        m_LayerMixer->SetInputWeight(int32_t(i), i == 0 ? 1.0f : w * automatic);
        m_LayerMixer->SetLayerWeight(int32_t(i), i == 0 ? 1.0f : w);
        m_LayerMixer->SetLayerAdditive(int32_t(i), layer.m_LayerBlendingMode == 1);
    }
}

void AnimatorControllerPlayable::PrepareFrame(const PlayableTraversalContext& context)
{
    // Restored memory is left as it is: the state machines are not advanced while m_Restored is
    // set.
    if (!IsValid() || !m_LayerMixer || GetInput(0) != m_LayerMixer || m_Memory.m_ControllerMemory->m_Restored)
        return;
    const float deltaTime = context.frameInfo ? float(context.frameInfo->deltaTime) : 0.0f;
    kinora::ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    // The stage leaves 0 on the first frame with a nonzero time step, so evaluations with zero
    // time keep it at 0. It must change before PrepareStateMachines, which copies it into each
    // machine's input.
    if (memory.m_UpdateStage == 0 && deltaTime != 0.0f)
        memory.m_UpdateStage = 1;
    PrepareStateMachines(deltaTime);
    Playable* top = FindTopAnimationNode(context.playable, kPlayableDataAnimation);
    if (!top)
        return;
    // The requests go to the topmost animation node above this playable, not to this node. An
    // unbound controller asks for reallocation too, so a rebuild that released the buffers leads
    // to a new binding.
    AnimationPlayable& node = *static_cast<AnimationPlayable*>(top);
    if (m_NeedsReallocation || !m_Bound || m_SubtreeNeedsReallocation)
        node.m_SubtreeNeedsReallocation = 1;
    if (m_SnapshotNeeded)
        node.m_SnapshotNeeded = 1;
}

void AnimatorControllerPlayable::PrepareStateMachines(float deltaTime)
{
    // Cleared before the validity test, so a request from an earlier frame cannot survive in a
    // controller that is no longer valid.
    m_SnapshotNeeded = 0;
    if (!IsValid())
        return;
    const kinora::ControllerConstant& constant = *m_Memory.m_Constant;
    kinora::ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    kinora::ControllerWorkspace& workspace = *m_Memory.m_Workspace;
    // Cleared once for the frame, not once per machine: the flags collect what the machines
    // consume and are read after the loop.
    if (workspace.m_ConsumedTriggers)
        std::fill_n(workspace.m_ConsumedTriggers, workspace.m_ConsumedTriggerCount, uint8_t(0));
    const AnimationSetBindings* bindings = m_Controller ? m_Controller->GetAnimationSetBinding() : nullptr;
    for (uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
    {
        FillTimingWeights(i);
        const int32_t layer = OwningLayer(i);
        kinora::StateMachineInput input;
        input.m_DeltaTime = deltaTime;
        input.m_ClipTable = bindings ? bindings->animationSet : nullptr;
        input.m_ClipLengths = m_Memory.m_ClipLengths.data();
        input.m_ClipCount = uint32_t(m_Memory.m_ClipLengths.size());
        input.m_SpeedMultiplier = m_Memory.m_Playback->m_SpeedMultiplier;
        input.m_Values = memory.m_Values.Get();
        input.m_MotionSetTimingWeights = workspace.m_MotionSetTimingWeights;
        // Goto requests are stored per layer, not per state machine. Without an owning layer there
        // is no entry to point to, so the machine gets null, while m_LayerIndex falls back to 0.
        input.m_GotoStateInfo = layer >= 0 ? &m_Memory.m_Playback->m_GotoStateInfos[layer] : nullptr;
        input.m_LayerIndex = std::max(layer, 0);
        input.m_UpdateStage = memory.m_UpdateStage;
        input.m_BehaviourPlayer = &m_BehaviourPlayer;
        kinora::StateMachineWorkspace& machineWorkspace = *workspace.m_StateMachineWorkspaces[i];
        machineWorkspace.m_ValuesConstant = constant.m_Values.Get();
        machineWorkspace.m_ConsumedTriggers = workspace.m_ConsumedTriggers;
        kinora::StateMachineOutput& output = *workspace.m_StateMachineOutputs[i];
        output.m_Mixers = MotionSetMixers(i);
        kinora::StateMachineMemory& machineMemory = *memory.m_StateMachineMemory[i];
        kinora::EvaluateStateMachine(Machine(constant, i), input, output, machineMemory, machineWorkspace);
        if (machineMemory.m_InterruptionPoseActive || output.m_FallbackInputUsed)
            m_SnapshotNeeded = 1;
        machineMemory.m_RebindMotions = false;
        // A behaviour tore the controller down: nothing more runs this frame.
        if (kinora::BehaviourPlayerInvalid(input))
            return;
    }
    // Only the triggers a transition consumed are reset; the others stay set.
    kinora::ValueArray& values = *memory.m_Values;
    // The trigger flags share their index with the bool parameters. Clearing them only after the
    // loop keeps a trigger that one machine consumed from being reset here before the next machine
    // has run.
    for (uint32_t b = 0; b < workspace.m_ConsumedTriggerCount && b < values.m_BoolCount; ++b)
        if (workspace.m_ConsumedTriggers[b])
            values.m_BoolValues[b] = false;
    // Runs after the evaluation because the layer weights depend on the automatic weights kept in
    // the machine memory.
    UpdateLayerWeights();
}

// The value lives in the playback record, so it has no effect without one, and it is lost when
// BuildRecords creates a new record.
void AnimatorControllerPlayable::SetSpeedMultiplier(float speed)
{
    if (m_Memory.m_Playback)
        m_Memory.m_Playback->m_SpeedMultiplier = speed;
}

// Moves only from stage 1 to 2. Stage 0 has to wait for PrepareFrame to see a nonzero time step,
// and stage 2 stays as it is.
void AnimatorControllerPlayable::AdvanceStage()
{
    if (IsValid() && m_Memory.m_ControllerMemory->m_UpdateStage == 1)
        m_Memory.m_ControllerMemory->m_UpdateStage = 2;
}

// Binds the clips of the active states to the existing trees again. The machine memory is only
// read, so states and transitions continue where they were.
void AnimatorControllerPlayable::RefreshClips()
{
    if (!IsValid() || !m_Controller)
        return;
    const AnimationSetBindings* bindings = m_Controller->GetAnimationSetBinding();
    const kinora::AnimationSet* clipTable = bindings ? bindings->animationSet : nullptr;
    const kinora::ControllerConstant& constant = *m_Memory.m_Constant;
    for (uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
    {
        const kinora::StateMachineConstant& machine = Machine(constant, i);
        const kinora::StateMachineMemory& memory = *m_Memory.m_ControllerMemory->m_StateMachineMemory[i];
        for (uint32_t set = 0; set < MotionSetCount(i); ++set)
        {
            AnimationStateMachineMixerPlayable* mixer = GetStateMachineMixer(i, set);
            if (!mixer)
                continue;
            // A state index outside the state array, as when there is no such state, leaves the
            // tree's present motions untouched.
            const auto bind = [&](int32_t input, uint32_t stateIndex) {
                AnimationBlendTreePlayable* tree = StateTree(mixer, input);
                if (!tree || stateIndex >= machine.m_StateConstantCount)
                    return;
                const kinora::StateConstant& state = *machine.m_StateConstantArray[stateIndex];
                tree->BindStateMotions(kinora::GetStateBlendTree(state, set), &state, clipTable);
            };
            bind(1, memory.m_NextState);
            // When the pose input is 0, the current side plays a stored pose and not a state's
            // tree, so there is nothing to bind there.
            if (mixer->GetPoseInputIndex() != 0)
                bind(0, memory.m_CurrentState);
        }
    }
}

// Appends to the caller's list without clearing it or removing duplicates. Clip references that do
// not resolve are skipped.
void AnimatorControllerPlayable::GatherClips(dynamic_array<AnimationClip*>& clips)
{
    if (!IsValid() || !m_Controller)
        return;
    for (const PPtr<AnimationClip>& clip : m_Controller->GetAnimationClips())
        if (AnimationClip* resolved = clip)
            clips.push_back(resolved);
}

// Calls each layer's mixer with that layer's own result from the layer mixer; the second argument
// is not used. The request is cleared only when the pass has run, so an early return leaves it
// set.
void AnimatorControllerPlayable::SnapshotPass(const AnimationEvalConstant& constant, void*)
{
    if (!IsValid() || !m_LayerMixer || GetInput(0) != m_LayerMixer)
        return;
    for (int32_t i = 0; i < m_LayerMixer->GetInputCount(); ++i)
        if (AnimationPlayable* layer = GetAnimationInput(m_LayerMixer, i))
            layer->SnapshotPass(constant, const_cast<kinora::AnimationNodeOutput*>(m_LayerMixer->GetLayerResult(i)));
    m_SnapshotNeeded = 0;
}

// Collects the clips' event ranges with their total weight, the product of the incoming, layer,
// state and clip weights. Incoming 1, layer 0.5, state 0.4 and clip 0.5 give 0.1.
void AnimatorControllerPlayable::GatherEventRanges(dynamic_array<AnimationClipEventInfo>& ranges, float weight)
{
    if (!IsValid() || !m_LayerMixer)
        return;
    const kinora::ControllerConstant& constant = *m_Memory.m_Constant;
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
    {
        const kinora::LayerConstant& layer = Layer(constant, i);
        AnimationStateMachineMixerPlayable* mixer = GetStateMachineMixer(layer.m_StateMachineIndex, layer.m_StateMachineSynchronizedLayerIndex);
        const AnimationLayerMixerPlayable::LayerRecord* record = m_LayerMixer->GetLayer(int32_t(i));
        // A mixer that is not null also shows that the layer's state machine index is in range,
        // which the access to m_StateMachineOutputs below relies on.
        if (!mixer || !record || record->m_Weight == 0.0f)
            continue;
        const float w = record->m_Weight * weight;
        const kinora::StateMachineOutput& output = *m_Memory.m_Workspace->m_StateMachineOutputs[layer.m_StateMachineIndex];
        for (int32_t side = 0; side < 2; ++side)
        {
            // Input 0 holds the pose in this case, so the current side has no clips to ask for
            // events.
            if (side == 0 && mixer->GetPoseInputIndex() == 0)
                continue;
            AnimationBlendTreePlayable* tree = StateTree(mixer, side);
            if (!tree)
                continue;
            const float d = mixer->GetInputWeight(side);
            const uint32_t code = side == 0 ? output.m_CurrentStateCode : output.m_NextStateCode;
            for (int32_t k = 0; k < tree->GetClipInputCount(); ++k)
            {
                AnimationClipPlayable* clip = tree->GetClipInput(k);
                if (!clip)
                    continue;
                const float h = tree->GetInputWeight(k);
                // A clip with no share in the blend adds no events, but it still records the
                // weight of its state, if that is above 0.
                if (h == 0.0f)
                {
                    if (w * d > 0.0f)
                        clip->SetLastEventWeight(w * d);
                    continue;
                }
                // Clips of a state that is being entered or left are visited even when the product
                // is 0, as at the start of a transition when the state's weight is still 0. On
                // exit they are passed weight 0 whatever the product is. kStateCodeNone is ruled
                // out by its own comparison, so its bits are not taken for enter or exit flags.
                const bool entersOrExits = (code & (kinora::kStateCodeExit | kinora::kStateCodeEnter)) != 0 && code != kinora::kStateCodeNone;
                if (entersOrExits || w * d * h != 0.0f)
                    clip->GatherEventRanges(ranges, (code & kinora::kStateCodeExit) && code != kinora::kStateCodeNone ? 0.0f : w * d * h);
            }
        }
    }
}

// Adds this node alone and does not go down into its inputs.
void AnimatorControllerPlayable::GatherControllers(dynamic_array<AnimationPlayable*>& controllers)
{
    controllers.push_back(this);
}

void AnimatorControllerPlayable::LinkControllerUsers(UserListNode& node)
{
    if (m_Controller)
        m_Controller->GetUsers().AddNode(node);
    AnimationPlayable::LinkControllerUsers(node);
}

// Links parameters to the float curves of the current binding and prepares the values those curves
// start from. Does nothing while already bound, so a changed binding takes effect only after
// UnbindBuffers.
void AnimatorControllerPlayable::BindBuffers(const AnimationEvalConstant& constant)
{
    if (m_Bound || !m_Controller || !IsValid())
        return;
    const kinora::ControllerConstant* controller = m_Controller->GetControllerConstant(true);
    if (controller)
    {
        const kinora::ValueArrayConstant* parameters = controller->m_Values.Get();
        const uint32_t count = parameters ? parameters->m_Count : 0;
        // Indexed by parameter and holding the float slot that drives it, or -1 for none. If
        // bindings 3 and 5 are both float curves on the Animator and only 5 names parameter 2,
        // then entry 2 becomes 5. If two bindings name the same parameter, the later one wins.
        m_ParameterCurveMap.resize_filled(count, -1);
        for (uint32_t k = 0; k < constant.m_FloatBindingCount; ++k)
        {
            const GenericBinding& binding = constant.m_FloatBindings[k];
            if (binding.path != 0 || binding.typeID != kAnimatorClassID)
                continue;
            const int32_t parameter = kinora::FindValueIndex(parameters, binding.attribute);
            if (parameter >= 0)
                m_ParameterCurveMap[parameter] = int32_t(k);
        }
        m_BehaviourPlayer.SetAnimator(constant.m_Animator);
        for (uint32_t i = 0; i < controller->m_LayerCount && m_LayerMixer; ++i)
        {
            const kinora::LayerConstant& layer = Layer(*controller, i);
            m_LayerMixer->SetLayerMask(int32_t(i), layer.m_BodyMask, layer.m_SkeletonMask.IsNull() ? nullptr : layer.m_SkeletonMask.Get());
        }
        if (constant.m_ValueConstant)
        {
            m_CurveValues = kinora::CreateValueArray(*constant.m_ValueConstant, m_NodeAllocator);
            // The defaults must be copied first, because the loop below then replaces the
            // curve-driven slots with the current parameter values. In the other order the copy
            // would overwrite them.
            if (m_CurveValues && constant.m_DefaultValues)
                kinora::ValueArrayCopy(*constant.m_DefaultValues, *m_CurveValues);
            if (m_CurveValues)
            {
                const kinora::ValueArray& values = *m_Memory.m_ControllerMemory->m_Values;
                for (uint32_t p = 0; p < count; ++p)
                {
                    const int32_t slot = m_ParameterCurveMap[p];
                    const kinora::ValueConstant& value = parameters->m_ValueArray[p];
                    if (slot >= 0 && uint32_t(slot) < m_CurveValues->m_FloatCount && value.m_Index < values.m_FloatCount)
                        m_CurveValues->m_FloatValues[slot] = values.m_FloatValues[value.m_Index];
                }
            }
        }
    }
    m_Bound = 1;
    // Bound until the next change: the subtree is not bound again each frame.
    m_Allocated = 1;
    m_NeedsReallocation = 0;
}

// Returns at once when nothing is bound, so repeated calls do no harm. With the map empty,
// CurveDriven reports false and the evaluation passes skip their curve handling until the next
// BindBuffers.
void AnimatorControllerPlayable::UnbindBuffers()
{
    if (!m_Bound)
        return;
    m_ParameterCurveMap.clear_dealloc();
    kinora::DestroyValueArray(m_CurveValues, m_NodeAllocator);
    m_CurveValues = nullptr;
    m_Bound = 0;
    m_Allocated = 0;
}

// Tells whether a curve writes the parameter, which means that the root motion pass can replace
// its value. Indices out of range give false.
bool AnimatorControllerPlayable::CurveDriven(int32_t parameter) const
{
    return parameter >= 0 && uint32_t(parameter) < m_ParameterCurveMap.size() && m_ParameterCurveMap[parameter] != -1;
}

void AnimatorControllerPlayable::EvaluateRootMotionPass(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                                        AnimationEvalOutput& output)
{
    // Flags and defaults are changed on a copy, so the caller's input keeps its own. The mask is
    // reached through a pointer, however, so changes to it are seen by the caller too.
    AnimationEvalInput own = input;
    const kinora::ValueArrayConstant* parameters = IsValid() ? m_Memory.m_Constant->m_Values.Get() : nullptr;
    const bool curves = parameters && !m_ParameterCurveMap.empty() && m_CurveValues;
    kinora::ValueArray* evaluated = output.m_Output ? output.m_Output->m_Values : nullptr;
    if (curves)
    {
        const kinora::ValueArray& defaults = *m_Memory.m_Constant->m_DefaultValues;
        for (uint32_t p = 0; p < m_ParameterCurveMap.size(); ++p)
        {
            const int32_t slot = m_ParameterCurveMap[p];
            if (slot < 0)
                continue;
            // Turns the parameter slots on for this pass; EvaluatePosePass turns them off again.
            if (input.m_Mask && uint32_t(slot) < input.m_Mask->m_FloatCount)
                input.m_Mask->m_FloatValues[slot] = 1;
            const uint32_t index = parameters->m_ValueArray[p].m_Index;
            // Slot and index number different arrays: the slot counts bound float curves, the
            // index counts float parameters. With parameter 2 mapped to slot 5 and stored at index
            // 1, evaluated float 5 starts from default float 1, and after the pass parameter float
            // 1 takes the value of evaluated float 5.
            if (evaluated && uint32_t(slot) < evaluated->m_FloatCount && index < defaults.m_FloatCount)
                evaluated->m_FloatValues[slot] = defaults.m_FloatValues[index];
        }
        own.m_PartialFloats = true;
        own.m_DefaultValuesOverride = m_CurveValues;
    }
    // Has to run between the two loops: the first one seeds the slots it evaluates, the second one
    // copies its results into the parameters.
    AnimationPlayable::EvaluateRootMotionPass(constant, own, output);
    if (!curves || !evaluated)
        return;
    kinora::ValueArray& values = *m_Memory.m_ControllerMemory->m_Values;
    for (uint32_t p = 0; p < m_ParameterCurveMap.size(); ++p)
    {
        const int32_t slot = m_ParameterCurveMap[p];
        const uint32_t index = parameters->m_ValueArray[p].m_Index;
        if (slot >= 0 && uint32_t(slot) < evaluated->m_FloatCount && index < values.m_FloatCount)
            values.m_FloatValues[index] = evaluated->m_FloatValues[slot];
    }
}

// Uses the same default values as the root motion pass but switches the parameter slots off in the
// mask. Parameters are written back only in the root motion pass.
void AnimatorControllerPlayable::EvaluatePosePass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output)
{
    AnimationEvalInput own = input;
    if (!m_ParameterCurveMap.empty() && m_CurveValues)
    {
        for (const int32_t slot : m_ParameterCurveMap)
            if (slot >= 0 && input.m_Mask && uint32_t(slot) < input.m_Mask->m_FloatCount)
                input.m_Mask->m_FloatValues[slot] = 0;
        own.m_PartialFloats = true;
        own.m_DefaultValuesOverride = m_CurveValues;
    }
    AnimationPlayable::EvaluatePosePass(constant, own, output);
}

// Adds exactly one entry for each source entry it visits, so positions in m_Behaviours match the
// controller's list. Returns true when there is nothing to build because the controller is invalid
// or the list is already filled, and false for a controller without behaviours or after a reset
// during Awake.
bool AnimatorControllerPlayable::BuildBehaviours()
{
    if (!IsValid() || !m_Behaviours.empty())
        return true;
    const dynamic_array<PPtr<KavexBehaviour>>& source = m_Controller->GetStateMachineBehaviours();
    m_Behaviours.reserve(source.size());
    core::string lastClass;
    // A behaviour's Awake may reset the Animator and empty the list: re-read its size each step.
    for (size_t i = 0; i < source.size(); ++i)
    {
        // Taken by value because CloneObject can lead to the source list being emptied, which
        // would leave a reference into it dangling.
        const PPtr<KavexBehaviour> entry = source[i];
        KavexBehaviour* behaviour = entry;
        if (!behaviour || !HasManagedClass(*behaviour))
        {
            m_Behaviours.push_back(entry);
            continue;
        }
        // Remembered before cloning, because the error message after the loop needs the class name
        // of the behaviour handled last.
        lastClass = Scripting::GetClassName(behaviour->GetScriptRef().GetCache()->klass);
        if (IsSharedBehaviour(*behaviour))
        {
            m_Behaviours.push_back(entry);
            continue;
        }
        // A behaviour that is not shared gets its own copy, so that its fields belong to this
        // controller alone. If cloning fails, an entry with instance ID 0 keeps the later
        // positions in line.
        Object* copy = CloneObject(*behaviour);
        m_Behaviours.push_back(PPtr<KavexBehaviour>::FromInstanceID(copy ? copy->GetInstanceID() : 0));
        if (copy)
            copy->SetHideFlags(kBehaviourCopyHideFlags);
    }
    // The source was not empty when entries were added, so an empty source here means that it was
    // reset during the loop. The entries and the controller memory are then dropped, and the
    // method returns false.
    if (m_Controller->GetStateMachineBehaviours().empty() && !m_Behaviours.empty())
    {
        m_Behaviours.clear_dealloc();
        ReleaseMemory();
        const core::string message = Format("An animator Reset was caused during %s::Awake. This will lead to undefined behaviour", lastClass.c_str());
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__));
    }
    return !m_Behaviours.empty();
}

// Destroys only the copies made by BuildBehaviours, using the same two tests that decided on
// cloning there; the two methods must stay in step, or the controller's own behaviours would be
// destroyed. Entries that no longer resolve are skipped.
void AnimatorControllerPlayable::DestroyBehaviours()
{
    for (const PPtr<KavexBehaviour>& entry : m_Behaviours)
    {
        // Entries without a script are the controller's own, as are shared ones.
        KavexBehaviour* behaviour = entry;
        if (behaviour && HasManagedClass(*behaviour) && !IsSharedBehaviour(*behaviour))
            DestroySingleObject(behaviour);
    }
    // BuildBehaviours returns early while this list has entries, so it must be emptied before new
    // copies can be made.
    m_Behaviours.clear_dealloc();
}
