// A controller instance's records: the memory's defaults and its block copy,
// the workspace's blend tree room and consumed-trigger flags, and the
// playback record.
#include <gtest/gtest.h>
#include "Modules/Animation/kinora/ControllerMemory.h"
#include "tests/Modules/Animation/kinora/ControllerConstantFixture.h"

using namespace ControllerFixture;

namespace
{
// Builds one controller constant, has a create function lay out a memory, workspace or playback
// record from it, and reads the record's fields back. The constant lives in the chained allocator
// and the records in a separate heap, so a test can rewrite the constant between two create calls
// and see the next record follow it. Each record goes back to the heap that made it through its
// own destroy function. Members initialise in declaration order, so m_Records has to stay ahead of
// m_Constant, which is built from it.
struct ControllerRecordsRig
{
    memory::ChainedAllocator m_Records{4096, kMemAnimation};
    memory::HeapAllocator m_Heap{kMemAnimation};
    ControllerConstant* m_Constant = MakeConstant(m_Records);
};
} // namespace

TEST(ControllerMemory, AFreshMemoryHoldsTheDefaultsAndItsBlockCopyStandsAlone)
{
    ControllerRecordsRig rig;
    // Set before the memory is created: a zeroed record would read state 0, so the 1 expected
    // below must have come from the constant.
    rig.m_Constant->m_StateMachineArray[0]->m_DefaultState = 1;
    ControllerMemory* memory = CreateControllerMemory(*rig.m_Constant, rig.m_Heap);
    ASSERT_NE(memory, nullptr);
    ASSERT_EQ(memory->m_LayerCount, 2u);
    EXPECT_FLOAT_EQ(memory->m_LayerWeights[0], 1.0f);
    EXPECT_FLOAT_EQ(memory->m_LayerWeights[1], 0.0f);
    const ValueArray& values = *memory->m_Values;
    EXPECT_FLOAT_EQ(values.m_FloatValues[0], 0.5f);
    EXPECT_EQ(values.m_IntValues[0], 2);
    EXPECT_TRUE(values.m_BoolValues[0]);
    EXPECT_FLOAT_EQ(values.m_PositionValues[0].y, 2.0f);
    EXPECT_EQ(memory->m_UpdateStage, 0);
    EXPECT_FALSE(memory->m_Restored);
    ASSERT_EQ(memory->m_StateMachineCount, 1u);
    const StateMachineMemory& machine = *memory->m_StateMachineMemory[0];
    EXPECT_EQ(machine.m_CurrentState, 1u);
    EXPECT_EQ(machine.m_TransitionIndex, -1);
    EXPECT_EQ(machine.m_TransitionSource, -1);
    EXPECT_EQ(machine.m_TransitionType, 1u);
    ASSERT_EQ(machine.m_MotionSetCount, 2u) << "the base layer's and the synchronized one's";
    EXPECT_FLOAT_EQ(machine.m_SynchronizedLayerAutoWeightArray[0], 0.0f);
    EXPECT_FALSE(machine.m_RebindMotions);

    // An out parameter: the clone reports its block's size here, which has to equal the size the
    // source recorded for itself.
    size_t size = 0;
    ControllerMemory* copy = CloneValueSet(*memory, rig.m_Heap, size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(size, memory->m_BlockSize);
    DestroyControllerMemory(memory, rig.m_Heap);
    // The copy's offsets lead into its own block: the original is gone.
    EXPECT_FLOAT_EQ(copy->m_Values->m_FloatValues[0], 0.5f);
    EXPECT_EQ(copy->m_StateMachineMemory[0]->m_CurrentState, 1u);
    EXPECT_FLOAT_EQ(copy->m_LayerWeights[0], 1.0f);
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(copy);
    // Get() turns the stored offset into an address. Reading right values does not prove the copy
    // is self-contained, since freed bytes may still hold them, so the address itself is tested
    // against the block. The comparison with begin is strict because the ControllerMemory sits at
    // the block's start.
    const uint8_t* machineAt = reinterpret_cast<const uint8_t*>(copy->m_StateMachineMemory[0].Get());
    EXPECT_TRUE(machineAt > begin && machineAt < begin + size);
    DestroyControllerMemory(copy, rig.m_Heap);
}

TEST(ControllerMemory, TheWorkspaceHasRoomForTheLargestTreeAndFlagsOnlyForBoolsAndTriggers)
{
    ControllerRecordsRig rig;
    ControllerWorkspace* workspace = CreateControllerWorkspace(*rig.m_Constant, rig.m_Heap);
    ASSERT_NE(workspace, nullptr);
    ASSERT_EQ(workspace->m_StateMachineCount, 1u);
    const StateMachineWorkspace& machine = *workspace->m_StateMachineWorkspaces[0];
    EXPECT_EQ(machine.m_LeafCapacity, 3u) << "the 2D tree's three leaves";
    ASSERT_EQ(machine.m_MotionSetCount, 2u);
    EXPECT_EQ(machine.m_BlendTrees[0].m_Output->m_LeafCapacity, 3u);
    // Four nodes against three leaf slots: the node that is no leaf takes a place in the workspace
    // but needs none in the output.
    EXPECT_EQ(machine.m_BlendTrees[0].m_Workspace->m_NodeCount, 4u);
    // Compares addresses, not contents: the machine works on the workspace's own flag array, so a
    // flag set through one is seen through the other.
    EXPECT_EQ(machine.m_ConsumedTriggers, workspace->m_ConsumedTriggers);
    // The constant also has float, int and position values, and they add nothing to this count.
    ASSERT_EQ(workspace->m_ConsumedTriggerCount, 1u);
    EXPECT_EQ(workspace->m_ConsumedTriggers[0], 0);
    ASSERT_EQ(workspace->m_MotionSetTimingWeightCount, 2u);
    const StateMachineOutput& output = *workspace->m_StateMachineOutputs[0];
    EXPECT_EQ(output.m_CurrentStateCode, 128u);
    EXPECT_EQ(output.m_InterruptedStateCode, 128u);
    DestroyControllerWorkspace(workspace, rig.m_Heap);

    // No bool or trigger parameter: no flags. Leafless trees: no leaf room.
    ValueArrayConstant* floats = New<ValueArrayConstant>(rig.m_Records);
    // Count and array are replaced together, leaving a table with one float parameter and nothing
    // to flag.
    SetArray<ValueConstant>(rig.m_Records, floats->m_Count, floats->m_ValueArray, {{kSpeedID, kFloatType, 0}});
    rig.m_Constant->m_Values.Set(floats);
    // The leaf room follows the largest tree, so both states have to lose theirs; one tree with
    // leaves left behind would keep the capacity above 0.
    for (uint32_t s = 0; s < 2; ++s)
    {
        StateConstant& state = *rig.m_Constant->m_StateMachineArray[0]->m_StateConstantArray[s];
        BlendTreeConstant* empty = New<BlendTreeConstant>(rig.m_Records);
        // A node left at its defaults does not count as a leaf, so this tree has one node and no
        // leaves.
        SetPointers<BlendTreeNodeConstant>(rig.m_Records, empty->m_NodeCount, empty->m_NodeArray, {New<BlendTreeNodeConstant>(rig.m_Records)});
        SetPointers(rig.m_Records, state.m_BlendTreeConstantCount, state.m_BlendTreeConstantArray, {empty});
    }
    workspace = CreateControllerWorkspace(*rig.m_Constant, rig.m_Heap);
    // The pointer is null here, not the address of an empty array, so a reader has to go by the
    // count before indexing.
    EXPECT_EQ(workspace->m_ConsumedTriggers, nullptr);
    EXPECT_EQ(workspace->m_ConsumedTriggerCount, 0u);
    EXPECT_EQ(workspace->m_StateMachineWorkspaces[0]->m_LeafCapacity, 0u);
    // The output record still exists when its capacity is 0, so it can be reached without a null
    // check.
    EXPECT_EQ(workspace->m_StateMachineWorkspaces[0]->m_BlendTrees[0].m_Output->m_LeafCapacity, 0u);
    DestroyControllerWorkspace(workspace, rig.m_Heap);
}

TEST(ControllerMemory, ThePlaybackRecordStartsAtSpeedOneWithAnEmptyGotoPerLayer)
{
    ControllerRecordsRig rig;
    ControllerPlayback* playback = CreateControllerPlayback(*rig.m_Constant, rig.m_Heap);
    ASSERT_NE(playback, nullptr);
    // The neutral factor is 1, so this field has to be set explicitly: a zero-filled record would
    // fail here.
    EXPECT_FLOAT_EQ(playback->m_SpeedMultiplier, 1.0f);
    ASSERT_EQ(playback->m_LayerCount, 2u);
    // The bound matches the layer count asserted above; that ASSERT ends the test before a shorter
    // array could be overrun.
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(playback->m_GotoStateInfos[i].m_StateID, 0u);
        EXPECT_FLOAT_EQ(playback->m_GotoStateInfos[i].m_TransitionDuration, 0.0f);
    }
    DestroyControllerPlayback(playback, rig.m_Heap);
}
