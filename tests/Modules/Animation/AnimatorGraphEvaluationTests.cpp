// The animator's evaluation passes over animation playables of a real graph:
// the single-output shortcut, blending through temporary states, outputs
// evaluated on top of the accumulated result, stale outputs, no outputs,
// buffer binding, root-motion results and the passes of several animators on
// job threads.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "Modules/Animation/AnimatorGraphEvaluation.h"
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/Runtime/Director/DirectorTestSupport.h"

namespace GraphEvaluationTests
{
// Writes fixed values (added to what the target holds when on top) and a
// fixed motion, and records its calls.
class WritingPlayable final : public AnimationPlayable
{
public:
    // One float to write: its index in the value array and the amount to set or add.
    struct Write
    {
        uint32_t index;
        float value;
    };
    WritingPlayable(std::string name, std::vector<Write> writes, bool onTop = false) : m_Name(std::move(name)), m_Writes(std::move(writes)), m_OnTop(onTop) {}
    void BindBuffers(const AnimationEvalConstant& constant) override
    {
        // Each playable logs to its own list as name and step, so a test can compare the exact
        // order of calls on one node.
        m_Log.push_back(m_Name + ".bind");
        AnimationPlayable::BindBuffers(constant);
    }
    void UnbindBuffers() override
    {
        m_Log.push_back(m_Name + ".unbind");
        AnimationPlayable::UnbindBuffers();
    }
    void SnapshotPass(const AnimationEvalConstant& constant, void* buffer) override
    {
        m_Log.push_back(m_Name + ".snapshot");
        AnimationPlayable::SnapshotPass(constant, buffer);
    }
    void EvaluateRootMotionPass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& target) override
    {
        m_Log.push_back(m_Name + ".motion");
        target.m_Output->m_MotionSample = m_Motion;
        AnimationPlayable::EvaluateRootMotionPass(constant, input, target);
    }
    void EvaluatePosePass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& target) override
    {
        m_Log.push_back(m_Name + ".values");
        // The base pass comes first because it brings in the values of the inputs. Writing
        // afterwards lets this playable's own values win, and one without writes passes its input
        // through unchanged.
        AnimationPlayable::EvaluatePosePass(constant, input, target);
        kinora::AnimationNodeOutput& output = *target.m_Output;
        for (const Write& write : m_Writes)
        {
            // If the target holds 1 and the write is 4, the result is 5 when on top and 4
            // otherwise.
            output.m_Values->m_FloatValues[write.index] = (m_OnTop ? output.m_Values->m_FloatValues[write.index] : 0.0f) + write.value;
            // The mask is what marks a value as written. Left at 0, the value would count as
            // untouched and the default would apply.
            output.m_ValuesMask->m_FloatValues[write.index] = 1;
        }
    }

    std::string m_Name;
    std::vector<Write> m_Writes;
    bool m_OnTop;
    kinora::MotionSample m_Motion;
    std::vector<std::string> m_Log;
};

// One animator of three float values: its constant, graph nodes, job
// record and final output.
struct AnimatorRig
{
    // The job record points at members of this same object, so a rig has to stay at its address
    // once built. The threaded test holds its rigs by pointer for that reason.
    AnimatorRig()
    {
        m_Layout = kinora::CreateUniformValueArrayConstant(kinora::kFloatType, 3, m_Allocator);
        m_Defaults = kinora::CreateValueArray(*m_Layout, m_Allocator);
        for (uint32_t i = 0; i < 3; ++i)
            m_Defaults->m_FloatValues[i] = kDefaults[i];
        m_Bindings.m_ValueConstant = m_Layout;
        m_Bindings.m_DefaultValues = m_Defaults;
        m_Output.m_Output = kinora::CreateAnimationNodeOutput(*m_Layout, false, true, m_Allocator);
        // Takes the bindings, so their layout and default values have to be set before this call.
        CreateEvalInputBuffers(m_Input, m_Bindings, m_Allocator);
        m_Job.m_Animator = &m_Animator;
        m_Job.m_Input = &m_Input;
        m_Job.m_Constant = &m_Bindings;
        m_Job.m_Output = &m_Output;
    }
    ~AnimatorRig()
    {
        ReleaseEvalInputBuffers(m_Input, m_Allocator);
        kinora::DestroyAnimationNodeOutput(m_Output.m_Output, m_Allocator);
        kinora::DestroyValueArray(m_Defaults, m_Allocator);
        // The layout goes last, after the arrays and the output that were created from it.
        m_Allocator.Deallocate(m_Layout);
    }
    // The root transform's position is value 0 (of a layout without
    // positions, so that nothing is written there).
    void AnimateRoot()
    {
        m_Bindings.m_Root.position = 0;
        m_Bindings.m_RootAnimated = true;
    }
    // The raw value, whatever the mask says. Use Written or Effective to tell a result from a
    // default.
    float Value(uint32_t index) const { return m_Output.m_Output->m_Values->m_FloatValues[index]; }
    uint8_t Written(uint32_t index) const { return m_Output.m_Output->m_ValuesMask->m_FloatValues[index]; }

    // Outputs are appended in call order, which matters for blending: a later output in mode 1
    // builds on what the earlier ones accumulated. The playable belongs to the graph, and the
    // returned reference is for setting it up and reading its log.
    WritingPlayable& Output(float weight, int32_t mode, const char* name, std::vector<WritingPlayable::Write> writes, bool onTop = false)
    {
        WritingPlayable* playable = m_Graph->CreatePlayable<WritingPlayable>(name, std::move(writes), onTop);
        AnimationPlayableOutputEntry entry;
        entry.m_Weight = weight;
        entry.m_Mode = mode;
        entry.m_Handle = playable->GetHandle();
        entry.m_Handle.m_Version |= 1; // bit 0 is the owner's flag
        m_Job.m_Outputs.push_back(entry);
        return *playable;
    }
    // The value the Animator applies: the written one, else the default.
    float Effective(uint32_t index) const { return Written(index) ? Value(index) : kDefaults[index]; }

    // Distinct values, so that a wrong index shows up as a wrong number.
    static constexpr float kDefaults[3] = {10.0f, 20.0f, 30.0f};
    kinora::memory::HeapAllocator m_Allocator{kMemAnimation};
    kinora::ValueArrayConstant* m_Layout = nullptr;
    kinora::ValueArray* m_Defaults = nullptr;
    AnimationEvalConstant m_Bindings;
    AnimationEvalInput m_Input;
    AnimatorRootMotionRecord m_Animator;
    AnimatorJobRecord m_Job;
    AnimationEvalOutput m_Output;
    TestPlayableGraph m_Graph;
};

void ExpectNear3(const kinora::float3& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
}
} // namespace GraphEvaluationTests

using GraphEvaluationTests::AnimatorRig;
using GraphEvaluationTests::WritingPlayable;

TEST(AnimatorGraphEvaluation, OneFullOutputIsEvaluatedStraightInAndAnyOtherWeightIsBlended)
{
    AnimatorRig full;
    WritingPlayable& playable = full.Output(1.0f, 0, "a", {{0, 2.0f}});
    EvaluateAnimationPass(full.m_Job);
    EXPECT_EQ(full.m_Job.m_TemporaryOutputsMade, 0u);
    EXPECT_FLOAT_EQ(full.Value(0), 2.0f);
    // The default is present in the value array while its mask stays 0, so a reader can still tell
    // it from a written value.
    EXPECT_FLOAT_EQ(full.Value(1), 20.0f) << "defaults where nothing was written";
    EXPECT_EQ(full.Written(1), 0);
    EXPECT_EQ(playable.m_Log, (std::vector<std::string>{"a.unbind", "a.bind", "a.values"})) << "a never prepared playable is prepared first";

    AnimatorRig partial;
    // Just below 1, to show that the shortcut needs the full weight and has no tolerance.
    partial.Output(0.999f, 0, "a", {{0, 2.0f}});
    EvaluateAnimationPass(partial.m_Job);
    EXPECT_EQ(partial.m_Job.m_TemporaryOutputsMade, 2u);
    // This is 1.998: the written value times its weight, with no share of the default mixed in.
    // Filling up with the default of 10 would give 2.008.
    EXPECT_FLOAT_EQ(partial.Value(0), 0.999f * 2.0f);
    EXPECT_EQ(partial.Written(1), 0);
}

TEST(AnimatorGraphEvaluation, AModeOneOutputIsEvaluatedOnTopOfTheAccumulatedResult)
{
    // First 0.5 x 2 = 1 accumulated; the second adds 4 to what its state holds
    // (the accumulated 1 in mode 1, the first output's own 2 otherwise).
    struct Case
    {
        int32_t mode;
        float expected;
    };
    // Mode 1 gives 1 + 0.5 x (1 + 4) = 3.5. Mode 0 gives 1 + 0.5 x (2 + 4) = 4, because the
    // temporary state still holds the 2 of the first output when the second one adds to it.
    for (const Case& c : {Case{1, 1.0f + 0.5f * 5.0f}, Case{0, 1.0f + 0.5f * 6.0f}})
    {
        AnimatorRig rig;
        rig.Output(0.5f, 0, "a", {{0, 2.0f}});
        rig.Output(0.5f, c.mode, "b", {{0, 4.0f}}, true);
        EvaluateAnimationPass(rig.m_Job);
        EXPECT_FLOAT_EQ(rig.Value(0), c.expected) << c.mode;
        // The input buffers outlive the pass, so an override left behind would reach the next
        // evaluation.
        EXPECT_EQ(rig.m_Input.m_DefaultValuesOverride, nullptr);
    }
}

TEST(AnimatorGraphEvaluation, StaleOutputsAreSkippedAndNoOutputsLeaveTheDefaults)
{
    AnimatorRig rig;
    WritingPlayable& stale = rig.Output(0.5f, 0, "a", {{0, 2.0f}});
    rig.Output(0.5f, 0, "b", {{1, 8.0f}});
    rig.m_Graph->DestroyPlayable(stale.GetHandle()); // the handle went stale
    EvaluateAnimationPass(rig.m_Job);
    EXPECT_EQ(std::count(stale.m_Log.begin(), stale.m_Log.end(), "a.values"), 0);
    // 0.5 x 8 = 4: the weight that is left is not scaled up to make good the skipped output, which
    // would give 8.
    EXPECT_FLOAT_EQ(rig.Value(1), 4.0f);
    EXPECT_EQ(rig.Written(0), 0);

    AnimatorRig empty;
    EvaluateAnimationPass(empty.m_Job);
    // No outputs means no shortcut, so the pass goes through the temporary states just as a
    // partial weight does.
    EXPECT_EQ(empty.m_Job.m_TemporaryOutputsMade, 2u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(empty.Effective(i), AnimatorRig::kDefaults[i]) << i;
    // The motion of an empty result carries the identity rotation, w = 1, and not an all-zero
    // quaternion.
    EXPECT_FLOAT_EQ(empty.m_Output.m_Output->m_MotionSample.m_DeltaX.q.w, 1.0f);
}

TEST(AnimatorGraphEvaluation, OnlyNodesMarkedForReallocationAreBoundAgainAndInputsOfOtherTypesAreLookedThrough)
{
    AnimatorRig rig;
    WritingPlayable& root = rig.Output(1.0f, 0, "root", {});
    WritingPlayable* leaf = rig.m_Graph->CreatePlayable<WritingPlayable>("leaf", std::vector<WritingPlayable::Write>{{1, 5.0f}});
    // The middle node is not an animation playable, so the passes have to look through it to reach
    // the leaf.
    RecordingPlayable* any = rig.m_Graph->CreatePlayable<RecordingPlayable>("any", nullptr, kPlayableDataAny);
    ASSERT_TRUE(Playable::Connect(leaf, 0, any, -1));
    ASSERT_TRUE(Playable::Connect(any, 0, &root, -1));
    EvaluateAnimationPass(rig.m_Job);
    // The root writes nothing itself. The 5 comes from the leaf, through the node in between.
    EXPECT_FLOAT_EQ(rig.Value(1), 5.0f);
    EXPECT_EQ(leaf->m_Log, (std::vector<std::string>{"leaf.unbind", "leaf.bind", "leaf.values"}));

    // Cleared so that the comparisons below see the second pass alone.
    root.m_Log.clear();
    leaf->m_Log.clear();
    // Marks the leaf itself and, on the way up, the root as having such a node below it. The
    // second flag is what lets a pass find the leaf without binding the nodes above it again.
    AnimationPlayable::MarkNeedsReallocation(*leaf);
    EXPECT_EQ(root.m_SubtreeNeedsReallocation, 1) << "the data-type-3 playable has one output";
    EvaluateAnimationPass(rig.m_Job);
    EXPECT_EQ(root.m_Log, (std::vector<std::string>{"root.values"}));
    EXPECT_EQ(leaf->m_Log, (std::vector<std::string>{"leaf.unbind", "leaf.bind", "leaf.values"}));
    // Both flags are reset once the leaf is bound, so a further pass would have nothing to bind.
    EXPECT_EQ(root.m_SubtreeNeedsReallocation, 0);
    EXPECT_EQ(leaf->m_NeedsReallocation, 0);
}

TEST(AnimatorGraphEvaluation, RootMotionIsScaledByTheHumanThenTheAvatarAndAZeroRotationIsTheIdentity)
{
    struct Case
    {
        bool human;
        float deltaX, deltaY, deltaZ; // q applied to h x dT x s
    };
    // For the human, (1, 1, 1) x scale (1, 2, 3) x 2 is (2, 4, 6). The quarter turn about y takes
    // (x, y, z) to (z, y, -x), which gives (6, 4, -2). Without the human scale, (1, 2, 3) becomes
    // (3, 2, -1).
    for (const Case& c : {Case{true, 6.0f, 4.0f, -2.0f}, Case{false, 3.0f, 2.0f, -1.0f}})
    {
        AnimatorRig rig;
        rig.AnimateRoot();
        WritingPlayable& playable = rig.Output(1.0f, 0, "a", {});
        playable.m_SnapshotNeeded = 1;
        // Marks the playable as prepared, so the log has no unbind and bind. The snapshot flag
        // above adds the snapshot step before the motion.
        playable.m_Allocated = 1;
        // Velocity is the delta position divided by this time, so 0.5 doubles it: a delta of 6
        // gives a velocity of 12.
        playable.m_Motion.m_DeltaTime = 0.5f;
        playable.m_Motion.m_DeltaX.t = kinora::float3{1.0f, 1.0f, 1.0f, 0.0f};
        // An all-zero quaternion has no direction to normalise to. The pass has to turn it into
        // the identity, with a delta rotation of w = 1 and no angular velocity.
        playable.m_Motion.m_DeltaX.q = kinora::float4{0.0f, 0.0f, 0.0f, 0.0f};
        playable.m_Motion.m_AuxRootX.t = kinora::float3{1.0f, 0.0f, 0.0f, 0.0f};
        AnimatorRootMotionRecord& animator = rig.m_Animator;
        animator.m_IsHuman = c.human;
        animator.m_HumanScale = 2.0f;
        animator.m_AvatarScale = kinora::float3{1.0f, 2.0f, 3.0f, 0.0f};
        animator.m_AvatarRotation = kinora::float4{0.0f, 0.70710677f, 0.0f, 0.70710677f}; // a quarter turn about y
        animator.m_AvatarPosition = kinora::float3{10.0f, 0.0f, 0.0f, 0.0f};
        animator.m_BodyT = kinora::float3{1.0f, 1.0f, 1.0f, 0.0f};
        EvaluateRootMotionPass(animator, rig.m_Job);

        EXPECT_EQ(playable.m_Log, (std::vector<std::string>{"a.snapshot", "a.motion"}));
        const float h = c.human ? 2.0f : 1.0f;
        GraphEvaluationTests::ExpectNear3(animator.m_DeltaPosition, c.deltaX, c.deltaY, c.deltaZ, "delta position");
        GraphEvaluationTests::ExpectNear3(animator.m_Velocity, 2.0f * c.deltaX, 2.0f * c.deltaY, 2.0f * c.deltaZ, "velocity");
        EXPECT_FLOAT_EQ(animator.m_DeltaRotation.w, 1.0f) << "a zero-length rotation is the identity";
        GraphEvaluationTests::ExpectNear3(animator.m_AngularVelocity, 0.0f, 0.0f, 0.0f, "angular velocity");
        // The sample's root (1, 0, 0) is scaled to (h, 0, 0), turned to (0, 0, -h) and moved by
        // the avatar's position (10, 0, 0). For the human, h = 2 gives (10, 0, -2).
        GraphEvaluationTests::ExpectNear3(animator.m_RootPosition, 10.0f, 0.0f, -h, "root position");
        EXPECT_NEAR(animator.m_RootRotation.y, 0.70710677f, 1e-6f);
        // The body's (1, 1, 1) goes through the same scale and turn as the delta, so its numbers
        // equal the delta's. The avatar's position then adds 10 to x: (16, 4, -2) for the human.
        GraphEvaluationTests::ExpectNear3(animator.m_BodyPosition, 10.0f + c.deltaX, c.deltaY, c.deltaZ, "body position");
    }
}

namespace GraphEvaluationTests
{
struct ParallelRigs
{
    // Held by pointer, so that a growing vector moves the pointers and not the rigs, whose job
    // records point into themselves.
    std::vector<std::unique_ptr<AnimatorRig>> rigs;
};

// Each index works on its own rig with its own graph, allocator and buffers, so the jobs need no
// lock. Both passes run one after the other in one job because they share the rig's input and
// output.
void EvaluateOnJob(void* userData, uint32_t index)
{
    AnimatorRig& rig = *static_cast<ParallelRigs*>(userData)->rigs[index];
    EvaluateRootMotionPass(rig.m_Animator, rig.m_Job);
    EvaluateAnimationPass(rig.m_Job);
}
} // namespace GraphEvaluationTests

TEST(AnimatorGraphEvaluation, SeveralAnimatorsEvaluateOnJobThreads)
{
    GraphEvaluationTests::ParallelRigs parallel;
    for (uint32_t i = 0; i < 8; ++i)
    {
        auto rig = std::make_unique<AnimatorRig>();
        rig->AnimateRoot();
        // Values and motion depend on i, so a result that ended up in the wrong rig would be
        // noticed.
        WritingPlayable& a = rig->Output(0.25f, 0, "a", {{0, float(i)}});
        a.m_Motion.m_DeltaTime = 0.1f;
        a.m_Motion.m_DeltaX.t = kinora::float3{float(i), 0.0f, 0.0f, 0.0f};
        rig->Output(0.75f, 1, "b", {{1, 1.0f}}, true);
        parallel.rigs.push_back(std::move(rig));
    }
    // The queue is created only if there is none, and only then destroyed again, so a queue set up
    // elsewhere is left running.
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        CreateJobQueue("Main", "Animator evaluation worker", 3);
    JobFence fence;
    ScheduleJobForEach(fence, &GraphEvaluationTests::EvaluateOnJob, &parallel, uint32_t(parallel.rigs.size()), nullptr);
    // The jobs hold a plain pointer to "parallel", so they have to finish before the results are
    // read, the queue is destroyed or the rigs go out of scope.
    SyncFence(fence);
    if (ownQueue)
        DestroyJobQueue();
    for (uint32_t i = 0; i < 8; ++i)
    {
        const AnimatorRig& rig = *parallel.rigs[i];
        // For i = 4 this is 0.25 x 4 = 1. The second output does not write index 0, so it leaves
        // the accumulated value alone.
        EXPECT_FLOAT_EQ(rig.Value(0), 0.25f * float(i)) << i;
        // The second output adds 1 to an accumulated 0 and is blended in with 0.75. Had it started
        // from the default of 20, the result would be 0.75 x 21 = 15.75.
        EXPECT_FLOAT_EQ(rig.Value(1), 0.75f) << i;
        // Motion is weighted like the values: a delta of 4 at weight 0.25 moves the root by 1, and
        // the second output adds none.
        EXPECT_NEAR(rig.m_Animator.m_DeltaPosition.x, 0.25f * float(i), 1e-5f) << i;
    }
}
