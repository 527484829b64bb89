/*
 * Builds, copies and frees the records one controller instance needs while it plays: the playback
 * record, the memory block and the scratch workspace, all sized from the controller constant.
 * MemoryLayout plans the memory block and CreateControllerMemory fills it, so the two must walk
 * the parts in the same order with the same sizes. The workspace is made of separate allocations
 * instead, with blend tree buffers sized for the largest tree GetStateBlendTree can return. Each
 * record has to go back to the allocator it came from. The workspace borrows the constant's value
 * table, so the constant must outlive it.
 */
#include "Modules/Animation/kinora/ControllerMemory.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Modules/Animation/kinora/AvatarConstant.h"
#include "Runtime/Allocator/RuntimeBaseAllocator.h"

namespace kinora
{
namespace
{
// Rounds size up to a multiple of alignment, which must be a power of two for the mask to work.
// Five floats take 20 bytes, and (20 + 7) & ~7 gives 24.
constexpr size_t Align(size_t size, size_t alignment)
{
    return (size + alignment - 1) & ~(alignment - 1);
}

void Free(RuntimeBaseAllocator& allocator, void* memory)
{
    if (memory)
        allocator.Deallocate(memory);
}

// Where each part of a controller memory's block lies.
struct MemoryLayout
{
    // Adds up the parts in block order: header, offset table, state machine records, layer
    // weights, values. Each offset is taken just before its part is added.
    explicit MemoryLayout(const ControllerConstant& constant)
    {
        size = Align(sizeof(ControllerMemory), 8);
        pointers = size;
        size += Align(sizeof(OffsetPtr<StateMachineMemory>) * constant.m_StateMachineCount, 8);
        machines = size;
        // A machine's record is followed directly by its own weight array. Three synchronized
        // layers take 12 bytes, padded to 16, so the next record starts on an 8-byte boundary
        // again.
        for (uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
            size += Align(sizeof(StateMachineMemory), 8) + Align(sizeof(float) * constant.m_StateMachineArray[i]->m_SynchronizedLayerCount, 8);
        layers = size;
        size += Align(sizeof(float) * constant.m_LayerCount, 8);
        // The values start on a 64-byte boundary: a size of 200 puts them at 256. The padding
        // counts toward size only when the controller has values.
        values = Align(size, 64);
        if (const ValueArrayConstant* valuesConstant = constant.m_Values.Get())
            size = values + GetValueArrayBlockSize(*valuesConstant);
    }
    // size is the total in bytes; the others are offsets from the start of the block.
    size_t size, pointers, machines, layers, values;
};
} // namespace

ControllerPlayback* CreateControllerPlayback(const ControllerConstant& constant, RuntimeBaseAllocator& allocator)
{
    ControllerPlayback* playback = NewRecordArray<ControllerPlayback>(allocator, 1);
    if (!playback)
        return nullptr;
    playback->m_LayerCount = constant.m_LayerCount;
    playback->m_GotoStateInfos = NewRecordArray<GotoStateInfo>(allocator, constant.m_LayerCount);
    return playback;
}

void DestroyControllerPlayback(ControllerPlayback* playback, RuntimeBaseAllocator& allocator)
{
    if (!playback)
        return;
    // The requests go first because their pointer is read from the record freed next.
    Free(allocator, playback->m_GotoStateInfos);
    allocator.Deallocate(playback);
}

ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, RuntimeBaseAllocator& allocator)
{
    const MemoryLayout layout(constant);
    // The layout aligns offsets only; a block aligned to 64 turns the values' 64-byte offset into
    // a 64-byte address.
    uint8_t* block = static_cast<uint8_t*>(allocator.Allocate(layout.size, 64));
    if (!block)
        return nullptr;
    // The state machines' weight arrays are not written below, so this is what starts them at 0.
    std::memset(block, 0, layout.size);
    // The header sits at offset 0, so its address is also the block's address.
    // DestroyControllerMemory and CloneValueSet rely on that.
    ControllerMemory* memory = new (block) ControllerMemory();
    memory->m_BlockSize = layout.size;
    memory->m_StateMachineCount = constant.m_StateMachineCount;
    OffsetPtr<StateMachineMemory>* pointers = reinterpret_cast<OffsetPtr<StateMachineMemory>*>(block + layout.pointers);
    // With no state machines the table is empty and this offset is already where the next part
    // begins, so the pointer becomes null instead.
    memory->m_StateMachineMemory.Set(constant.m_StateMachineCount ? pointers : nullptr);
    uint8_t* cursor = block + layout.machines;
    // The cursor must advance by exactly the steps MemoryLayout counted. A change on one side
    // alone would push records into the layer weights or past the end of the block.
    for (uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
    {
        const StateMachineConstant& machine = *constant.m_StateMachineArray[i];
        StateMachineMemory* record = new (cursor) StateMachineMemory();
        cursor += Align(sizeof(StateMachineMemory), 8);
        record->m_MotionSetCount = machine.m_SynchronizedLayerCount;
        record->m_SynchronizedLayerAutoWeightArray.Set(machine.m_SynchronizedLayerCount ? reinterpret_cast<float*>(cursor) : nullptr);
        cursor += Align(sizeof(float) * machine.m_SynchronizedLayerCount, 8);
        record->m_CurrentState = machine.m_DefaultState;
        // The slot is constructed in its final place before it is set, because a self-relative
        // offset is only right at the address where it is stored.
        new (pointers + i) OffsetPtr<StateMachineMemory>();
        pointers[i].Set(record);
    }
    memory->m_LayerCount = constant.m_LayerCount;
    float* weights = reinterpret_cast<float*>(block + layout.layers);
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
        weights[i] = constant.m_LayerArray[i]->m_DefaultWeight;
    memory->m_LayerWeights.Set(constant.m_LayerCount ? weights : nullptr);
    if (const ValueArrayConstant* valuesConstant = constant.m_Values.Get())
    {
        ValueArray* values = PlaceValueArray(*valuesConstant, block + layout.values);
        // Without default values the parameters stay as PlaceValueArray left them.
        if (const ValueArray* defaults = constant.m_DefaultValues.Get())
            ValueArrayCopy(*defaults, *values);
        memory->m_Values.Set(values);
    }
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, RuntimeBaseAllocator& allocator)
{
    // One call also releases the state machine records, weights and values, since they lie in the
    // same block.
    Free(allocator, memory);
}

// Copies the whole block, not just the parameter values. memory must be the header at the start of
// its own block, because m_BlockSize bytes are read from its address; a ControllerMemory copied
// out by value will not do. The copy keeps m_BlockSize, so it can be cloned in turn.
ControllerMemory* CloneValueSet(const ControllerMemory& memory, RuntimeBaseAllocator& allocator, size_t& size)
{
    // Set before the allocation, so the caller receives the size even when the result is null.
    size = memory.m_BlockSize;
    void* block = allocator.Allocate(size, 64);
    if (!block)
        return nullptr;
    // Every offset in the block points into the block.
    std::memcpy(block, &memory, size);
    return static_cast<ControllerMemory*>(block);
}

const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet)
{
    // The motion set selects an entry of the index array, and that entry selects the tree. With
    // indices {0, -1}, motion set 0 gets tree 0 and motion set 1 gets null.
    if (motionSet >= state.m_BlendTreeConstantIndexCount)
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || uint32_t(index) >= state.m_BlendTreeConstantCount)
        return nullptr;
    return state.m_BlendTreeConstantArray[uint32_t(index)].Get();
}

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, RuntimeBaseAllocator& allocator)
{
    // The two maxima are taken separately over the states and motion sets: trees of 3 leaves and 7
    // nodes and of 5 leaves and 6 nodes give 5 and 7. A motion set's buffers then fit the tree of
    // whichever state is playing.
    uint32_t leaves = 0, nodes = 0;
    for (uint32_t s = 0; s < constant.m_StateConstantCount; ++s)
        for (uint32_t m = 0; m < constant.m_SynchronizedLayerCount; ++m)
            if (const BlendTreeConstant* tree = GetStateBlendTree(*constant.m_StateConstantArray[s], m))
            {
                leaves = std::max(leaves, BlendTreeLeafCount(*tree));
                nodes = std::max(nodes, tree->m_NodeCount);
            }
    StateMachineWorkspace* workspace = NewRecordArray<StateMachineWorkspace>(allocator, 1);
    if (!workspace)
        return nullptr;
    workspace->m_LeafCapacity = leaves;
    workspace->m_MotionSetCount = constant.m_SynchronizedLayerCount;
    workspace->m_BlendTrees = NewRecordArray<MotionSetBlendTree>(allocator, constant.m_SynchronizedLayerCount);
    for (uint32_t m = 0; m < workspace->m_MotionSetCount && workspace->m_BlendTrees; ++m)
    {
        workspace->m_BlendTrees[m].m_Output = CreateBlendTreeOutput(leaves, allocator);
        workspace->m_BlendTrees[m].m_Workspace = CreateBlendTreeWorkspace(nodes, allocator);
    }
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, RuntimeBaseAllocator& allocator)
{
    if (!workspace)
        return;
    // m_ValuesConstant and m_ConsumedTriggers are left alone because they are borrowed.
    // CreateControllerWorkspace lends one flag array to all its state machines, so freeing it here
    // would free it repeatedly.
    for (uint32_t m = 0; m < workspace->m_MotionSetCount && workspace->m_BlendTrees; ++m)
    {
        DestroyBlendTreeOutput(workspace->m_BlendTrees[m].m_Output, allocator);
        DestroyBlendTreeWorkspace(workspace->m_BlendTrees[m].m_Workspace, allocator);
    }
    Free(allocator, workspace->m_BlendTrees);
    allocator.Deallocate(workspace);
}

StateMachineOutput* CreateStateMachineOutput(RuntimeBaseAllocator& allocator)
{
    return NewRecordArray<StateMachineOutput>(allocator, 1);
}

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, RuntimeBaseAllocator& allocator)
{
    ControllerWorkspace* workspace = NewRecordArray<ControllerWorkspace>(allocator, 1);
    if (!workspace)
        return nullptr;
    const uint32_t count = constant.m_StateMachineCount;
    workspace->m_StateMachineCount = count;
    workspace->m_StateMachineWorkspaces = NewRecordArray<StateMachineWorkspace*>(allocator, count);
    workspace->m_StateMachineOutputs = NewRecordArray<StateMachineOutput*>(allocator, count);
    uint32_t motionSets = 0;
    for (uint32_t i = 0; i < count && workspace->m_StateMachineWorkspaces && workspace->m_StateMachineOutputs; ++i)
    {
        const StateMachineConstant& machine = *constant.m_StateMachineArray[i];
        workspace->m_StateMachineOutputs[i] = CreateStateMachineOutput(allocator);
        workspace->m_StateMachineWorkspaces[i] = CreateStateMachineWorkspace(machine, allocator);
        motionSets = std::max(motionSets, machine.m_SynchronizedLayerCount);
    }
    // The flags are indexed by the bool index of each bool or trigger value.
    uint32_t flags = 0;
    if (const ValueArrayConstant* values = constant.m_Values.Get())
        for (uint32_t i = 0; i < values->m_Count; ++i)
        {
            const ValueConstant& entry = values->m_ValueArray[i];
            // The count is the highest index plus one, not the number of entries: bools at 0 and 1
            // and a trigger at 2 give 3 flags. Values of other types are skipped.
            if (entry.m_Type == kBoolType || entry.m_Type == kTriggerType)
                flags = std::max(flags, entry.m_Index + 1);
        }
    workspace->m_ConsumedTriggerCount = flags;
    workspace->m_ConsumedTriggers = NewRecordArray<uint8_t>(allocator, flags);
    workspace->m_MotionSetTimingWeightCount = motionSets;
    workspace->m_MotionSetTimingWeights = NewRecordArray<float>(allocator, motionSets);
    // Has to follow the allocation of the flags, whose pointer is handed out here. A flag set
    // through one state machine's workspace is visible through the others.
    for (uint32_t i = 0; i < count && workspace->m_StateMachineWorkspaces; ++i)
        if (StateMachineWorkspace* machine = workspace->m_StateMachineWorkspaces[i])
        {
            machine->m_ValuesConstant = constant.m_Values.Get();
            machine->m_ConsumedTriggers = workspace->m_ConsumedTriggers;
        }
    return workspace;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, RuntimeBaseAllocator& allocator)
{
    if (!workspace)
        return;
    // The count is set before the two arrays are allocated, so either array can be null here while
    // the count is not 0.
    for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        // Only the output record is freed; the mixers it points to are not owned by it.
        if (workspace->m_StateMachineOutputs)
            Free(allocator, workspace->m_StateMachineOutputs[i]);
        if (workspace->m_StateMachineWorkspaces)
            DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspaces[i], allocator);
    }
    Free(allocator, workspace->m_MotionSetTimingWeights);
    Free(allocator, workspace->m_ConsumedTriggers);
    Free(allocator, workspace->m_StateMachineOutputs);
    Free(allocator, workspace->m_StateMachineWorkspaces);
    allocator.Deallocate(workspace);
}
} // namespace kinora
