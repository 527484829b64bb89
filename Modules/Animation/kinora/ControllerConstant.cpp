/*
 * Moves an animator controller's constant data between its stored form and memory, then checks the
 * result before its indices are relied on. TransferControllerConstant is the way in: it makes the
 * root record, and the Transfer templates recurse from there through layers, state machines,
 * states and blend trees, handing the same allocator down for the records they create. One
 * template serves reading, writing and type tree building, so the order of the calls and the name
 * strings in them belong to the stored format. ValidateControllerConstant walks the finished
 * records in the same hierarchy and stops at the first broken rule, with its reason. Its helpers
 * lean on what earlier checks have established, so their order matters.
 */
#include "Modules/Animation/kinora/ControllerConstant.h"
#include <algorithm>
#include "Modules/Animation/kinora/BlobTransfer.h"
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace kinora
{
namespace
{
// A memory block of the stored size is believed only up to this many times
// the bytes the data has left: the records of a constant take a few times
// their stored bytes in memory, never more.
constexpr uint64_t kReservePerStoredByte = 16;
// A write that finds no root makes a default constant of a few records; a
// stored size beyond one allocator block (a size kept from data that failed
// to read, say) is not reserved for it.
constexpr uint64_t kLargestWriteReserve = 4096;

// Nodes of the math records are marked as such in type trees.
template <class T>
constexpr uint32_t ElementFlags()
{
    return std::is_same_v<T, float3> || std::is_same_v<T, float4> || std::is_same_v<T, Vector2f> ? uint32_t(kMathValueFlag) : 0u;
}

// A function object handed to the blob array transfer in place of its usual element step, so that
// the math flag reaches every element and not just the array.
struct MathElement
{
    template <class TransferFunction, class T>
    void operator()(TransferFunction& transfer, T& element, const char* name) const
    {
        transfer.Transfer(element, name, ElementFlags<T>());
    }
};

// Used for arrays of float3, float4 and Vector2f elements; for any other element type ElementFlags
// would come out as 0 and the flag would have no effect.
template <class TransferFunction, class T>
void TransferMathArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<T>& data, const char* name, RuntimeBaseAllocator* allocator)
{
    TransferBlobArray(transfer, count, data, name, allocator, MinimumSerializedSize<T>(), MathElement{});
}

// Older state data names its clips by id; its leaf information maps each
// id to its place in the controller's clip list. Every match is applied in
// order against the id as read, so the last match wins.
void ConvertLeafClipIDs(StateConstant& state, uint32_t leafCount, const LeafInfoConstant* leaves)
{
    for (uint32_t t = 0; t < state.m_BlendTreeConstantCount; ++t)
    {
        const BlendTreeConstant* tree = ElementAt(state.m_BlendTreeConstantCount, state.m_BlendTreeConstantArray, t);
        if (!tree)
            continue;
        for (uint32_t n = 0; n < tree->m_NodeCount; ++n)
        {
            BlendTreeNodeConstant* node = tree->m_NodeArray[n].Get();
            if (!node)
                continue;
            // The id is copied before the search because a match overwrites m_ClipID. Comparing
            // with the field itself could take a freshly written index for an id and convert it a
            // second time.
            const uint32_t id = node->m_ClipID;
            for (uint32_t k = 0; k < leafCount; ++k)
            {
                const LeafInfoConstant& leaf = leaves[k];
                for (uint32_t l = 0; l < leaf.m_Count; ++l)
                {
                    // Position l in a leaf's id list becomes clip m_IndexOffset + l. With ids {40,
                    // 41} at offset 0 and {41} at offset 2, a node holding 41 first becomes 1 and
                    // then 2, and keeps 2. An id found in no list stays as it was read.
                    if (leaf.m_IDArray[l] == id)
                        node->m_ClipID = leaf.m_IndexOffset + l;
                }
            }
        }
    }
}
} // namespace

// m_Index counts within the values of the kind that m_Type names, not within this table, so a
// float and an int may both have index 0.
template <class TransferFunction>
void ValueConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ID, "m_ID");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Index, "m_Index");
}

template <class TransferFunction>
void ValueArrayConstant::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    TransferOffsetArray(transfer, m_Count, m_ValueArray, "m_ValueArray", allocator);
}

template <class TransferFunction>
void HumanPoseMask::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(word0, "word0");
    transfer.Transfer(word1, "word1");
    transfer.Transfer(word2, "word2");
}

template <class TransferFunction>
void SkeletonMaskElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_PathHash, "m_PathHash");
    transfer.Transfer(m_Weight, "m_Weight");
}

template <class TransferFunction>
void SkeletonMask::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    TransferOffsetArray(transfer, m_Count, m_Data, "m_Data", allocator);
}

// The first two indices together choose what the layer plays: a state machine and one of that
// machine's motion sets. Validation lets no two layers share the same pair.
template <class TransferFunction>
void LayerConstant::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
    transfer.Transfer(m_StateMachineSynchronizedLayerIndex, "m_StateMachineSynchronizedLayerIndex");
    transfer.Transfer(m_BodyMask, "m_BodyMask");
    TransferOffsetPtr(transfer, m_SkeletonMask, "m_SkeletonMask", allocator);
    transfer.Transfer(m_Binding, "m_Binding");
    // The cast is part of the name string by which the field is known in type trees, so tidying it
    // up would change the format.
    transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
    transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
    transfer.Transfer(m_IKPass, "m_IKPass");
    transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
    AlignRecord(transfer);
}

// The allocator goes unused because the record is four plain values, with no array or pointer that
// needs memory.
template <class TransferFunction>
void ConditionConstant::Transfer(TransferFunction& transfer, RuntimeBaseAllocator*)
{
    transfer.Transfer(m_ConditionMode, "m_ConditionMode");
    transfer.Transfer(m_EventID, "m_EventID");
    transfer.Transfer(m_EventThreshold, "m_EventThreshold");
    transfer.Transfer(m_ExitTime, "m_ExitTime");
}

template <class TransferFunction>
void TransitionConstant::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    TransferPointerArray(transfer, m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray", allocator);
    // A coded destination rather than a plain state index: it can also mean no destination or a
    // selector state, as DestinationInRange sorts out.
    transfer.Transfer(m_DestinationState, "m_DestinationState");
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_ID, "m_ID");
    transfer.Transfer(m_UserID, "m_UserID");
    transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
    transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
    transfer.Transfer(m_ExitTime, "m_ExitTime");
    transfer.Transfer(m_HasExitTime, "m_HasExitTime");
    transfer.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
    // m_InterruptionSource sits between two runs of flags, so the record is aligned after each run
    // and not just once at the end.
    AlignRecord(transfer);
    transfer.Transfer(m_InterruptionSource, "m_InterruptionSource");
    transfer.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
    transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
    AlignRecord(transfer);
}

template <class TransferFunction>
void Blend1dDataConstant::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    TransferOffsetArray(transfer, m_ChildCount, m_ChildThresholdArray, "m_ChildThresholdArray", allocator);
}

template <class TransferFunction>
void MotionNeighborList::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    TransferOffsetArray(transfer, m_Count, m_NeighborArray, "m_NeighborArray", allocator);
}

// Positions, magnitudes and neighbor lists have one entry per child, while the pair arrays of the
// freeform types have one per ordered pair. Three children thus mean 3 positions, 3 magnitudes, 3
// lists and 9 entries in each pair array. Each array stores its own count, and BlendDataValid is
// what ties these counts to the node's children.
template <class TransferFunction>
void Blend2dDataConstant::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    TransferMathArray(transfer, m_ChildCount, m_ChildPositionArray, "m_ChildPositionArray", allocator);
    TransferOffsetArray(transfer, m_ChildMagnitudeCount, m_ChildMagnitudeArray, "m_ChildMagnitudeArray", allocator);
    TransferMathArray(transfer, m_ChildPairVectorCount, m_ChildPairVectorArray, "m_ChildPairVectorArray", allocator);
    TransferOffsetArray(transfer, m_ChildPairAvgMagInvCount, m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray", allocator);
    TransferOffsetArray(transfer, m_ChildNeighborListCount, m_ChildNeighborListArray, "m_ChildNeighborListArray", allocator);
}

template <class TransferFunction>
void BlendDirectDataConstant::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    TransferOffsetArray(transfer, m_ChildCount, m_ChildBlendEventIDArray, "m_ChildBlendEventIDArray", allocator);
    transfer.Transfer(m_NormalizedBlendValues, "m_NormalizedBlendValues");
    AlignRecord(transfer);
}

template <class TransferFunction>
void BlendTreeNodeConstant::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    // The version is set before any field because the tolerant branch at the end asks which
    // version the data has.
    SetRecordVersion(transfer, ControllerVersions::kBlendTreeNode);
    transfer.Transfer(m_BlendType, "m_BlendType");
    transfer.Transfer(m_BlendEventID, "m_BlendEventID");
    transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
    // Children are named by their position in the tree's node array, not by pointer, so a node may
    // be shared by several parents.
    TransferOffsetArray(transfer, m_ChildCount, m_ChildIndices, "m_ChildIndices", allocator);
    TransferOffsetPtr(transfer, m_Blend1dData, "m_Blend1dData", allocator);
    TransferOffsetPtr(transfer, m_Blend2dData, "m_Blend2dData", allocator);
    TransferOffsetPtr(transfer, m_BlendDirectData, "m_BlendDirectData", allocator);
    transfer.Transfer(m_ClipID, "m_ClipID");
    transfer.Transfer(m_Duration, "m_Duration");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_Mirror, "m_Mirror");
    AlignRecord(transfer);
    // The branch is compiled for tolerant reads alone; the other transfers handle the current
    // layout and carry no version test.
    if constexpr (kTolerantRead<TransferFunction>)
    {
        // The first version kept the 1D thresholds on the node itself.
        if (transfer.IsDataVersion(1))
        {
            // Data of that version has no separate 1D record, so one is made here to give the
            // thresholds a place to go.
            if (m_Blend1dData.IsNull())
                m_Blend1dData.Set(CreateRecord<Blend1dDataConstant>(allocator));
            // The pointer is tested again because creating the record can fail; the thresholds are
            // then left unread and the node has no 1D data, which BlendDataValid refuses for a 1D
            // node with children.
            if (Blend1dDataConstant* data = m_Blend1dData.Get())
                TransferOffsetArray(transfer, data->m_ChildCount, data->m_ChildThresholdArray, "m_ChildThresholdArray", allocator);
        }
    }
}

template <class TransferFunction>
void BlendTreeConstant::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    TransferPointerArray(transfer, m_NodeCount, m_NodeArray, "m_NodeArray", allocator);
}

// Read only as part of older states: entry l of the id list stands for clip m_IndexOffset + l of
// the controller.
template <class TransferFunction>
void LeafInfoConstant::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    TransferOffsetArray(transfer, m_Count, m_IDArray, "m_IDArray", allocator);
    transfer.Transfer(m_IndexOffset, "m_IndexOffset");
}

template <class TransferFunction>
void StateConstant::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    SetRecordVersion(transfer, ControllerVersions::kState);
    TransferPointerArray(transfer, m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray", allocator);
    // One entry per motion set, each an index into the blend tree array below or -1 for a motion
    // set in which the state has no tree.
    TransferOffsetArray(transfer, m_BlendTreeConstantIndexCount, m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray", allocator);
    TransferPointerArray(transfer, m_BlendTreeConstantCount, m_BlendTreeConstantArray, "m_BlendTreeConstantArray", allocator);
    transfer.Transfer(m_NameID, "m_NameID");
    transfer.Transfer(m_PathID, "m_PathID");
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_TagID, "m_TagID");
    transfer.Transfer(m_SpeedParamID, "m_SpeedParamID");
    transfer.Transfer(m_MirrorParamID, "m_MirrorParamID");
    transfer.Transfer(m_CycleOffsetParamID, "m_CycleOffsetParamID");
    transfer.Transfer(m_TimeParamID, "m_TimeParamID");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
    transfer.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
    transfer.Transfer(m_Loop, "m_Loop");
    transfer.Transfer(m_Mirror, "m_Mirror");
    AlignRecord(transfer);
    // The version tests build on each other: data of version 1 passes both and gets both
    // conversions, data of version 2 gets just the clip id conversion.
    if constexpr (kTolerantRead<TransferFunction>)
    {
        // The cycle offset of the first version meant something else.
        if (transfer.IsVersionAtMost(1))
            m_CycleOffset = 0.0f;
        // This has to come after the blend trees have been transferred, since the conversion
        // rewrites the clip ids inside their nodes. The leaf table itself is held in locals and
        // does not become part of the state.
        if (transfer.IsVersionAtMost(2))
        {
            uint32_t leafCount = 0;
            OffsetPtr<LeafInfoConstant> leaves;
            TransferOffsetArray(transfer, leafCount, leaves, "m_LeafInfoArray", allocator);
            if (!leaves.IsNull())
                ConvertLeafClipIDs(*this, leafCount, leaves.Get());
        }
    }
}

// Conditions and a destination are all a selector transition has; there is no duration, offset or
// exit time. The destination uses the same codes as a state's transition, so one selector may lead
// to another.
template <class TransferFunction>
void SelectorTransitionConstant::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    transfer.Transfer(m_Destination, "m_Destination");
    TransferPointerArray(transfer, m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray", allocator);
}

template <class TransferFunction>
void SelectorStateConstant::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    TransferPointerArray(transfer, m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray", allocator);
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_IsEntry, "m_IsEntry");
    AlignRecord(transfer);
}

template <class TransferFunction>
void StateMachineConstant::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    TransferPointerArray(transfer, m_StateConstantCount, m_StateConstantArray, "m_StateConstantArray", allocator);
    TransferPointerArray(transfer, m_AnyStateTransitionConstantCount, m_AnyStateTransitionConstantArray, "m_AnyStateTransitionConstantArray",
                         allocator);
    TransferPointerArray(transfer, m_SelectorStateConstantCount, m_SelectorStateConstantArray, "m_SelectorStateConstantArray", allocator);
    transfer.Transfer(m_DefaultState, "m_DefaultState");
    // The number of motion sets. Every state of the machine needs at least this many blend tree
    // indices, and a layer's motion set index must lie below it.
    transfer.Transfer(m_SynchronizedLayerCount, "m_SynchronizedLayerCount");
}

// Each kind of value has its own count and array, and so its own slots starting at 0. Parameter
// entries refer to these slots by kind and index.
template <class TransferFunction>
void ValueArray::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    TransferMathArray(transfer, m_PositionCount, m_PositionValues, "m_PositionValues", allocator);
    TransferMathArray(transfer, m_QuaternionCount, m_QuaternionValues, "m_QuaternionValues", allocator);
    TransferMathArray(transfer, m_ScaleCount, m_ScaleValues, "m_ScaleValues", allocator);
    TransferOffsetArray(transfer, m_FloatCount, m_FloatValues, "m_FloatValues", allocator);
    TransferOffsetArray(transfer, m_IntCount, m_IntValues, "m_IntValues", allocator);
    TransferOffsetArray(transfer, m_BoolCount, m_BoolValues, "m_BoolValues", allocator);
    AlignRecord(transfer);
    AlignRecord(transfer);
}

template <class TransferFunction>
void ControllerConstant::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    TransferPointerArray(transfer, m_LayerCount, m_LayerArray, "m_LayerArray", allocator);
    TransferPointerArray(transfer, m_StateMachineCount, m_StateMachineArray, "m_StateMachineArray", allocator);
    TransferOffsetPtr(transfer, m_Values, "m_Values", allocator);
    TransferOffsetPtr(transfer, m_DefaultValues, "m_DefaultValues", allocator);
}

// root is both input and output: an existing record is transferred in place, a null one is
// replaced by a record from the allocator. If that allocation fails root stays null, which a
// caller has to expect after the call.
template <class TransferFunction>
void TransferControllerConstant(TransferFunction& transfer, ControllerConstant*& root, uint32_t& size, memory::ChainedAllocator& allocator)
{
    if constexpr (kRemap<TransferFunction>)
    {
        // The blob holds no object references.
        return;
    }
    else if constexpr (kTypeTree<TransferFunction>)
    {
        transfer.Transfer(size, "m_ControllerSize");
        ControllerConstant sample;
        // A type tree needs the shape of the data and no content, so a default record on the stack
        // is enough and no allocator is passed.
        TransferRecord(transfer, sample, "m_Controller", nullptr);
    }
    else
    {
        // The size goes first because the reservation below is worked out from it before the rest
        // of the constant is read.
        transfer.Transfer(size, "m_ControllerSize");
        if (!root)
        {
            uint64_t reserve = std::min<uint64_t>(size, kLargestWriteReserve);
            if constexpr (kFastRead<TransferFunction> || kTolerantRead<TransferFunction>)
            {
                CachedReader& reader = transfer.GetCachedReader();
                const uint64_t end = reader.GetRangeEnd();
                const uint64_t position = reader.GetPosition();
                // The stored size is capped by what the remaining bytes could fill: a size of
                // 1000000 with 100 bytes left reserves 1600. The comparison of end and position
                // keeps the unsigned subtraction from wrapping to a huge number when the position
                // is at or past the end; the reserve is then 0.
                reserve = std::min<uint64_t>(size, kReservePerStoredByte * (end > position ? end - position : 0));
            }
            // The block is requested before the root is created, so the reservation is in place
            // for the root as well as for the arrays and records that follow it.
            allocator.ReserveBlock(reserve);
            root = CreateRecord<ControllerConstant>(&allocator);
        }
        if (root)
        {
            TransferRecord(transfer, *root, "m_Controller", &allocator);
            return;
        }
        // No memory for a root: the stored one is read past, or an empty
        // one written.
        ControllerConstant scratch;
        // The transfer runs even though its result is dropped: leaving it out would put the stream
        // at the wrong position for whatever comes after the constant.
        TransferRecord(transfer, scratch, "m_Controller", &allocator);
    }
}

// The template bodies are in this source file, so other files can link only to the transfer
// classes listed here. A further transfer class needs its own line.
template void TransferControllerConstant(TypeTreeBuildTransfer&, ControllerConstant*&, uint32_t&, memory::ChainedAllocator&);
template void TransferControllerConstant(SafeBinaryRead&, ControllerConstant*&, uint32_t&, memory::ChainedAllocator&);
template void TransferControllerConstant(BinaryReadTransfer&, ControllerConstant*&, uint32_t&, memory::ChainedAllocator&);
template void TransferControllerConstant(BinaryWriteTransfer&, ControllerConstant*&, uint32_t&, memory::ChainedAllocator&);
template void TransferControllerConstant(PPtrRemapTransfer&, ControllerConstant*&, uint32_t&, memory::ChainedAllocator&);

// Each entry gives a record type, a name found in older data and the name the field goes by now.
// The entries must be registered before such data is read, or fields under their old names are not
// matched. Renaming a field in a Transfer above calls for a new entry here, and for the current
// names in the existing entries to follow.
void RegisterAnimatorNameConversions()
{
    RegisterAllowNameConversion("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterAllowNameConversion("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
    RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterAllowNameConversion("LayerConstant", "m_StateMachineMotionSetIndex", "m_StateMachineSynchronizedLayerIndex");
    RegisterAllowNameConversion("StateConstant", "m_ID", "m_PathID");
    RegisterAllowNameConversion("StateConstant", "m_MotionSetCount", "m_SynchronizedLayerCount");
    RegisterAllowNameConversion("StateMachineConstant", "m_MotionSetCount", "m_SynchronizedLayerCount");
}

namespace
{
// A destination code: none, a state of the machine or one of its selectors.
bool DestinationInRange(uint32_t code, const StateMachineConstant& machine)
{
    // Tested first because this code is a marker and not an index, so it must not be held against
    // either count.
    if (code == kNoDestination)
        return true;
    // A selector code has to be turned into an index before it is compared. A state code is the
    // index itself, so in a machine with 3 states the state codes 0 to 2 pass.
    if (IsSelectorDestination(code))
        return DestinationIndex(code) < machine.m_SelectorStateConstantCount;
    return code < machine.m_StateConstantCount;
}

// True for a count of 0, as a transition may have no conditions. Otherwise every pointer must lead
// to a record, so that code going through the conditions needs no null test.
bool ConditionsPresent(uint32_t count, const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!ElementAt(count, conditions, i))
            return false;
    }
    return true;
}

bool TransitionValid(const TransitionConstant* transition, const StateMachineConstant& machine, const char*& reason)
{
    // The null test stands first so that a missing transition is reported without its condition
    // fields being touched.
    if (!transition || !ConditionsPresent(transition->m_ConditionConstantCount, transition->m_ConditionConstantArray))
    {
        reason = "a transition or condition record is missing";
        return false;
    }
    if (!DestinationInRange(transition->m_DestinationState, machine))
    {
        reason = "a transition leads to a state or selector that does not exist";
        return false;
    }
    return true;
}

// The 1D, 2D or direct data of an inner node, sized to its children.
bool BlendDataValid(const BlendTreeNodeConstant& node)
{
    // Called only for nodes that have children, so a leaf needs no blend data. Just the data
    // belonging to the node's own blend type is looked at.
    const uint32_t children = node.m_ChildCount;
    switch (node.m_BlendType)
    {
        case kBlendSimple1D:
        {
            const Blend1dDataConstant* data = node.m_Blend1dData.Get();
            return data && data->m_ChildCount == children;
        }
        case kBlendSimpleDirectional2D:
        case kBlendFreeformDirectional2D:
        case kBlendFreeformCartesian2D:
        {
            const Blend2dDataConstant* data = node.m_Blend2dData.Get();
            if (!data || data->m_ChildCount != children || data->m_ChildMagnitudeCount != children)
                return false;
            // The simple directional type is done once positions and magnitudes match; the pair
            // and neighbor tables are required of the two freeform types alone.
            if (node.m_BlendType == kBlendSimpleDirectional2D)
                return true;
            // Multiplied in 64 bits because 65536 children give 4294967296 pairs, which would wrap
            // to 0 in 32 bits and let empty pair tables pass.
            const uint64_t pairs = uint64_t(children) * children;
            // The neighbor list count is settled here so that the loop below can index one list
            // per child without going past the array.
            if (data->m_ChildPairVectorCount != pairs || data->m_ChildPairAvgMagInvCount != pairs || data->m_ChildNeighborListCount != children)
                return false;
            for (uint32_t i = 0; i < children; ++i)
            {
                const MotionNeighborList& list = data->m_ChildNeighborListArray[i];
                for (uint32_t k = 0; k < list.m_Count; ++k)
                {
                    // Neighbors are numbered among this node's children, from 0 to children - 1,
                    // and not by node index in the tree.
                    if (list.m_NeighborArray[k] >= children)
                        return false;
                }
            }
            return true;
        }
        case kBlendDirect:
        {
            const BlendDirectDataConstant* data = node.m_BlendDirectData.Get();
            return data && data->m_ChildCount == children;
        }
        // An unknown blend type on a node with children is refused, since there is no telling
        // which data it would blend by.
        default:
            return false;
    }
}

// Works in two passes: the first checks each node on its own, the second counts leaves and relies
// on the first for present nodes and ordered children. A tree without nodes passes both.
bool BlendTreeValid(const BlendTreeConstant* tree, uint32_t clipCount, const char*& reason)
{
    if (!tree)
    {
        reason = "a blend tree record is missing";
        return false;
    }
    const uint32_t nodeCount = tree->m_NodeCount;
    for (uint32_t n = 0; n < nodeCount; ++n)
    {
        const BlendTreeNodeConstant* node = ElementAt(nodeCount, tree->m_NodeArray, n);
        if (!node)
        {
            reason = "a blend tree node record is missing";
            return false;
        }
        for (uint32_t c = 0; c < node->m_ChildCount; ++c)
        {
            const uint32_t child = node->m_ChildIndices[c];
            // Requiring every child to come after its parent rules out a node that contains
            // itself, directly or through others, so a walk down the tree must end. In a tree of 5
            // nodes, node 2 can have only 3 and 4 as children.
            if (child <= n || child >= nodeCount)
            {
                reason = "a blend tree child index is out of range or not after its parent";
                return false;
            }
        }
        if (node->m_ChildCount == 0)
        {
            // With 4 clips the valid ids are 0 to 3. The clip is checked only where IsLeaf agrees;
            // another node without children passes with any clip id.
            if (node->IsLeaf() && node->m_ClipID >= clipCount)
            {
                reason = "a blend tree leaf names a clip the controller does not have";
                return false;
            }
        }
        else if (!BlendDataValid(*node))
        {
            reason = "a blend tree node's blend data does not match its children";
            return false;
        }
    }
    // Children come after their parents, so the leaves below each node are
    // counted from the last node back; a node shared by many parents could
    // otherwise make the evaluation visit far more leaves than there are nodes.
    dynamic_array<uint64_t> leaves(nodeCount, kMemTempAlloc);
    // Testing n before decrementing it lets the unsigned counter run down through node 0 and stop,
    // and skips the loop for an empty tree.
    for (uint32_t n = nodeCount; n-- > 0;)
    {
        // Dereferenced without a test because the first pass has returned already if any node was
        // missing.
        const BlendTreeNodeConstant& node = *tree->m_NodeArray[n].Get();
        uint64_t total = node.m_ChildCount == 0 ? 1 : 0;
        for (uint32_t c = 0; c < node.m_ChildCount; ++c)
            total += leaves[node.m_ChildIndices[c]];
        // Take 4 nodes where 0 lists node 1 twice, 1 lists 2 twice and 2 lists the leaf 3 twice:
        // the totals from the back are 1, 2, 4 and 8, and 8 exceeds 4. Stopping before the total
        // is stored keeps each stored count at or below nodeCount, so the 64-bit sums cannot
        // overflow.
        if (total > nodeCount)
        {
            reason = "a blend tree reaches more leaves than it has nodes";
            return false;
        }
        leaves[n] = total;
    }
    return true;
}

bool StateValid(const StateConstant* state, const StateMachineConstant& machine, uint32_t clipCount, const char*& reason)
{
    if (!state)
    {
        reason = "a state record is missing";
        return false;
    }
    for (uint32_t t = 0; t < state->m_TransitionConstantCount; ++t)
    {
        if (!TransitionValid(ElementAt(state->m_TransitionConstantCount, state->m_TransitionConstantArray, t), machine, reason))
            return false;
    }
    // More indices than motion sets are accepted; fewer would let a layer's motion set index run
    // past the state's array.
    if (state->m_BlendTreeConstantIndexCount < machine.m_SynchronizedLayerCount)
    {
        reason = "a state has fewer motions than its state machine has motion sets";
        return false;
    }
    for (uint32_t i = 0; i < state->m_BlendTreeConstantIndexCount; ++i)
    {
        const int32_t index = state->m_BlendTreeConstantIndexArray[i];
        // The sign is tested before the cast, because -1 as an unsigned number would be 4294967295
        // and fail the range test although it is allowed.
        if (index < -1 || (index >= 0 && uint32_t(index) >= state->m_BlendTreeConstantCount))
        {
            reason = "a state's blend tree index is out of range";
            return false;
        }
    }
    for (uint32_t b = 0; b < state->m_BlendTreeConstantCount; ++b)
    {
        if (!BlendTreeValid(ElementAt(state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray, b), clipCount, reason))
            return false;
    }
    return true;
}

bool StateMachineValid(const StateMachineConstant* machine, uint32_t clipCount, const char*& reason)
{
    if (!machine)
    {
        reason = "a state machine record is missing";
        return false;
    }
    // This also refuses a machine without states: its default state of 0 is not below a count of
    // 0.
    if (machine->m_DefaultState >= machine->m_StateConstantCount)
    {
        reason = "a state machine's default state does not exist";
        return false;
    }
    for (uint32_t s = 0; s < machine->m_StateConstantCount; ++s)
    {
        if (!StateValid(ElementAt(machine->m_StateConstantCount, machine->m_StateConstantArray, s), *machine, clipCount, reason))
            return false;
    }
    for (uint32_t t = 0; t < machine->m_AnyStateTransitionConstantCount; ++t)
    {
        // Transitions from any state belong to the machine and not to a state, but obey the same
        // rules as a state's own.
        if (!TransitionValid(ElementAt(machine->m_AnyStateTransitionConstantCount, machine->m_AnyStateTransitionConstantArray, t), *machine, reason))
            return false;
    }
    for (uint32_t s = 0; s < machine->m_SelectorStateConstantCount; ++s)
    {
        const SelectorStateConstant* selector = ElementAt(machine->m_SelectorStateConstantCount, machine->m_SelectorStateConstantArray, s);
        if (!selector)
        {
            reason = "a selector state record is missing";
            return false;
        }
        for (uint32_t t = 0; t < selector->m_TransitionConstantCount; ++t)
        {
            const SelectorTransitionConstant* transition = ElementAt(selector->m_TransitionConstantCount, selector->m_TransitionConstantArray, t);
            if (!transition || !ConditionsPresent(transition->m_ConditionConstantCount, transition->m_ConditionConstantArray))
            {
                reason = "a selector transition or condition record is missing";
                return false;
            }
            // Only the existence of the destination is checked; selectors that lead to each other
            // in a circle are not detected here.
            if (!DestinationInRange(transition->m_Destination, *machine))
            {
                reason = "a selector transition leads to a state or selector that does not exist";
                return false;
            }
        }
    }
    return true;
}

// Each parameter's slot among the default values of its kind.
bool ValuesValid(const ValueArrayConstant* values, const ValueArray* defaults, const char*& reason)
{
    if (!values || !defaults)
    {
        reason = "the parameter table or the default values are missing";
        return false;
    }
    for (uint32_t i = 0; i < values->m_Count; ++i)
    {
        const ValueConstant& value = values->m_ValueArray[i];
        uint32_t slots = 0;
        switch (value.m_Type)
        {
            case kFloatType: slots = defaults->m_FloatCount; break;
            case kIntType: slots = defaults->m_IntCount; break;
            case kBoolType:
            // Triggers are kept in the bool values and share their slots, so with 2 default bools
            // both kinds may use slots 0 and 1.
            case kTriggerType: slots = defaults->m_BoolCount; break;
            case kPositionType: slots = defaults->m_PositionCount; break;
            case kQuaternionType: slots = defaults->m_QuaternionCount; break;
            case kScaleType: slots = defaults->m_ScaleCount; break;
            // The continue belongs to the for loop: an entry of another type has no slot to
            // compare and is passed over, not refused.
            default: continue;
        }
        if (value.m_Index >= slots)
        {
            reason = "a parameter's slot is past the default values";
            return false;
        }
    }
    return true;
}
} // namespace

// Changes nothing in the constant. clipCount is the length of the controller's clip list, against
// which leaf clip ids are checked, so the answer holds only for that length. On success reason is
// an empty string, on failure a string literal that the caller need not free.
bool ValidateControllerConstant(const ControllerConstant& constant, uint32_t clipCount, const char*& reason)
{
    reason = "";
    if (!ValuesValid(constant.m_Values.Get(), constant.m_DefaultValues.Get(), reason))
        return false;
    // State machines are checked whether or not a layer plays them, and before the layers, which
    // read their motion set counts.
    for (uint32_t m = 0; m < constant.m_StateMachineCount; ++m)
    {
        if (!StateMachineValid(ElementAt(constant.m_StateMachineCount, constant.m_StateMachineArray, m), clipCount, reason))
            return false;
    }
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant* layer = ElementAt(constant.m_LayerCount, constant.m_LayerArray, l);
        if (!layer)
        {
            reason = "a layer record is missing";
            return false;
        }
        // The lookup doubles as the range check: an index past the state machines gives null here.
        const StateMachineConstant* machine = ElementAt(constant.m_StateMachineCount, constant.m_StateMachineArray, layer->m_StateMachineIndex);
        if (!machine)
        {
            reason = "a layer plays a state machine that does not exist";
            return false;
        }
        // With 2 motion sets the indices 0 and 1 pass. A state machine with none cannot be played
        // by any layer.
        if (layer->m_StateMachineSynchronizedLayerIndex >= machine->m_SynchronizedLayerCount)
        {
            reason = "a layer plays a motion set its state machine does not have";
            return false;
        }
        // Each motion set of a state machine has one mixer, so one layer.
        for (uint32_t k = 0; k < l; ++k)
        {
            // No null test is needed, since each earlier layer has been through this loop and a
            // missing one would have ended it. Layers playing (0, 0) and (0, 1) can stand
            // together, while a third playing (0, 1) is refused.
            const LayerConstant* earlier = ElementAt(constant.m_LayerCount, constant.m_LayerArray, k);
            if (earlier->m_StateMachineIndex == layer->m_StateMachineIndex &&
                earlier->m_StateMachineSynchronizedLayerIndex == layer->m_StateMachineSynchronizedLayerIndex)
            {
                reason = "two layers play one motion set of one state machine";
                return false;
            }
        }
    }
    return true;
}
} // namespace kinora
