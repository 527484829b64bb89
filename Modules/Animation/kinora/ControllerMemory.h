#pragma once
// What one controller instance changes while an animator plays it; the
// controller constant itself is shared and read-only.
//
// - the playback record: the speed multiplier and one goto request per layer;
// - the controller memory: each state machine's memory, the layer weights,
//   the parameter values and the update stage. It is the state that must
//   survive between frames and lives in one relocatable block whose arrays
//   are reached through self-relative offsets, so a block copy is a working
//   copy (avatar playback records frames that way);
// - the workspace: per state machine the blend tree records and the
//   evaluation output, the consumed-trigger flags and the motion set timing
//   weights, rebuilt from the constant and used as per-frame scratch.
#include <cstddef>
#include <cstdint>
#include "Modules/Animation/kinora/BlendTree.h"
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Modules/Animation/kinora/KinoraMath.h"
#include "Modules/Animation/kinora/OffsetPtr.h"
#include "Modules/Animation/kinora/ValueArray.h"

class RuntimeBaseAllocator;

namespace kinora
{
// Bits of StateMachineMemory::m_TransitionType.
enum StateMachineTransitionType : uint32_t
{
    kTransitionTypeTransition = 1,
    kTransitionTypeEntry = 2,
    kTransitionTypeExit = 4,
};

struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_SynchronizedLayerAutoWeightArray;
    uint32_t m_CurrentState = 0;
    uint32_t m_NextState = 0;
    uint32_t m_PreviousState = 0;
    uint32_t m_InterruptedState = 0;
    // The running transition in its list; -1 for none.
    int32_t m_TransitionIndex = -1;
    // The state whose list holds it; -1 for the any-state list.
    int32_t m_TransitionSource = -1;
    uint32_t m_TransitionType = kTransitionTypeTransition;
    // Normalized times.
    float m_CurrentTime = 0.0f;
    float m_NextTime = 0.0f;
    float m_InterruptedTime = 0.0f;
    float m_PreviousTime = 0.0f;
    // Seconds per normalized unit; +infinity at speed 0.
    float m_CurrentLength = 0.0f;
    float m_NextLength = 0.0f;
    float m_NextMotionDuration = 0.0f;
    float m_PreviousLength = 0.0f;
    float m_InterruptedLength = 0.0f;
    float m_CurrentSpeedParameter = 0.0f;
    float m_NextSpeedParameter = 0.0f;
    float m_PreviousSpeedParameter = 0.0f;
    float m_InterruptedSpeedParameter = 0.0f;
    float m_TransitionStartTime = 0.0f;
    float m_TransitionProgress = 0.0f;
    // Seconds when fixed, else in units of the source state's normalized time.
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    // The frozen pose at the mixers' input 0 stands in for the current state.
    bool m_InterruptionPoseActive = false;
    bool m_InTransition = false;
    bool m_GotoInProgress = false;
    bool m_StartPending = false;
    bool m_FixedDuration = false;
    bool m_ReleaseInterruptionPose = false;
    // Set by the owner when the clips behind the states changed (or the
    // memory was put back from a recording): the next evaluation binds the
    // current state's motions again. The owner clears it after evaluating.
    bool m_RebindMotions = false;
};

// A goto request of one layer; state id 0 while it carries the start of a transition.
struct GotoStateInfo
{
    uint32_t m_StateID = 0;
    float m_NormalizedTime = 0.0f;
    float m_TimeOffset = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionTime = 0.0f;
    bool m_FixedDuration = false;
};

class StateMachineMixer;

// Behaviour message codes of a state; 128 is none.
enum StateMachineCode : uint32_t
{
    kStateCodeEnter = 1,
    kStateCodeExit = 2,
    kStateCodeUpdate = 4,
    kStateCodeMove = 8,
    kStateCodeIK = 16,
    kStateMachineCodeEnter = 32,
    kStateMachineCodeExit = 64,
    kStateCodeNone = 128,
};

struct StateMachineOutput
{
    uint32_t m_CurrentStateCode = kStateCodeNone;
    uint32_t m_NextStateCode = kStateCodeNone;
    uint32_t m_InterruptedStateCode = kStateCodeNone;
    // One per motion set; set by the controller playable.
    StateMachineMixer* const* m_Mixers = nullptr;
    bool m_IKOnFeet = false;
    bool m_FallbackInputUsed = false;
    bool m_Interrupted = false;
    bool m_TransitionCompleted = false;
};

struct ControllerPlayback
{
    float m_SpeedMultiplier = 1.0f;
    uint32_t m_LayerCount = 0;
    GotoStateInfo* m_GotoStateInfos = nullptr;
};

struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    // 0 at creation, 1 from the first evaluation with time moving, 2 after that frame.
    int32_t m_UpdateStage = 0;
    // Put back from a saved copy.
    bool m_Restored = false;
    // The bytes of the block the memory lives in.
    uint64_t m_BlockSize = 0;
};

// The blend tree records of one motion set.
struct MotionSetBlendTree
{
    BlendTreeInput m_Input;
    BlendTreeOutput* m_Output = nullptr;
    BlendTreeWorkspace* m_Workspace = nullptr;
};

struct StateMachineWorkspace
{
    uint32_t m_MotionSetCount = 0;
    MotionSetBlendTree* m_BlendTrees = nullptr;
    // Set per frame by the controller playable.
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    uint8_t* m_ConsumedTriggers = nullptr;
    // The largest leaf count of the state machine's blend trees.
    uint32_t m_LeafCapacity = 0;
};

struct ControllerWorkspace
{
    StateMachineWorkspace** m_StateMachineWorkspaces = nullptr;
    StateMachineOutput** m_StateMachineOutputs = nullptr;
    // One byte per bool or trigger value, by its bool index; null when none.
    uint8_t* m_ConsumedTriggers = nullptr;
    uint32_t m_ConsumedTriggerCount = 0;
    uint32_t m_StateMachineCount = 0;
    // As many as the largest motion set count of the state machines.
    float* m_MotionSetTimingWeights = nullptr;
    uint32_t m_MotionSetTimingWeightCount = 0;
};

ControllerPlayback* CreateControllerPlayback(const ControllerConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyControllerPlayback(ControllerPlayback* playback, RuntimeBaseAllocator& allocator);

// The memory in one block: each state machine at its default state, the
// layers at their default weights, the parameters at their defaults. Null
// when the allocator gives nothing.
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, RuntimeBaseAllocator& allocator);
// A copy of the memory's block, allocated with alignment 64; its size goes
// to size. Null when the allocator gives nothing.
ControllerMemory* CloneValueSet(const ControllerMemory& memory, RuntimeBaseAllocator& allocator, size_t& size);

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, RuntimeBaseAllocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, RuntimeBaseAllocator& allocator);
StateMachineOutput* CreateStateMachineOutput(RuntimeBaseAllocator& allocator);

// The blend tree of a state for a motion set; null for none.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet);
} // namespace kinora
