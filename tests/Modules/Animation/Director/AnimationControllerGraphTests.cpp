// A controller's graph end to end, on a generic rig of three transforms
// (the root, "A" and "B") whose positions two clips animate: clip playables
// under a blend tree state, under a state machine mixer that the state
// machine evaluation drives, under a layer mixer, evaluated through the
// Animator's passes. The pose and the root motion are checked by hand.
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/StateMachineBehaviourPlayer.h"
#include "Modules/Animation/Director/AnimationBlendTreePlayable.h"
#include "Modules/Animation/Director/AnimationClipPlayable.h"
#include "Modules/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Modules/Animation/Director/AnimationPosePlayable.h"
#include "Modules/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "tests/Modules/Animation/AnimationCurveFixtures.h"
#include "tests/Modules/Animation/AnimationScriptTestFixture.h"
#include "tests/Modules/Animation/kinora/ControllerConstantFixture.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/Runtime/Director/DirectorTestSupport.h"

namespace
{
using AnimationTests::KeySpec;
using AnimationTests::MakeCurve;
// Plays a state machine over compiled clips and compares the blended positions with numbers worked
// out from straight-line curves. The fixture owns what several animators can share: the clip
// bindings, the evaluation constant and the state machine constants. A ControllerGraphInstance
// adds what belongs to one animator, namely its memory, buffers and playables. In a frame the
// state machine is evaluated first and sets up the mixer and its blend trees; the root motion pass
// and the animation pass then read that graph and write the final pose. The tests run this step by
// step, on two jobs, and through an interrupted transition.
constexpr uint32_t kBlendID = 0x51;
constexpr uint32_t kGoID = 0x52, kOnID = 0x53;

// A controller without behaviours that can always be sent to.
class SilentSender final : public IStateMachineBehaviourSender
{
public:
    // The player that the interruption test needs is built on a sender. This one accepts messages
    // but reports no behaviours, so no scripts take part.
    bool CanSendMessages() const override { return true; }
    bool HasBehaviours() const override { return false; }
    const dynamic_array<PPtr<KavexBehaviour>>& GetBehaviours() const override { return m_Behaviours; }
    const StateMachineBehaviourVectorDescription* GetBehaviourVectorDescription(int32_t) const override { return nullptr; }
    // Stays empty; it is here because GetBehaviours returns a reference and needs an object that
    // outlives the call.
    dynamic_array<PPtr<KavexBehaviour>> m_Behaviours{kMemAnimation};
};

// Position keys at 0 s and 2 s joined by a straight line.
AnimationCurveVec3 Line(const Vector3f& from, const Vector3f& to)
{
    // The keys are 2 s apart, so half the difference is the slope per second. With the same slope
    // at both keys the curve is a straight line: from 0 to 6 the slope is 3, which gives x = 3t.
    const Vector3f slope = (to - from) * 0.5f;
    return MakeCurve<Vector3f>({KeySpec<Vector3f>{0.0f, from, slope}, KeySpec<Vector3f>{2.0f, to, slope}});
}

// One Animator playing the controller: its graph, its state machine's
// memory and workspace, its parameter values and its evaluation records.
struct ControllerGraphInstance
{
    // The constant, the machine and the parameter layout are kept by reference or pointer, so they
    // must outlive the instance. Several instances may share them.
    ControllerGraphInstance(const AnimationEvalConstant& constant, const kinora::StateMachineConstant& machine,
                            const kinora::ValueArrayConstant& parameters, float blend)
        : m_Machine(machine)
    {
        CreateEvalInputBuffers(m_Input, constant, m_Allocator);
        m_Final.m_Output = kinora::CreateAnimationNodeOutput(*constant.m_ValueConstant, false, true, m_Allocator);
        // The job record gathers what the two passes work on, so they can be run from it without
        // knowing about this struct.
        m_Job.m_Animator = &m_Animator;
        m_Job.m_Input = &m_Input;
        m_Job.m_Constant = &constant;
        m_Job.m_Output = &m_Final;
        m_BlendValue = blend;
        m_ParameterValues.m_FloatCount = 1;
        // This points at a member of the same object, as do the auto weight array and several
        // entries of the job record. An instance must therefore stay where it was constructed; a
        // copy would still point into the original.
        m_ParameterValues.m_FloatValues.Set(&m_BlendValue);
        m_Workspace = kinora::CreateStateMachineWorkspace(machine, m_Allocator);
        // The workspace is sized from the machine alone, so the parameter layout has to be given
        // to it separately before the first evaluation.
        m_Workspace->m_ValuesConstant = &parameters;
        m_Memory.m_MotionSetCount = 1;
        m_Memory.m_SynchronizedLayerAutoWeightArray.Set(&m_AutoWeight);
        // Comes last because it adds the output entry to the job record and hands the mixer to the
        // state machine's output.
        BuildGraph();
    }
    ~ControllerGraphInstance()
    {
        // The graph is released before the buffers its playables were evaluated with.
        m_Graph.reset();
        kinora::DestroyStateMachineWorkspace(m_Workspace, m_Allocator);
        kinora::DestroyAnimationNodeOutput(m_Final.m_Output, m_Allocator);
        ReleaseEvalInputBuffers(m_Input, m_Allocator);
    }

    // clip, clip, pose -> blend tree (two of them) and a pose -> state
    // machine mixer -> layer mixer, the root of the Animator's one output.
    void BuildGraph()
    {
        m_Graph = std::make_unique<TestPlayableGraph>();
        PlayableGraph& graph = **m_Graph;
        // The mixer gets two blend trees so that the current and the next state can play at the
        // same time during a transition. Each tree has two clip inputs, enough for the two clips
        // of the blended state, and its pose input after them.
        m_Mixer = graph.CreatePlayable<AnimationStateMachineMixerPlayable>();
        for (int32_t side = 0; side < 2; ++side)
        {
            AnimationBlendTreePlayable* tree = graph.CreatePlayable<AnimationBlendTreePlayable>();
            for (int32_t i = 0; i < 2; ++i)
                AnimationPlayable::ConnectInternal(graph.CreatePlayable<AnimationClipPlayable>(), tree, 0, -1);
            AnimationPlayable::ConnectInternal(graph.CreatePlayable<AnimationPosePlayable>(), tree, 0, -1);
            // Nothing plays until the state machine binds a state.
            for (int32_t i = 0; i < tree->GetInputCount(); ++i)
                tree->SetInputWeight(i, 0.0f);
            AnimationPlayable::ConnectInternal(tree, m_Mixer, 0, -1);
        }
        // Connected after both trees, so the pose starts as the mixer's input 2. The interruption
        // test follows it from there to input 0 and back.
        AnimationPlayable::ConnectInternal(graph.CreatePlayable<AnimationPosePlayable>(), m_Mixer, 0, -1);
        m_Layers = graph.CreatePlayable<AnimationLayerMixerPlayable>();
        AnimationPlayable::ConnectInternal(m_Mixer, m_Layers, 0, -1);
        // The only layer carries full weight, so the final pose is the mixer's result
        // undiminished.
        m_Layers->SetInputWeight(0, 1.0f);
        // The state machine evaluation reaches the graph through this array, which has one entry
        // for the machine's one layer.
        m_Mixers[0] = m_Mixer;
        m_Output.m_Mixers = m_Mixers;

        AnimationPlayableOutputEntry entry;
        entry.m_Handle = m_Layers->GetHandle();
        entry.m_Handle.m_Version |= 1; // bit 0 is the owner's flag
        m_Job.m_Outputs.push_back(entry);
    }
    void EvaluateMachine(const kinora::AnimationSet& clipTable, float deltaTime)
    {
        kinora::StateMachineInput input;
        input.m_DeltaTime = deltaTime;
        input.m_ClipTable = &clipTable;
        // Must agree with the stop times of the clips. A step of 0.5 s over a length of 2 s moves
        // the state by 0.25.
        input.m_ClipLengths = kClipLengths;
        input.m_ClipCount = 2;
        input.m_Values = &m_ParameterValues;
        input.m_UpdateStage = 2;
        input.m_BehaviourPlayer = m_Player;
        kinora::EvaluateStateMachine(m_Machine, input, m_Output, m_Memory, *m_Workspace);
    }
    // The state machine, then both passes.
    void Frame(const kinora::AnimationSet& clipTable, float deltaTime)
    {
        // The order matters: the state machine sets the clip times and weights that both passes
        // read. Run after them, it would leave the pose one frame behind.
        EvaluateMachine(clipTable, deltaTime);
        EvaluateRootMotionPass(m_Animator, m_Job);
        EvaluateAnimationPass(m_Job);
    }
    // The index counts position values, as the fixture's Position(path) returns it, and not
    // entries of the layout.
    kinora::float3 Position(int32_t index) const { return m_Final.m_Output->m_Values->m_PositionValues[index]; }

    static constexpr float kClipLengths[2] = {2.0f, 2.0f};
    const kinora::StateMachineConstant& m_Machine;
    // The transition search runs only with a player.
    StateMachineBehaviourPlayer* m_Player = nullptr;
    kinora::memory::HeapAllocator m_Allocator{kMemAnimation};
    AnimationEvalInput m_Input;
    AnimationEvalOutput m_Final;
    AnimatorRootMotionRecord m_Animator;
    AnimatorJobRecord m_Job;
    float m_BlendValue = 0.0f;
    kinora::ValueArray m_ParameterValues;
    kinora::StateMachineWorkspace* m_Workspace = nullptr;
    kinora::StateMachineMemory m_Memory;
    float m_AutoWeight = 0.0f;
    kinora::StateMachineOutput m_Output;
    kinora::StateMachineMixer* m_Mixers[1] = {nullptr};
    std::unique_ptr<TestPlayableGraph> m_Graph;
    AnimationStateMachineMixerPlayable* m_Mixer = nullptr;
    AnimationLayerMixerPlayable* m_Layers = nullptr;
};

// The shared part: the clips and their bindings, the evaluation constant
// and the state machine constant.
class AnimationControllerGraphTest : public AnimationScriptTest
{
protected:
    // The asserts stop the set-up as soon as the bindings, the layout or one of the three
    // transforms is missing, since the tests index the pose with these numbers unchecked.
    void SetUp() override
    {
        AnimationScriptTest::SetUp();
        // Clip 0: root x = t, A at (1, 0, 0), B at (0, t, 0); clip 1: root x = 3t, A at (3, 0, 0), B at (0, 0, t).
        m_Clips[0] = PositionClip(Line(V(0, 0, 0), V(2, 0, 0)), Line(V(1, 0, 0), V(1, 0, 0)), Line(V(0, 0, 0), V(0, 2, 0)));
        m_Clips[1] = PositionClip(Line(V(0, 0, 0), V(6, 0, 0)), Line(V(3, 0, 0), V(3, 0, 0)), Line(V(0, 0, 0), V(0, 0, 2)));
        // Gathers what the clips animate into one layout and maps each clip's curves to it. Leaves
        // name their clips by the index in this array.
        m_Bindings = CreateAnimationSetBindings(m_Clips, 2, m_Allocator);
        ASSERT_NE(m_Bindings, nullptr);
        const kinora::AnimationSet& set = *m_Bindings->animationSet;
        m_Layout = set.m_DynamicFullValuesConstant;
        ASSERT_NE(m_Layout, nullptr);
        m_Root = Position("");
        m_A = Position("A");
        m_B = Position("B");
        ASSERT_GE(m_Root, 0);
        ASSERT_GE(m_A, 0);
        ASSERT_GE(m_B, 0);

        m_Defaults = kinora::CreateValueArray(*m_Layout, m_Allocator);
        m_Constant.m_ValueConstant = m_Layout;
        m_Constant.m_DefaultValues = m_Defaults;
        m_Constant.m_ClipTable = &set;
        // Names the layout position that holds the root, so its movement is also reported as root
        // motion.
        m_Constant.m_Root.position = m_Root;
        m_Constant.m_RootAnimated = true;
        BuildMachine();
    }
    void TearDown() override
    {
        // m_Layout is not freed here because it belongs to the bindings, which therefore go after
        // the defaults made from it. The tests' instances are locals and are gone by this time.
        kinora::DestroyValueArray(m_Defaults, m_Allocator);
        DestroyAnimationSetBindings(m_Bindings, m_Allocator);
        AnimationScriptTest::TearDown();
    }

    static Vector3f V(float x, float y, float z) { return Vector3f(x, y, z); }
    AnimationClip* PositionClip(const AnimationCurveVec3& root, const AnimationCurveVec3& a, const AnimationCurveVec3& b)
    {
        AnimationClip* clip = AnimationTests::NewClip();
        clip->AddPositionCurve(root, core::string(""));
        clip->AddPositionCurve(a, core::string("A"));
        clip->AddPositionCurve(b, core::string("B"));
        clip->GetAnimationClipSettings().m_StopTime = 2.0f;
        clip->BuildMuscleClip();
        return clip;
    }
    int32_t Position(const char* path) const
    {
        const uint32_t hash = ComputeAnimationPathHash(path);
        // The ID stands for the path alone, so the type has to match as well. The result is the
        // index among the positions, or -1 when no clip animates that path.
        for (uint32_t i = 0; i < m_Layout->m_Count; ++i)
            if (m_Layout->m_ValueArray[i].m_ID == hash && m_Layout->m_ValueArray[i].m_Type == kinora::kPositionType)
                return int32_t(m_Layout->m_ValueArray[i].m_Index);
        return -1;
    }

    // One state playing a 1D blend tree of the two clips on the blend parameter.
    void BuildMachine()
    {
        using namespace ControllerFixture;
        BlendTreeNodeConstant* root = New<BlendTreeNodeConstant>(a);
        root->m_BlendEventID = kBlendID;
        // Child indices refer to the tree's node array, where the root is 0 and the two leaves are
        // 1 and 2.
        SetArray<uint32_t>(a, root->m_ChildCount, root->m_ChildIndices, {1, 2});
        Blend1dDataConstant* data = New<Blend1dDataConstant>(a);
        // Clip 0 has full weight at 0 and clip 1 at 1, with a linear mix between them: a parameter
        // of 0.25 gives the weights 0.75 and 0.25.
        SetArray<float>(a, data->m_ChildCount, data->m_ChildThresholdArray, {0.0f, 1.0f});
        root->m_Blend1dData.Set(data);
        BlendTreeNodeConstant* leaves[2];
        for (uint32_t i = 0; i < 2; ++i)
        {
            leaves[i] = New<BlendTreeNodeConstant>(a);
            leaves[i]->m_ClipID = i;
            leaves[i]->m_Duration = 1.0f;
        }
        BlendTreeConstant* tree = New<BlendTreeConstant>(a);
        SetPointers(a, tree->m_NodeCount, tree->m_NodeArray, {root, leaves[0], leaves[1]});
        StateConstant* state = New<StateConstant>(a);
        state->m_NameID = 7;
        SetArray<int32_t>(a, state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray, {0});
        SetPointers(a, state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray, {tree});
        m_Machine = New<StateMachineConstant>(a);
        SetPointers(a, m_Machine->m_StateConstantCount, m_Machine->m_StateConstantArray, {state});
        m_Machine->m_SynchronizedLayerCount = 1;
        m_Parameters = New<ValueArrayConstant>(a);
        // Ties the ID that the blend tree reads to float value 0, which each instance backs with
        // its own m_BlendValue.
        SetArray<ValueConstant>(a, m_Parameters->m_Count, m_Parameters->m_ValueArray, {{kBlendID, kFloatType, 0}});
    }
    // States 0, 1 and 2 playing clips 0, 1 and 0: 0 goes to 1 on the bool
    // "go", 1 to 2 on the bool "on", each over one normalized unit, and the
    // first may be interrupted from its destination's list.
    kinora::StateMachineConstant* InterruptibleMachine()
    {
        using namespace ControllerFixture;
        StateConstant* states[3];
        for (uint32_t i = 0; i < 3; ++i)
        {
            BlendTreeNodeConstant* leaf = New<BlendTreeNodeConstant>(a);
            // States 0 and 2 share clip 0. When state 2 replaces state 1 as the destination, the
            // clip bound for the next state has to change from 1 to 0.
            leaf->m_ClipID = i % 2;
            leaf->m_Duration = 1.0f;
            BlendTreeConstant* tree = New<BlendTreeConstant>(a);
            SetPointers(a, tree->m_NodeCount, tree->m_NodeArray, {leaf});
            states[i] = New<StateConstant>(a);
            states[i]->m_NameID = 20 + i;
            states[i]->m_Loop = true;
            SetArray<int32_t>(a, states[i]->m_BlendTreeConstantIndexCount, states[i]->m_BlendTreeConstantIndexArray, {0});
            SetPointers(a, states[i]->m_BlendTreeConstantCount, states[i]->m_BlendTreeConstantArray, {tree});
        }
        for (uint32_t i = 0; i < 2; ++i)
        {
            TransitionConstant* t = Transition(a, i + 1, {Condition(a, kConditionIf, i == 0 ? kGoID : kOnID, 0.0f)});
            // Without an exit time the flag alone decides the start, so a test can begin the
            // transition on the frame it chooses.
            t->m_HasExitTime = false;
            // One unit is one pass through a 2 s clip, about eight frames of 0.25 s. That leaves
            // room to interrupt the transition well before it ends.
            t->m_TransitionDuration = 1.0f;
            // The value 2 on the first transition opens it to the list of the state being entered.
            // State 1's own transition to state 2 can thus take over while 0 to 1 is still
            // running.
            t->m_InterruptionSource = i == 0 ? 2 : 0;
            t->m_OrderedInterruption = false;
            SetPointers(a, states[i]->m_TransitionConstantCount, states[i]->m_TransitionConstantArray, {t});
        }
        StateMachineConstant* machine = New<StateMachineConstant>(a);
        SetPointers(a, machine->m_StateConstantCount, machine->m_StateConstantArray, {states[0], states[1], states[2]});
        machine->m_SynchronizedLayerCount = 1;
        m_BoolParameters = New<ValueArrayConstant>(a);
        // The indices 0 and 1 are the places of the two flags in the test's bool array.
        SetArray<ValueConstant>(a, m_BoolParameters->m_Count, m_BoolParameters->m_ValueArray, {{kGoID, kBoolType, 0}, {kOnID, kBoolType, 1}});
        return machine;
    }
    std::unique_ptr<ControllerGraphInstance> Instance(float blend)
    {
        return std::make_unique<ControllerGraphInstance>(m_Constant, *m_Machine, *m_Parameters, blend);
    }
    const kinora::AnimationSet& ClipTable() const { return *m_Bindings->animationSet; }

    kinora::memory::HeapAllocator m_Allocator{kMemAnimation};
    kinora::memory::ChainedAllocator a{4096, kMemAnimation};
    AnimationClip* m_Clips[2] = {nullptr, nullptr};
    AnimationSetBindings* m_Bindings = nullptr;
    const kinora::ValueArrayConstant* m_Layout = nullptr;
    int32_t m_Root = -1, m_A = -1, m_B = -1;
    kinora::ValueArray* m_Defaults = nullptr;
    AnimationEvalConstant m_Constant;
    kinora::StateMachineConstant* m_Machine = nullptr;
    kinora::ValueArrayConstant* m_Parameters = nullptr;
    kinora::ValueArrayConstant* m_BoolParameters = nullptr;
};

struct TwoAnimators
{
    // Picked by job index, so each job changes one instance and shares only the clip table and the
    // constants, which are read through const.
    ControllerGraphInstance* instances[2];
    const kinora::AnimationSet* clipTable;
};

void PlayFramesOnJob(void* userData, uint32_t index)
{
    TwoAnimators& both = *static_cast<TwoAnimators*>(userData);
    for (int frame = 0; frame < 3; ++frame)
        both.instances[index]->Frame(*both.clipTable, 0.25f);
}
} // namespace

TEST_F(AnimationControllerGraphTest, TheGraphGivesTheBlendOfBothClipsAtTheStateTimeAndTheirRootMotion)
{
    // Weights 0.75 and 0.25 at the parameter 0.25; both clips last 2 s, so
    // 0.5 s of play moves the state to a quarter, each clip to 0.5 s.
    std::unique_ptr<ControllerGraphInstance> animator = Instance(0.25f);
    // Run apart from the passes here, so the state's time and weights can be checked before
    // anything is sampled.
    animator->EvaluateMachine(ClipTable(), 0.5f);
    ASSERT_FLOAT_EQ(animator->m_Memory.m_CurrentTime, 0.25f);
    AnimationBlendTreePlayable& state = *animator->m_Mixer->GetStateInput(kinora::StateMachineMixer::kCurrentState);
    ASSERT_EQ(state.GetBoundLeafCount(), 2u);
    EXPECT_FLOAT_EQ(state.GetInputWeight(0), 0.75f);
    EXPECT_FLOAT_EQ(state.GetInputWeight(1), 0.25f);

    EvaluateRootMotionPass(animator->m_Animator, animator->m_Job);
    // At 0.5 s clip 0 has the root at 0.5 and clip 1 at 1.5, so the blend is 0.375 + 0.375 = 0.75.
    EXPECT_NEAR(animator->Position(m_Root).x, 0.75f * 0.5f + 0.25f * 1.5f, 1e-4f);
    EXPECT_NEAR(animator->m_Animator.m_DeltaPosition.x, 0.75f * 0.5f + 0.25f * 1.5f, 1e-4f) << "both clips start at 0";

    EvaluateAnimationPass(animator->m_Job);
    // A does not move within a clip, so this depends on the weights alone: 0.75 * 1 + 0.25 * 3 =
    // 1.5. B shows the clip times, with clip 0 moving it along y and clip 1 along z.
    EXPECT_NEAR(animator->Position(m_A).x, 0.75f * 1.0f + 0.25f * 3.0f, 1e-4f);
    EXPECT_NEAR(animator->Position(m_B).y, 0.75f * 0.5f, 1e-4f);
    EXPECT_NEAR(animator->Position(m_B).z, 0.25f * 0.5f, 1e-4f);
    EXPECT_EQ(animator->m_Final.m_Output->m_ValuesMask->m_PositionValues[m_A], 1);

    // The next frame moves on from there: the root motion is this frame's part only.
    animator->EvaluateMachine(ClipTable(), 0.5f);
    EvaluateRootMotionPass(animator->m_Animator, animator->m_Job);
    // The root is now 1.5 from its start, but the delta must again be 0.75. B, by contrast, is
    // placed by absolute time, so its y doubles.
    EXPECT_NEAR(animator->m_Animator.m_DeltaPosition.x, 0.75f * 0.5f + 0.25f * 1.5f, 1e-4f);
    EvaluateAnimationPass(animator->m_Job);
    EXPECT_NEAR(animator->Position(m_B).y, 0.75f * 1.0f, 1e-4f);
}

TEST_F(AnimationControllerGraphTest, TwoGraphsSharingTheControllerAndClipsPlayOnTwoWorkersAsTheyDoAlone)
{
    // Three frames of 0.25 s: each clip at 0.75 s, the state at 0.375.
    std::unique_ptr<ControllerGraphInstance> first = Instance(0.25f);
    std::unique_ptr<ControllerGraphInstance> second = Instance(0.5f);
    TwoAnimators both{{first.get(), second.get()}, &ClipTable()};
    // Uses a job queue that already exists and destroys one only if it was created here, so other
    // tests keep theirs.
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        CreateJobQueue("Main", "Controller graph worker", 2);
    JobFence fence;
    ScheduleJobForEach(fence, &PlayFramesOnJob, &both, 2, nullptr);
    // Both jobs must be done before the queue goes and before the results are read; the jobs also
    // use the data on this stack frame.
    SyncFence(fence);
    if (ownQueue)
        DestroyJobQueue();

    struct Case
    {
        const ControllerGraphInstance* animator;
        float w1; // the second clip's weight
    };
    for (const Case& c : {Case{first.get(), 0.25f}, Case{second.get(), 0.5f}})
    {
        const float w0 = 1.0f - c.w1;
        EXPECT_NEAR(c.animator->Position(m_A).x, w0 * 1.0f + c.w1 * 3.0f, 1e-4f) << c.w1;
        EXPECT_NEAR(c.animator->Position(m_B).y, w0 * 0.75f, 1e-4f) << c.w1;
        EXPECT_NEAR(c.animator->Position(m_B).z, c.w1 * 0.75f, 1e-4f) << c.w1;
        // The delta covers the last 0.25 s frame and not all three: 0.75 * 0.25 + 0.25 * 0.75 =
        // 0.375 for the first animator and 0.5 for the second.
        EXPECT_NEAR(c.animator->m_Animator.m_DeltaPosition.x, w0 * 0.25f + c.w1 * 0.75f, 1e-4f) << c.w1;
    }
}

TEST_F(AnimationControllerGraphTest, AnInterruptedTransitionPutsThePoseInPlaceOfTheCurrentStateUntilItCompletes)
{
    const kinora::StateMachineConstant& machine = *InterruptibleMachine();
    ControllerGraphInstance animator(m_Constant, machine, *m_BoolParameters, 0.0f);
    SilentSender sender;
    StateMachineBehaviourPlayer player(&sender);
    // Set before the first frame, because without a player no transition would be looked for and
    // the flags would have no effect.
    animator.m_Player = &player;
    bool flags[2] = {false, false};
    animator.m_ParameterValues.m_BoolCount = 2;
    // The values are read through this pointer, so changing the local array between frames is all
    // it takes to set a parameter.
    animator.m_ParameterValues.m_BoolValues.Set(flags);
    // The playables are noted before the first frame, so later checks can follow each one as the
    // mixer reorders its inputs.
    AnimationPlayable* first = animator.m_Mixer->GetSideInput(1);
    AnimationPlayable* second = animator.m_Mixer->GetSideInput(0);
    AnimationPlayable* pose = animator.m_Mixer->GetPoseInput();
    using Which = kinora::StateMachineMixer::Which;

    // One frame in state 0 with both flags off, so the transition starts from a state that is
    // already playing.
    animator.Frame(ClipTable(), 0.25f);
    flags[0] = true;
    animator.Frame(ClipTable(), 0.25f);
    ASSERT_TRUE(animator.m_Memory.m_InTransition);
    EXPECT_EQ(animator.m_Mixer->GetStateInput(Which::kNextState)->GetClipInput(0)->GetClip(), m_Clips[1]) << "the next state is bound";

    // Raised while 0 to 1 is running. The half-blended pose becomes the source of the new
    // transition, so the pose moves to input 0 and the playable of the new destination sits at
    // input 1.
    flags[1] = true;
    animator.Frame(ClipTable(), 0.25f);
    ASSERT_TRUE(animator.m_Output.m_Interrupted);
    EXPECT_EQ(animator.m_Memory.m_NextState, 2u);
    EXPECT_EQ(animator.m_Mixer->GetInput(0), pose);
    EXPECT_EQ(animator.m_Mixer->GetInput(1), second);
    EXPECT_EQ(animator.m_Mixer->GetInput(2), first);
    EXPECT_EQ(animator.m_Mixer->GetPoseInputIndex(), 0);
    EXPECT_TRUE(static_cast<AnimationPosePlayable*>(pose)->IsCaptureRequested());
    EXPECT_EQ(animator.m_Mixer->GetStateInput(Which::kNextState)->GetClipInput(0)->GetClip(), m_Clips[0]) << "rebound to the new destination";

    // The limit of 20 frames is 5 s of play, well beyond the length of the transition. If it never
    // completes, the assert below fails and the loop does not hang.
    for (int frame = 0; frame < 20 && animator.m_Memory.m_InTransition; ++frame)
        animator.Frame(ClipTable(), 0.25f);
    ASSERT_FALSE(animator.m_Memory.m_InTransition);
    // The order of the inputs is checked after one more frame, once the state machine has run
    // outside the transition.
    animator.Frame(ClipTable(), 0.25f);
    EXPECT_EQ(animator.m_Memory.m_CurrentState, 2u);
    EXPECT_EQ(animator.m_Mixer->GetInput(0), second) << "the new state plays at input 0";
    EXPECT_EQ(animator.m_Mixer->GetInput(1), first);
    EXPECT_EQ(animator.m_Mixer->GetInput(2), pose);
    // A stands at 1 throughout clip 0, so the time does not matter here. Any weight left on clip 1
    // would pull it towards 3; a tenth would already give 1.2.
    EXPECT_NEAR(animator.Position(m_A).x, 1.0f, 1e-4f) << "clip 0 alone";
}
