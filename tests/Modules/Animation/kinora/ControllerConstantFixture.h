/*
 * Builds a complete controller constant by hand, so that tests have known values without reading
 * stored data. Record memory comes from the caller's allocator: New constructs a record there,
 * SetArray and SetPointers attach element blocks to it, and the small builders for conditions,
 * transitions, leaves and trees feed MakeConstant, which joins everything under one root. Records
 * are linked by offsets measured from the pointer's own slot, so each one is constructed at its
 * final address before its pointers are set. The root is usable only while the allocator lives.
 */
#pragma once
// Controller constants built in memory for the tests: records placed in a
// chained allocator, and one constant that uses every kind of record.
#include <cstdint>
#include <initializer_list>
#include <new>
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Modules/Animation/kinora/memory/Allocator.h"

namespace ControllerFixture
{
using namespace kinora;

// Nothing here runs a destructor or frees a single record; the memory belongs to the allocator.
// The builders rely on the record's default member values for the fields they leave alone.
template <class T>
T* New(memory::ChainedAllocator& allocator)
{
    return new (allocator.Allocate(sizeof(T), alignof(T))) T();
}

// The count and data arguments must be members of a record that is already at its final address,
// because Set stores a distance from data's own slot. The values are copied, so a temporary list
// is enough.
template <class T>
void SetArray(memory::ChainedAllocator& allocator, uint32_t& count, OffsetPtr<T>& data, std::initializer_list<T> values)
{
    T* elements = static_cast<T*>(allocator.Allocate(values.size() * sizeof(T), alignof(T)));
    uint32_t i = 0;
    for (const T& value : values)
        new (&elements[i++]) T(value);
    // Count and pointer are replaced together. On a record that already has an array, the former
    // block is merely dropped and stays in the allocator.
    count = uint32_t(values.size());
    data.Set(elements);
}

template <class T>
void SetPointers(memory::ChainedAllocator& allocator, uint32_t& count, OffsetPtr<OffsetPtr<T>>& data, std::initializer_list<T*> records)
{
    OffsetPtr<T>* elements = static_cast<OffsetPtr<T>*>(allocator.Allocate(records.size() * sizeof(OffsetPtr<T>), 8));
    uint32_t i = 0;
    for (T* record : records)
    {
        // Each slot is constructed in place and only then aimed: OffsetPtr has no copy
        // constructor, and its offset holds only from the slot's final address.
        new (&elements[i]) OffsetPtr<T>();
        elements[i++].Set(record);
    }
    count = uint32_t(records.size());
    data.Set(elements);
}

constexpr uint32_t kSpeedID = 0x5EED;
constexpr uint32_t kJumpID = 0x7A11;
constexpr uint32_t kModeID = 0x30DE;

inline ConditionConstant* Condition(memory::ChainedAllocator& a, uint32_t mode, uint32_t id, float threshold)
{
    ConditionConstant* c = New<ConditionConstant>(a);
    c->m_ConditionMode = mode;
    c->m_EventID = id;
    c->m_EventThreshold = threshold;
    return c;
}

inline TransitionConstant* Transition(memory::ChainedAllocator& a, uint32_t destination, std::initializer_list<ConditionConstant*> conditions)
{
    TransitionConstant* t = New<TransitionConstant>(a);
    SetPointers(a, t->m_ConditionConstantCount, t->m_ConditionConstantArray, conditions);
    t->m_DestinationState = destination;
    // The id is derived from the destination: state 1 gives 101.
    t->m_ID = 100 + destination;
    t->m_TransitionDuration = 0.25f;
    // Exit time 0.75 and the self flag differ from a new record's 0.9 and false, so a transfer
    // that loses either field changes the result.
    t->m_ExitTime = 0.75f;
    t->m_HasExitTime = true;
    t->m_InterruptionSource = 3;
    t->m_CanTransitionToSelf = true;
    return t;
}

inline BlendTreeNodeConstant* Leaf(memory::ChainedAllocator& a, uint32_t clip)
{
    BlendTreeNodeConstant* n = New<BlendTreeNodeConstant>(a);
    n->m_ClipID = clip;
    n->m_Duration = 1.5f;
    // Only leaves of clip 1 are mirrored, which gives the two clips' leaves different bytes.
    n->m_Mirror = clip == 1;
    return n;
}

// A 1D tree of two leaves (clips 0 and 1) on the speed parameter.
inline BlendTreeConstant* Tree1D(memory::ChainedAllocator& a)
{
    BlendTreeNodeConstant* root = New<BlendTreeNodeConstant>(a);
    root->m_BlendEventID = kSpeedID;
    // Child indices are positions in the tree's node array, where the root is 0. A child must come
    // after its parent, or validation refuses the tree.
    SetArray<uint32_t>(a, root->m_ChildCount, root->m_ChildIndices, {1, 2});
    Blend1dDataConstant* data = New<Blend1dDataConstant>(a);
    // One threshold per child: the leaf of clip 0 sits at speed 0, that of clip 1 at speed 1.
    SetArray<float>(a, data->m_ChildCount, data->m_ChildThresholdArray, {0.0f, 1.0f});
    root->m_Blend1dData.Set(data);
    BlendTreeConstant* tree = New<BlendTreeConstant>(a);
    SetPointers(a, tree->m_NodeCount, tree->m_NodeArray, {root, Leaf(a, 0), Leaf(a, 1)});
    return tree;
}

// A freeform directional tree of three leaves with its pair data.
inline BlendTreeConstant* Tree2D(memory::ChainedAllocator& a)
{
    BlendTreeNodeConstant* root = New<BlendTreeNodeConstant>(a);
    root->m_BlendType = kBlendFreeformDirectional2D;
    root->m_BlendEventID = kSpeedID;
    root->m_BlendEventYID = kSpeedID;
    SetArray<uint32_t>(a, root->m_ChildCount, root->m_ChildIndices, {1, 2, 3});
    Blend2dDataConstant* data = New<Blend2dDataConstant>(a);
    SetArray<Vector2f>(a, data->m_ChildCount, data->m_ChildPositionArray, {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)});
    SetArray<float>(a, data->m_ChildMagnitudeCount, data->m_ChildMagnitudeArray, {0.0f, 1.0f, 1.0f});
    // Pair data is a full square of child times child, 3 * 3 = 9 entries, with entry i * 3 + j for
    // the pair (i, j). The diagonal entries 0, 4 and 8 are zero; the others are running numbers,
    // so a shifted element is noticed.
    SetArray<Vector2f>(a, data->m_ChildPairVectorCount, data->m_ChildPairVectorArray,
                       {Vector2f(0, 0), Vector2f(1, 2), Vector2f(3, 4), Vector2f(5, 6), Vector2f(0, 0), Vector2f(7, 8), Vector2f(9, 10),
                        Vector2f(11, 12), Vector2f(0, 0)});
    SetArray<float>(a, data->m_ChildPairAvgMagInvCount, data->m_ChildPairAvgMagInvArray, {0, 1, 2, 3, 0, 4, 5, 6, 0});
    // The lists lie in one block by value, unlike the nodes, which are reached through an array of
    // pointers. Each is constructed before SetArray aims its neighbour pointer.
    MotionNeighborList* lists = static_cast<MotionNeighborList*>(a.Allocate(3 * sizeof(MotionNeighborList), 8));
    for (uint32_t i = 0; i < 3; ++i)
    {
        new (&lists[i]) MotionNeighborList();
        // Every child neighbours the two others: 0 has 1 and 2, 1 has 2 and 0, 2 has 0 and 1.
        SetArray<uint32_t>(a, lists[i].m_Count, lists[i].m_NeighborArray, {(i + 1) % 3, (i + 2) % 3});
    }
    data->m_ChildNeighborListCount = 3;
    data->m_ChildNeighborListArray.Set(lists);
    root->m_Blend2dData.Set(data);
    BlendTreeConstant* tree = New<BlendTreeConstant>(a);
    // Three children need four nodes; clip 0 is used by nodes 1 and 3.
    SetPointers(a, tree->m_NodeCount, tree->m_NodeArray, {root, Leaf(a, 0), Leaf(a, 1), Leaf(a, 0)});
    return tree;
}

// Two layers on one state machine of two states (a 1D and a 2D tree), an
// entry selector, an any-state transition, and three parameters (float
// speed 0.5, trigger jump, int mode 2) plus a position and a rotation value.
// The clips it names are 0 and 1. Played by an Animator it moves no bound
// transform: the base layer's skeleton mask selects only path 0xABCD, and
// both layers name motion set 0 of the one state machine, so the state
// machine drives the mixer of the later, weightless additive layer.
inline ControllerConstant* MakeConstant(memory::ChainedAllocator& a)
{
    StateConstant* idle = New<StateConstant>(a);
    SetPointers(a, idle->m_TransitionConstantCount, idle->m_TransitionConstantArray,
                {Transition(a, 1, {Condition(a, kConditionGreater, kSpeedID, 0.1f), Condition(a, kConditionIf, kJumpID, 0.0f)})});
    // One entry per motion set of the state machine, each an index into the state's trees. Both
    // sets play tree 0, and fewer entries than sets would fail validation.
    SetArray<int32_t>(a, idle->m_BlendTreeConstantIndexCount, idle->m_BlendTreeConstantIndexArray, {0, 0});
    SetPointers(a, idle->m_BlendTreeConstantCount, idle->m_BlendTreeConstantArray, {Tree1D(a)});
    idle->m_NameID = 11;
    idle->m_PathID = 12;
    idle->m_FullPathID = 13;
    idle->m_SpeedParamID = kSpeedID;
    idle->m_Speed = 2.0f;
    idle->m_CycleOffset = 0.25f;
    idle->m_Loop = true;

    StateConstant* run = New<StateConstant>(a);
    // A destination of the encoding value itself means selector 0, the entry selector below; an
    // offset added to it would name a later selector.
    SetPointers(a, run->m_TransitionConstantCount, run->m_TransitionConstantArray, {Transition(a, kSelectorStateEncoding, {})});
    SetArray<int32_t>(a, run->m_BlendTreeConstantIndexCount, run->m_BlendTreeConstantIndexArray, {0, 0});
    SetPointers(a, run->m_BlendTreeConstantCount, run->m_BlendTreeConstantArray, {Tree2D(a)});
    run->m_NameID = 21;
    run->m_IKOnFeet = false;
    run->m_Mirror = true;

    SelectorTransitionConstant* toIdle = New<SelectorTransitionConstant>(a);
    SetPointers(a, toIdle->m_ConditionConstantCount, toIdle->m_ConditionConstantArray, {Condition(a, kConditionLess, kSpeedID, 0.5f)});
    SelectorStateConstant* entry = New<SelectorStateConstant>(a);
    SetPointers(a, entry->m_TransitionConstantCount, entry->m_TransitionConstantArray, {toIdle});
    entry->m_FullPathID = 99;
    entry->m_IsEntry = true;

    StateMachineConstant* machine = New<StateMachineConstant>(a);
    SetPointers(a, machine->m_StateConstantCount, machine->m_StateConstantArray, {idle, run});
    SetPointers(a, machine->m_AnyStateTransitionConstantCount, machine->m_AnyStateTransitionConstantArray, {Transition(a, 1, {})});
    SetPointers(a, machine->m_SelectorStateConstantCount, machine->m_SelectorStateConstantArray, {entry});
    // The additive layer is synchronized: it plays the state machine's second motion set.
    machine->m_SynchronizedLayerCount = 2;

    LayerConstant* base = New<LayerConstant>(a);
    base->m_BodyMask = {1, 2, 3};
    SkeletonMask* mask = New<SkeletonMask>(a);
    SetArray<SkeletonMaskElement>(a, mask->m_Count, mask->m_Data, {{0xABCD, 0.5f}});
    base->m_SkeletonMask.Set(mask);
    base->m_DefaultWeight = 1.0f;
    LayerConstant* additive = New<LayerConstant>(a);
    additive->m_LayerBlendingMode = 1;
    // Each layer needs a motion set of its own: the base layer keeps set 0 and this one takes set
    // 1, the last of the two.
    additive->m_StateMachineSynchronizedLayerIndex = 1;
    additive->m_IKPass = false;
    additive->m_SyncedLayerAffectsTiming = true;

    ValueArrayConstant* values = New<ValueArrayConstant>(a);
    // Each entry is an id, a type and a slot among the default values of that type. Every type
    // occurs once here, so each slot is 0.
    SetArray<ValueConstant>(a, values->m_Count, values->m_ValueArray,
                            {{kSpeedID, kFloatType, 0}, {kJumpID, kTriggerType, 0}, {kModeID, kIntType, 0}, {1, kPositionType, 0}, {2, kQuaternionType, 0}});
    ValueArray* defaults = New<ValueArray>(a);
    SetArray<float>(a, defaults->m_FloatCount, defaults->m_FloatValues, {0.5f});
    SetArray<int32_t>(a, defaults->m_IntCount, defaults->m_IntValues, {2});
    SetArray<bool>(a, defaults->m_BoolCount, defaults->m_BoolValues, {true});
    // The fourth lane is deliberately not zero: it is not stored, so a read constant has 0 there
    // instead of 7.
    SetArray<float3>(a, defaults->m_PositionCount, defaults->m_PositionValues, {float3{1.0f, 2.0f, 3.0f, 7.0f}});
    SetArray<float4>(a, defaults->m_QuaternionCount, defaults->m_QuaternionValues, {float4{0.0f, 0.0f, 0.0f, 1.0f}});

    ControllerConstant* root = New<ControllerConstant>(a);
    SetPointers(a, root->m_LayerCount, root->m_LayerArray, {base, additive});
    SetPointers(a, root->m_StateMachineCount, root->m_StateMachineArray, {machine});
    root->m_Values.Set(values);
    root->m_DefaultValues.Set(defaults);
    return root;
}

// Indices are not checked against the counts, so callers pass ones they know exist. The reference
// is valid as long as the constant's allocator.
inline const StateConstant& StateOf(const ControllerConstant& c, uint32_t machine, uint32_t state)
{
    return *c.m_StateMachineArray[machine]->m_StateConstantArray[state].Get();
}
} // namespace ControllerFixture
