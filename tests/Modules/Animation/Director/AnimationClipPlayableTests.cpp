// The clip playable on a small layout (the root's position and two floats):
// clips without compiled data, re-allocation on a change of clip, sampling
// into the layout, and the event ranges it gathers.
#include <gtest/gtest.h>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/Director/AnimationClipPlayable.h"
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Runtime/Graphics/Renderer.h"
#include "tests/Modules/Animation/AnimationCurveFixtures.h"
#include "tests/Modules/Animation/AnimationScriptTestFixture.h"
#include "tests/Runtime/Director/DirectorTestSupport.h"

// Evaluates one clip playable without an Animator: the fixture builds the constant, input and
// output records that the pose pass needs, and a table with a single clip slot. RampClip makes a
// clip and puts it in that slot, Node wraps a clip in a playable, and Pose binds the playable when
// necessary and samples it into m_Node. The tests then read the values with their mask, or gather
// event ranges. Binding has to come before anything that relies on the node's clip memory, and it
// resets the last event weight.
class AnimationClipPlayableTest : public AnimationScriptTest
{
protected:
    void SetUp() override
    {
        AnimationScriptTest::SetUp();
        m_Layout = kinora::CreateValueArrayConstant(3, m_Allocator);
        // The last number is the index among values of the same type, so the two floats are 0 and
        // 1 while the position starts again at 0.
        m_Layout->m_ValueArray[0] = kinora::ValueConstant{1, kinora::kPositionType, 0};
        m_Layout->m_ValueArray[1] = kinora::ValueConstant{2, kinora::kFloatType, 0};
        m_Layout->m_ValueArray[2] = kinora::ValueConstant{3, kinora::kFloatType, 1};
        m_Defaults = kinora::CreateValueArray(*m_Layout, m_Allocator);
        m_Kept = kinora::CreateValueArray(*m_Layout, m_Allocator);
        // Defaults and kept values hold different numbers, so a result tells which of them it came
        // from.
        m_Defaults->m_PositionValues[0] = kinora::float3{1.0f, 0.0f, 0.0f, 0.0f};
        m_Kept->m_PositionValues[0] = kinora::float3{9.0f, 0.0f, 0.0f, 0.0f};
        m_Kept->m_FloatValues[0] = 7.0f;
        m_Kept->m_FloatValues[1] = 8.0f;
        m_Table = kinora::CreateAnimationSet(1, m_Allocator);
        // Both maps are arrays inside the fixture and not allocations of m_Allocator. TearDown
        // therefore takes them out of the table before the table is destroyed.
        m_Table->m_ClipConstant[0].m_PositionMap = m_PositionMap;
        m_Table->m_ClipConstant[0].m_FloatMap = m_FloatMap;
        m_Constant.m_ValueConstant = m_Layout;
        m_Constant.m_DefaultValues = m_Defaults;
        m_Constant.m_ClipTable = m_Table;
        m_Constant.m_Root.position = 0;
        m_Constant.m_RootAnimated = true;
        ASSERT_TRUE(CreateEvalInputBuffers(m_Input, m_Constant, m_Allocator));
        kinora::ValueArrayMaskFill(*m_Input.m_Mask, 1);
        m_Input.m_KeptValues = m_Kept;
        m_Node = kinora::CreateAnimationNodeOutput(*m_Layout, false, true, m_Allocator);
        m_Output.m_Output = m_Node;
    }
    void TearDown() override
    {
        // The graph goes first, because its playables were bound against the layout and the table
        // that are freed below.
        m_Graph.reset();
        kinora::DestroyAnimationNodeOutput(m_Node, m_Allocator);
        ReleaseEvalInputBuffers(m_Input, m_Allocator);
        m_Table->m_ClipConstant[0].m_PositionMap = nullptr;
        m_Table->m_ClipConstant[0].m_FloatMap = nullptr;
        kinora::DestroyAnimationSet(m_Table, m_Allocator);
        kinora::DestroyValueArray(m_Kept, m_Allocator);
        kinora::DestroyValueArray(m_Defaults, m_Allocator);
        kinora::DestroyValueArrayConstant(m_Layout, m_Allocator);
        AnimationScriptTest::TearDown();
    }

    // A compiled clip of the given length whose one float curve ramps 0 to
    // 1 over the first second; bound to float value 1 through the table.
    AnimationClip* RampClip(float length, bool withEvent = false)
    {
        AnimationClip* clip = AnimationTests::NewClip();
        clip->AddFloatCurve(AnimationTests::MakeRamp(2, 0.0f, 1.0f), "", Renderer::GetClassType(), "m_Enabled", PPtr<KavexScript>());
        clip->GetAnimationClipSettings().m_StopTime = length;
        if (withEvent)
        {
            // An event at exactly 0 is the edge case for a clip that starts playing.
            AnimationEvent event;
            event.time = 0.0f;
            event.functionName = "OnInt";
            clip->GetEvents().push_back(event);
        }
        // Comes after the curve, the stop time and the event, since the clip is compiled from what
        // has been set on it.
        clip->BuildMuscleClip();
        // The table has one slot, so a second call replaces the clip of the first.
        m_Table->m_ClipConstant[0].m_Clip = clip;
        return clip;
    }
    AnimationClipPlayable& Node(AnimationClip* clip)
    {
        if (!m_Graph)
            m_Graph = std::make_unique<TestPlayableGraph>();
        AnimationClipPlayable* node = (*m_Graph)->CreatePlayable<AnimationClipPlayable>();
        node->SetClip(clip);
        return *node;
    }
    void Pose(AnimationClipPlayable& node)
    {
        // Cleared before each pass, so a mask value of 1 afterwards was written by this pass and
        // is not left from an earlier one.
        kinora::ValueArrayMaskFill(*m_Node->m_ValuesMask, 0);
        // A node without a clip stays unallocated after binding and so comes through here on every
        // call. A node bound to an unchanged clip skips this and keeps its memory, including the
        // last event weight.
        if (node.m_NeedsReallocation || !node.m_Allocated)
        {
            node.UnbindBuffers();
            node.BindBuffers(m_Constant);
        }
        node.EvaluatePosePass(m_Constant, m_Input, m_Output);
    }

    kinora::memory::HeapAllocator m_Allocator{kMemAnimation};
    int16_t m_PositionMap[1] = {-1};
    // Indexed by layout value, giving the clip's curve or -1 for none: float 0 is not animated and
    // float 1 takes curve 0.
    int16_t m_FloatMap[2] = {-1, 0};
    kinora::ValueArrayConstant* m_Layout = nullptr;
    kinora::ValueArray* m_Defaults = nullptr;
    kinora::ValueArray* m_Kept = nullptr;
    kinora::AnimationSet* m_Table = nullptr;
    AnimationEvalConstant m_Constant;
    AnimationEvalInput m_Input;
    AnimationEvalOutput m_Output;
    kinora::AnimationNodeOutput* m_Node = nullptr;
    std::unique_ptr<TestPlayableGraph> m_Graph;
};

TEST_F(AnimationClipPlayableTest, WithoutCompiledDataItWritesNothingOrTheKeptValuesExceptTheRoot)
{
    AnimationClip* uncompiled = AnimationTests::NewClip();
    // The cast gives both list entries the same type; with a plain nullptr the type of the list
    // could not be deduced.
    for (AnimationClip* clip : {static_cast<AnimationClip*>(nullptr), uncompiled})
    {
        AnimationClipPlayable& writing = Node(clip);
        Pose(writing);
        EXPECT_EQ(m_Node->m_ValuesMask->m_FloatValues[0], 0) << clip;
        EXPECT_EQ(m_Node->m_ValuesMask->m_PositionValues[0], 0) << clip;

        AnimationClipPlayable& keeping = Node(clip);
        // With default writing off, the floats must come from m_Kept as 7 and 8. The root position
        // there, 9, must stay unwritten.
        keeping.SetWriteDefaultValues(false);
        Pose(keeping);
        EXPECT_EQ(m_Node->m_ValuesMask->m_PositionValues[0], 0) << "the root is never kept";
        EXPECT_EQ(m_Node->m_ValuesMask->m_FloatValues[0], 1);
        EXPECT_FLOAT_EQ(m_Node->m_Values->m_FloatValues[0], 7.0f);
        EXPECT_FLOAT_EQ(m_Node->m_Values->m_FloatValues[1], 8.0f);
        EXPECT_EQ(keeping.m_Allocated, clip ? 1 : 0) << "without a clip the node stays unbound";
    }
}

TEST_F(AnimationClipPlayableTest, OnlyADifferentClipMarksTheNodeForReallocation)
{
    AnimationClip* clip = RampClip(1.0f);
    AnimationClipPlayable& node = Node(clip);
    Pose(node);
    ASSERT_EQ(node.m_NeedsReallocation, 0);
    node.SetClip(clip);
    EXPECT_EQ(node.m_NeedsReallocation, 0);
    // The new clip also takes over the table slot, yet the node keeps reporting the old length of
    // 1 s until Pose binds it again.
    node.SetClip(RampClip(2.0f));
    EXPECT_EQ(node.m_NeedsReallocation, 1);
    EXPECT_FLOAT_EQ(node.GetClipLength(), 1.0f) << "bound to the old clip until the next evaluation";
    Pose(node);
    EXPECT_FLOAT_EQ(node.GetClipLength(), 2.0f);
}

TEST_F(AnimationClipPlayableTest, ThePosePassSamplesTheClipAtItsLocalTimeIntoTheBoundValue)
{
    AnimationClipPlayable& node = Node(RampClip(1.0f));
    node.SetTime(0.25);
    // Set before the first Pose, which has to bind the node, so the 0 below shows that binding
    // resets it.
    node.SetLastEventWeight(0.5f);
    Pose(node);
    EXPECT_FLOAT_EQ(node.GetLastEventWeight(), 0.0f) << "binding forgets the last event weight";
    EXPECT_EQ(m_Node->m_ValuesMask->m_FloatValues[1], 1);
    EXPECT_NEAR(m_Node->m_Values->m_FloatValues[1], 0.25f, 1e-4f);
    EXPECT_EQ(m_Node->m_ValuesMask->m_FloatValues[0], 0) << "not animated, writing defaults";
    EXPECT_EQ(node.GetMemory().m_SampledThisFrame, 0);
}

TEST_F(AnimationClipPlayableTest, EventRangesRunFromThePreviousTimeAndAClipThatBecomesActiveFiresAtItsStart)
{
    AnimationClipPlayable& node = Node(RampClip(2.0f, true));
    Pose(node);
    node.SetTime(0.5);
    EXPECT_FLOAT_EQ(node.GetPreviousTime(), 0.0f);
    dynamic_array<AnimationClipEventInfo> ranges(kMemTempAlloc);
    // Binding left the last event weight at 0, so a weight of 1 means the clip has just become
    // active. Starting the range slightly below 0 puts the event at 0 strictly inside it.
    node.GatherEventRanges(ranges, 1.0f);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_FLOAT_EQ(ranges[0].m_PreviousTime, -1e-6f) << "just become active";
    EXPECT_FLOAT_EQ(ranges[0].m_Time, 0.5f);
    EXPECT_FLOAT_EQ(ranges[0].m_ClipInfo.m_Weight, 1.0f);

    node.SetTime(1.0);
    // Ranges are appended to the array. This one starts at 0.5, where the previous one ended, so
    // the two leave no gap.
    node.GatherEventRanges(ranges, 1.0f);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_FLOAT_EQ(ranges[1].m_PreviousTime, 0.5f);
    EXPECT_FLOAT_EQ(ranges[1].m_Time, 1.0f);

    // The last weight was 1, so a weight of 0 still adds one closing range. On the next call both
    // are 0 and nothing is added.
    node.GatherEventRanges(ranges, 0.0f);
    EXPECT_EQ(ranges.size(), 3u) << "the frame it becomes inactive";
    node.GatherEventRanges(ranges, 0.0f);
    EXPECT_EQ(ranges.size(), 3u);
}

TEST_F(AnimationClipPlayableTest, AClipOfLengthZeroMeasuresItsEventRangeInSeconds)
{
    AnimationClipPlayable& node = Node(RampClip(0.0f, true));
    Pose(node);
    node.SetTime(0.25);
    // Two calls are needed to get a previous time other than 0: the second moves 0.25 there and
    // makes 0.75 the current time.
    node.SetTime(0.75);
    dynamic_array<AnimationClipEventInfo> ranges(kMemTempAlloc);
    // Marks the clip as already active, so the range starts at the real previous time and not just
    // below 0. It has to follow Pose, whose binding would reset it. A length of 0 must still give
    // finite ends, here 0.25 and 0.75.
    node.SetLastEventWeight(1.0f);
    node.GatherEventRanges(ranges, 1.0f);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_FLOAT_EQ(ranges[0].m_PreviousTime, 0.25f);
    EXPECT_FLOAT_EQ(ranges[0].m_Time, 0.75f);
}
