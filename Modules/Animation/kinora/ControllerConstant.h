#pragma once
// The compiled form of an animator controller: its layers, the state
// machines they play, the states with their blend trees and transitions, the
// conditions, the entry and exit selectors, and the parameter table with
// the parameters' default values. One relocatable blob: every record sits in
// the owning controller's chained allocator and refers to others only
// through offset pointers. An array is a count beside an offset pointer
// (null exactly when the count is 0); a pointer array's elements are offset
// pointers to records placed on their own. Read-only once read: any number
// of threads may read it without locks.
//
// The records carry no checks of their own; ValidateControllerConstant
// checks every index a constant read from data holds before anything
// evaluates it.
#include <cstddef>
#include <cstdint>
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Modules/Animation/kinora/KinoraMath.h"
#include "Modules/Animation/kinora/OffsetPtr.h"
#include "Modules/Animation/kinora/ValueArray.h"
#include "Runtime/Math/Vector2.h"

class RuntimeBaseAllocator;

namespace kinora
{
namespace memory
{
class ChainedAllocator;
}

// The serialization versions the tolerant reader converts older data from.
struct ControllerVersions
{
    static constexpr int32_t kController = 5;
    static constexpr int32_t kState = 3;
    static constexpr int32_t kBlendTreeNode = 2;
};

// Destination codes of transitions and selector transitions.
constexpr uint32_t kSelectorStateEncoding = 30000;
constexpr uint32_t kNoDestination = 0xFFFFFFFFu;
constexpr uint32_t kNoClip = 0xFFFFFFFFu;
inline bool IsSelectorDestination(uint32_t code)
{
    return code != kNoDestination && code >= kSelectorStateEncoding;
}
// The state index, or the selector state index of a selector code.
inline uint32_t DestinationIndex(uint32_t code)
{
    return IsSelectorDestination(code) ? code - kSelectorStateEncoding : code;
}

enum BlendTreeType : uint32_t
{
    kBlendSimple1D = 0,
    kBlendSimpleDirectional2D = 1,
    kBlendFreeformDirectional2D = 2,
    kBlendFreeformCartesian2D = 3,
    kBlendDirect = 4,
};

enum ConditionMode : uint32_t
{
    kConditionIf = 1,
    kConditionIfNot = 2,
    kConditionGreater = 3,
    kConditionLess = 4,
    kConditionEquals = 6,
    kConditionNotEqual = 7,
};

// Value type codes of ValueConstant.
enum ValueType : uint32_t
{
    kFloatType = 1,
    kIntType = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
    kNoType = 10,
};

// The records' stored sizes are the fewest bytes each takes in the data, so
// that a stored count no data could hold is refused before allocating.

struct HumanPoseMask
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;

    static const char* GetTypeString() { return "HumanPoseMask"; }
    static constexpr uint64_t kMinimumSerializedSize = 12;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;

    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    static constexpr uint64_t kMinimumSerializedSize = 8;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;

    static const char* GetTypeString() { return "SkeletonMask"; }
    static constexpr uint64_t kMinimumSerializedSize = 4;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineSynchronizedLayerIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    // 1 additive, anything else override.
    int32_t m_LayerBlendingMode = 0;
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;

    static const char* GetTypeString() { return "LayerConstant"; }
    static constexpr uint64_t kMinimumSerializedSize = 40;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

struct ConditionConstant
{
    uint32_t m_ConditionMode = kConditionIf;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f;

    static const char* GetTypeString() { return "ConditionConstant"; }
    static constexpr uint64_t kMinimumSerializedSize = 16;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

struct TransitionConstant
{
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    float m_ExitTime = 0.9f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    // 0 none, 1 source, 2 destination, 3 source then destination, 4 destination then source.
    int32_t m_InterruptionSource = 0;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;

    static const char* GetTypeString() { return "TransitionConstant"; }
    static constexpr uint64_t kMinimumSerializedSize = 40;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

struct Blend1dDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;

    static const char* GetTypeString() { return "Blend1dDataConstant"; }
    static constexpr uint64_t kMinimumSerializedSize = 4;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

struct MotionNeighborList
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_NeighborArray;

    static const char* GetTypeString() { return "MotionNeighborList"; }
    static constexpr uint64_t kMinimumSerializedSize = 4;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

struct Blend2dDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<Vector2f> m_ChildPositionArray;
    uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    // Per ordered pair (i, j) at i + j × child count.
    uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<Vector2f> m_ChildPairVectorArray;
    uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;

    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    static constexpr uint64_t kMinimumSerializedSize = 20;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

struct BlendDirectDataConstant
{
    uint32_t m_ChildCount = 0;
    // Per child the parameter whose value is its weight; 0xFFFFFFFF for none.
    OffsetPtr<uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues = false;

    static const char* GetTypeString() { return "BlendDirectDataConstant"; }
    static constexpr uint64_t kMinimumSerializedSize = 8;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

struct BlendTreeNodeConstant
{
    uint32_t m_BlendType = kBlendSimple1D;
    uint32_t m_BlendEventID = 0xFFFFFFFFu;
    uint32_t m_BlendEventYID = 0xFFFFFFFFu;
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    // A leaf's position in the controller's clip list; kNoClip for an inner node.
    uint32_t m_ClipID = kNoClip;
    float m_Duration = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;

    bool IsLeaf() const { return m_ClipID != kNoClip; }

    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    static constexpr uint64_t kMinimumSerializedSize = 32;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

struct BlendTreeConstant
{
    // Node 0 is the root; a node's children come after it.
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;

    static const char* GetTypeString() { return "BlendTreeConstant"; }
    static constexpr uint64_t kMinimumSerializedSize = 4;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

// Found only in older state data: clip ids and the index the first maps to.
struct LeafInfoConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;

    static const char* GetTypeString() { return "LeafInfoConstant"; }
    static constexpr uint64_t kMinimumSerializedSize = 8;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

struct StateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    // Per motion set an index into m_BlendTreeConstantArray, -1 for none.
    uint32_t m_BlendTreeConstantIndexCount = 0;
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    uint32_t m_BlendTreeConstantCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    uint32_t m_TimeParamID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    static const char* GetTypeString() { return "StateConstant"; }
    static constexpr uint64_t kMinimumSerializedSize = 56;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

struct SelectorTransitionConstant
{
    uint32_t m_Destination = 0;
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;

    static const char* GetTypeString() { return "SelectorTransitionConstant"; }
    static constexpr uint64_t kMinimumSerializedSize = 8;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

struct SelectorStateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;

    static const char* GetTypeString() { return "SelectorStateConstant"; }
    static constexpr uint64_t kMinimumSerializedSize = 12;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

struct StateMachineConstant
{
    uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_SynchronizedLayerCount = 0;

    static const char* GetTypeString() { return "StateMachineConstant"; }
    static constexpr uint64_t kMinimumSerializedSize = 20;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    static const char* GetTypeString() { return "ControllerConstant"; }
    static constexpr uint64_t kMinimumSerializedSize = 8;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

static_assert(sizeof(ConditionConstant) == 16 && alignof(ConditionConstant) == 4);
static_assert(sizeof(SelectorTransitionConstant) == 16 && offsetof(SelectorTransitionConstant, m_ConditionConstantArray) == 8);
static_assert(sizeof(ControllerConstant) == 48);

// The controller constant as its two stored fields "m_ControllerSize" and
// "m_Controller". A read or write that finds no root creates one in the
// allocator, after reserving a block of the stored size (for a read at most
// 16 times the bytes left in the data, for a write at most 4096 bytes, so
// that a size no data supports reserves no memory) so that the whole
// constant lands in one block. Records
// missing from memory are created before they are written. Instances for
// the type-tree build, both readers, the writer and the reference remap
// (which visits nothing).
template <class TransferFunction>
void TransferControllerConstant(TransferFunction& transfer, ControllerConstant*& root, uint32_t& size, memory::ChainedAllocator& allocator);

// Registers the older field names of the controller records and of the
// avatar constant with the transfer system.
void RegisterAnimatorNameConversions();

// The record at position i of a pointer array, null past its end.
template <class T>
const T* ElementAt(uint32_t count, const OffsetPtr<OffsetPtr<T>>& array, uint32_t i)
{
    return i < count && !array.IsNull() ? array[i].Get() : nullptr;
}

// Whether every index of the constant is in range before evaluation reads
// it: layers to state machines and their motion sets, default states,
// transition and selector destinations, blend tree indices and children
// (children only after their parent, the leaves reachable from a root at
// most the node count), blend data sized to the children, leaf clips to
// clipCount, and parameter slots to the default values. On false, reason
// says what is wrong.
bool ValidateControllerConstant(const ControllerConstant& constant, uint32_t clipCount, const char*& reason);
} // namespace kinora
