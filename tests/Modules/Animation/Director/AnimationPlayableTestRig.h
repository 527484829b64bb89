/*
 * Lets a test run a mixing playable directly and read what it wrote. SetUp builds one value layout
 * and creates the defaults, input buffers and output node to match it; the test then makes nodes
 * in a single graph and connects them. A pass helper binds the tree, clears the output mask and
 * evaluates the root node. Every pass writes to the same m_Node, so results have to be read before
 * the next pass. The nodes use the rig's allocator, which is why TearDown drops the graph first.
 */
#pragma once
// A small value layout for the mixing playables: the root transform
// (position, rotation, scale), two floats and an int, with defaults; the
// constant, input and output records over it; a clip table whose clips ramp
// float A; and a playable that writes a fixed pose, so that mixes can be
// checked by hand.
#include <gtest/gtest.h>
#include <memory>
#include "Modules/Animation/AnimatorGraphEvaluation.h"
#include "Modules/Animation/Director/AnimationPlayable.h"
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Modules/Animation/kinora/MotionSample.h"
#include "Modules/Animation/AnimationClip.h"
#include "Runtime/Graphics/Renderer.h"
#include "tests/Modules/Animation/AnimationCurveFixtures.h"
#include "tests/Modules/Animation/AnimationScriptTestFixture.h"
#include "tests/Runtime/Director/DirectorTestSupport.h"

namespace AnimationPlayableRig
{
// The root's position, rotation and scale share one ID and differ only by type. The tests also use
// these IDs as the paths of skeleton mask elements.
constexpr uint32_t kRootID = 0x100, kFloatA = 0x200, kFloatB = 0x201, kIntID = 0x300;

// Writes its values where its mask is set: the root transform (and the
// floats with partial floats) in the root-motion pass, everything in the
// pose pass. Its motion moves the root by m_Delta.
class FixedPosePlayable : public AnimationPlayable
{
public:
    // The mask starts with everything set, so the node writes all its values unless a test clears
    // some. The allocator is kept by reference for the destructor and must outlive the node.
    FixedPosePlayable(const kinora::ValueArrayConstant& layout, kinora::memory::HeapAllocator& allocator) : m_Allocator(allocator)
    {
        m_Values = kinora::CreateValueArray(layout, allocator);
        m_Mask = kinora::CreateValueArrayMask(layout, allocator);
        kinora::ValueArrayMaskFill(*m_Mask, 1);
    }
    ~FixedPosePlayable() override
    {
        kinora::DestroyValueArray(m_Values, m_Allocator);
        kinora::DestroyValueArrayMask(m_Mask, m_Allocator);
    }
    void EvaluateRootMotionPass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override
    {
        // Both passes count here, so a count of 0 means that the node was not evaluated at all.
        ++m_Passes;
        kinora::AnimationNodeOutput& out = *output.m_Output;
        // Only the transform at the root's indices is copied; the int is left untouched in this
        // pass.
        kinora::ValueArrayTransformCopy(*m_Values, *out.m_Values, constant.m_Root);
        kinora::ValueArrayTransformMaskCopy(*m_Mask, *out.m_ValuesMask, constant.m_Root);
        if (input.m_PartialFloats)
        {
            kinora::ValueArrayFloatMaskCopy(*m_Mask, *out.m_ValuesMask);
            kinora::ValueArrayFloatCopy(*m_Values, *out.m_Values);
        }
        // The sample is reset before the delta goes in; the other way round the reset would wipe
        // out the delta.
        kinora::InitMotionSample(out.m_MotionSample);
        out.m_MotionSample.m_DeltaX.t = m_Delta;
        out.m_HasMotion = true;
    }
    void EvaluatePosePass(const AnimationEvalConstant&, const AnimationEvalInput& input, AnimationEvalOutput& output) override
    {
        ++m_Passes;
        // The flag is only recorded. The node writes the same values either way, so any difference
        // in the result comes from the mixer.
        m_LastInputAdditive = input.m_Additive;
        kinora::ValueArrayCopy(*m_Values, *output.m_Output->m_Values);
        kinora::ValueArrayMaskCopy(*m_Mask, *output.m_Output->m_ValuesMask);
    }
    void GatherEventRanges(dynamic_array<AnimationClipEventInfo>& ranges, float weight) override
    {
        AnimationClipEventInfo range;
        // The weight is passed on as received, and a weight of 0 still adds a range, so a test can
        // tell a skipped input from one asked with no weight.
        range.m_ClipInfo.m_Weight = weight;
        ranges.push_back(range);
    }

    kinora::memory::HeapAllocator& m_Allocator;
    kinora::ValueArray* m_Values = nullptr;
    kinora::ValueArrayMask* m_Mask = nullptr;
    kinora::float3 m_Delta;
    int m_Passes = 0;
    bool m_LastInputAdditive = false;
};

// Owns the layout and all that is built on it, and gives derived fixtures the helpers to make
// nodes and run passes.
class Rig : public AnimationScriptTest
{
protected:
    static constexpr uint32_t kClipSlots = 4;

    void SetUp() override
    {
        AnimationScriptTest::SetUp();
        // The count must match the entries filled in below. The last number of an entry is its
        // index among the values of its own type, so floats A and B have 0 and 1 while the other
        // types each start at 0.
        m_Layout = kinora::CreateValueArrayConstant(6, m_Allocator);
        m_Layout->m_ValueArray[0] = kinora::ValueConstant{kRootID, kinora::kPositionType, 0};
        m_Layout->m_ValueArray[1] = kinora::ValueConstant{kRootID, kinora::kQuaternionType, 0};
        m_Layout->m_ValueArray[2] = kinora::ValueConstant{kRootID, kinora::kScaleType, 0};
        m_Layout->m_ValueArray[3] = kinora::ValueConstant{kFloatA, kinora::kFloatType, 0};
        m_Layout->m_ValueArray[4] = kinora::ValueConstant{kFloatB, kinora::kFloatType, 1};
        m_Layout->m_ValueArray[5] = kinora::ValueConstant{kIntID, kinora::kIntType, 0};
        m_Defaults = kinora::CreateValueArray(*m_Layout, m_Allocator);
        // The defaults differ from zero and from the usual poses, so a value filled from them
        // shows up in the result.
        m_Defaults->m_PositionValues[0] = kinora::float3{1.0f, 0.0f, 0.0f, 0.0f};
        m_Defaults->m_FloatValues[0] = 10.0f;
        m_Defaults->m_FloatValues[1] = 20.0f;
        m_Defaults->m_IntValues[0] = 1;
        m_Table = kinora::CreateAnimationSet(kClipSlots, m_Allocator);
        for (uint32_t i = 0; i < kClipSlots; ++i)
        {
            // All slots share the fixture's two map arrays, so changing an array changes the
            // binding of every clip.
            m_Table->m_ClipConstant[i].m_PositionMap = m_PositionMap;
            m_Table->m_ClipConstant[i].m_FloatMap = m_FloatMap;
        }
        m_Constant.m_ValueConstant = m_Layout;
        m_Constant.m_DefaultValues = m_Defaults;
        m_Constant.m_ClipTable = m_Table;
        m_Constant.m_Root = kinora::TransformIndices{0, 0, 0};
        m_Constant.m_RootAnimated = true;
        // The input buffers are created from the constant, so its layout, defaults and table have
        // to be set by now.
        ASSERT_TRUE(CreateEvalInputBuffers(m_Input, m_Constant, m_Allocator));
        // The input lets all values through, so a value missing from the output was left out by
        // the playables.
        kinora::ValueArrayMaskFill(*m_Input.m_Mask, 1);
        m_Node = kinora::CreateAnimationNodeOutput(*m_Layout, false, true, m_Allocator);
        m_Output.m_Output = m_Node;
    }
    void TearDown() override
    {
        // The nodes free their arrays through m_Allocator, so the graph goes first, while
        // everything they refer to still exists.
        m_Graph.reset();
        kinora::DestroyAnimationNodeOutput(m_Node, m_Allocator);
        ReleaseEvalInputBuffers(m_Input, m_Allocator);
        // The maps are members of this fixture and were not allocated for the table, so they are
        // detached before the table is destroyed.
        for (uint32_t i = 0; i < kClipSlots; ++i)
        {
            m_Table->m_ClipConstant[i].m_PositionMap = nullptr;
            m_Table->m_ClipConstant[i].m_FloatMap = nullptr;
        }
        kinora::DestroyAnimationSet(m_Table, m_Allocator);
        kinora::DestroyValueArray(m_Defaults, m_Allocator);
        kinora::DestroyValueArrayConstant(m_Layout, m_Allocator);
        AnimationScriptTest::TearDown();
    }

    // A compiled clip of the given length in the table's slot whose one
    // curve ramps float A from 0 by 1 per second.
    AnimationClip* Clip(uint32_t slot, float length)
    {
        AnimationClip* clip = AnimationTests::NewClip();
        clip->AddFloatCurve(AnimationTests::MakeRamp(2, 0.0f, 1.0f), "", Renderer::GetClassType(), "m_Enabled", PPtr<KavexScript>());
        clip->GetAnimationClipSettings().m_StopTime = length;
        // The curve and the stop time must be set before this call, which builds the compiled clip
        // from them.
        clip->BuildMuscleClip();
        // The slot must be below kClipSlots. Using a slot again replaces its clip.
        m_Table->m_ClipConstant[slot].m_Clip = clip;
        return clip;
    }

    PlayableGraph& Graph()
    {
        // The graph is made on first use and then shared by all nodes of the test, which stay in
        // it until TearDown. The double dereference goes through the unique_ptr and then through
        // TestPlayableGraph's own operator.
        if (!m_Graph)
            m_Graph = std::make_unique<TestPlayableGraph>();
        return **m_Graph;
    }
    // A fixed pose: root at (x, 0, 0), float A = a, float B = a + 1, int = i.
    FixedPosePlayable* Pose(float x, float a, int32_t i)
    {
        // Rotation and scale are not set here and stay as CreateValueArray made them.
        FixedPosePlayable* node = Graph().CreatePlayable<FixedPosePlayable>(*m_Layout, m_Allocator);
        node->m_Values->m_PositionValues[0] = kinora::float3{x, 0.0f, 0.0f, 0.0f};
        node->m_Values->m_FloatValues[0] = a;
        node->m_Values->m_FloatValues[1] = a + 1.0f;
        node->m_Values->m_IntValues[0] = i;
        return node;
    }
    // A new T fed by the given nodes at the given input weights.
    template <class T>
    T* Connected(std::initializer_list<std::pair<AnimationPlayable*, float>> inputs)
    {
        T* node = Graph().CreatePlayable<T>();
        for (const auto& [input, weight] : inputs)
        {
            // Passing -1 appends the input, so the weight belongs to the last index and inputs
            // keep the order of the list. EXPECT is used because gtest's ASSERT macros need a
            // function that returns void.
            EXPECT_TRUE(Playable::Connect(input, 0, node, -1));
            node->SetInputWeight(node->GetInputCount() - 1, weight);
        }
        return node;
    }
    // Binds the subtree as the driver does before a pass.
    void Bind(AnimationPlayable& root) { BindAnimationPlayableSubtree(root, m_Constant); }
    void PosePass(AnimationPlayable& root)
    {
        // Binding on every pass picks up inputs and masks changed since the last one. Only the
        // mask is cleared, so a set entry was written by this pass, while a value nobody writes
        // keeps what an earlier pass left.
        Bind(root);
        kinora::ValueArrayMaskFill(*m_Node->m_ValuesMask, 0);
        root.EvaluatePosePass(m_Constant, m_Input, m_Output);
    }
    void RootMotionPass(AnimationPlayable& root)
    {
        // Binds and clears as PosePass does, so an entry still at 0 afterwards was not written by
        // the root-motion pass.
        Bind(root);
        kinora::ValueArrayMaskFill(*m_Node->m_ValuesMask, 0);
        root.EvaluateRootMotionPass(m_Constant, m_Input, m_Output);
    }
    // These readers do not look at the mask, so where a pass may skip a value the test has to
    // check the mask too.
    float RootX() const { return m_Node->m_Values->m_PositionValues[0].x; }
    float FloatA() const { return m_Node->m_Values->m_FloatValues[0]; }
    int32_t Int() const { return m_Node->m_Values->m_IntValues[0]; }

    kinora::memory::HeapAllocator m_Allocator{kMemAnimation};
    kinora::ValueArrayConstant* m_Layout = nullptr;
    kinora::ValueArray* m_Defaults = nullptr;
    // The maps have one entry for each layout value of their type. Float A takes the clip's curve
    // 0, while -1 leaves float B and the root position without a curve.
    int16_t m_PositionMap[1] = {-1};
    int16_t m_FloatMap[2] = {0, -1};
    kinora::AnimationSet* m_Table = nullptr;
    AnimationEvalConstant m_Constant;
    AnimationEvalInput m_Input;
    AnimationEvalOutput m_Output;
    kinora::AnimationNodeOutput* m_Node = nullptr;
    // Declared after m_Allocator and so destroyed before it, in the same order as in TearDown.
    std::unique_ptr<TestPlayableGraph> m_Graph;
};
} // namespace AnimationPlayableRig
