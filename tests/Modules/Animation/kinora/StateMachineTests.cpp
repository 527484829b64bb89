// State machine evaluation over a small machine of one-clip states: exit
// times, conditions, trigger consumption, transitions to self, ordered
// interruption, selectors (looping ones included), goto requests, codes,
// completion and the motions bound again on request.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Modules/Animation/StateMachineBehaviourPlayer.h"
#include "Modules/Animation/kinora/StateMachine.h"
#include "tests/Modules/Animation/kinora/ControllerConstantFixture.h"

using namespace ControllerFixture;

namespace
{
// These ids are the keys under which MachineRig lists its four parameters. kMissing is left out of
// that list, so a condition on it must fail its lookup and count as not holding.
constexpr uint32_t kF = 0x201, kI = 0x202, kB = 0x203, kT = 0x204, kMissing = 0x2FF;

// One mixer: the clip weights of the current and the next state mixer.
class FakeMixer final : public StateMachineMixer
{
public:
    // The input index addresses a three-entry array directly, so it must lie in 0 to 2. The fade
    // test reads back entries 0 and 1 as the weights of the current and the next state.
    void SetInputWeight(int32_t input, float weight) override { m_Inputs[input] = weight; }
    void BindMotions(Which which, const StateConstant&, const BlendTreeConstant* tree, const void*) override
    {
        // Binding sizes the weights to the leaves of the tree and zeroes them. With a null tree
        // the list is empty, so CountActiveInputs gives 0 and SetStateTimes returns false until a
        // tree is bound.
        ++m_Binds[which];
        m_Weights[which].assign(tree ? BlendTreeLeafCount(*tree) : 0, 0.0f);
    }
    // Zeroes the weights but keeps their number, so ApplyBlendTree can fill the same leaves again
    // without another bind.
    void ClearStateInputWeights(Which which) override { m_Weights[which].assign(m_Weights[which].size(), 0.0f); }
    void ApplyBlendTree(Which which, const BlendTreeOutput& leaves, bool, float) override
    {
        // The leaf list ends at the first clip id of -1 or at its capacity, whichever comes first.
        // The ordinal is compared as unsigned, so a negative one becomes a huge number and is
        // dropped along with those past the bound leaves.
        for (uint32_t i = 0; i < leaves.m_LeafCapacity && leaves.m_Leaves[i].m_ClipID != -1; ++i)
            if (uint32_t(leaves.m_Leaves[i].m_LeafOrdinal) < m_Weights[which].size())
                m_Weights[which][uint32_t(leaves.m_Leaves[i].m_LeafOrdinal)] = leaves.m_Leaves[i].m_Weight;
    }
    // Reports success when at least one bound leaf has a weight other than zero. The two float
    // references are left unwritten, so a test must not expect times from this mixer.
    bool SetStateTimes(Which which, const StateConstant&, float, float, float, bool, float&, float&) override { return CountActiveInputs(which) > 0; }
    void SetFallbackInputWeight(Which, float) override {}
    uint32_t CountActiveInputs(Which which) const override
    {
        uint32_t count = 0;
        // The comparison yields 0 or 1 and is exact, so a tiny or negative weight still counts as
        // active.
        for (float w : m_Weights[which])
            count += w != 0.0f;
        return count;
    }
    void CaptureInterruptionPose(bool, bool currentStateEmpty) override
    {
        // The flag holds the argument of the latest capture and is handed back by
        // CapturedEmptyCurrentState. ReleaseInterruptionPose counts the release but does not reset
        // the flag.
        ++m_Captures;
        m_CapturedEmpty = currentStateEmpty;
    }
    void ReleaseInterruptionPose() override { ++m_Releases; }
    bool CapturedEmptyCurrentState() const override { return m_CapturedEmpty; }
    void MarkInterruptionInput() override { ++m_Marks; }

    float m_Inputs[3] = {0.0f, 0.0f, 0.0f};
    std::vector<float> m_Weights[2];
    int m_Binds[2] = {0, 0};
    int m_Captures = 0, m_Releases = 0, m_Marks = 0;
    bool m_CapturedEmpty = false;
};

// Records the layers the behaviour player looks messages up for; can turn
// invalid on the first one, as when a behaviour tore the animator down.
class RecordingSender final : public IStateMachineBehaviourSender
{
public:
    // Goes false once a lookup has run with m_InvalidateOnMessage set, and nothing in this class
    // sets it back to true.
    bool CanSendMessages() const override { return m_Valid; }
    bool HasBehaviours() const override { return true; }
    const dynamic_array<PPtr<KavexBehaviour>>& GetBehaviours() const override { return m_Behaviours; }
    const StateMachineBehaviourVectorDescription* GetBehaviourVectorDescription(int32_t layer) const override
    {
        // The layer is noted before validity changes, so the call that invalidates the sender is
        // recorded too. One entry therefore stands for one lookup, in call order, which is what
        // the selector test compares.
        m_Layers.push_back(layer);
        if (m_InvalidateOnMessage)
            m_Valid = false;
        return nullptr;
    }
    // Mutable, like m_Layers, because the lookup that changes them is a const override.
    mutable bool m_Valid = true;
    bool m_InvalidateOnMessage = false;
    mutable std::vector<int32_t> m_Layers;
    dynamic_array<PPtr<KavexBehaviour>> m_Behaviours{kMemAnimation};
};

// A machine of one-clip states (every clip 1 second long), parameters
// f (float), i (int), b (bool), t (trigger), and everything one evaluation needs.
struct MachineRig
{
    // The rig stores pointers to its own members (mixer, parameters, goto, player, weight), so it
    // has to stay where it was built; a copy would still point into the first rig.
    MachineRig()
    {
        m_Values = New<ValueArrayConstant>(a);
        // The third number is the index within the array of the value's own type. Triggers share
        // the bool array, so b is entry 0 and t is entry 1 of the {false, true} set below: b
        // starts false and t starts set.
        SetArray<ValueConstant>(a, m_Values->m_Count, m_Values->m_ValueArray,
                                {{kF, kFloatType, 0}, {kI, kIntType, 0}, {kB, kBoolType, 0}, {kT, kTriggerType, 1}});
        SetArray<float>(a, m_Parameters.m_FloatCount, m_Parameters.m_FloatValues, {0.5f});
        SetArray<int32_t>(a, m_Parameters.m_IntCount, m_Parameters.m_IntValues, {3});
        SetArray<bool>(a, m_Parameters.m_BoolCount, m_Parameters.m_BoolValues, {false, true});
        // One motion set needs one auto weight, for which a single float member serves. It agrees
        // with the one synchronized layer that Build gives the machine and with the one entry of
        // m_Mixers.
        m_Memory.m_MotionSetCount = 1;
        m_Memory.m_SynchronizedLayerAutoWeightArray.Set(&m_AutoWeight);
        m_Mixers[0] = &m_Mixer;
        m_Output.m_Mixers = m_Mixers;
        m_Input.m_DeltaTime = 0.1f;
        m_Input.m_ClipLengths = kLengths;
        m_Input.m_ClipCount = 8;
        m_Input.m_Values = &m_Parameters;
        m_Input.m_GotoStateInfo = &m_Goto;
        m_Input.m_UpdateStage = 2;
        m_Input.m_BehaviourPlayer = &m_Player;
    }
    // Only the workspace came from m_Heap and needs destroying by hand; the constants were
    // allocated from the chained allocator. The body runs before the members are destroyed, so the
    // heap is still alive here.
    ~MachineRig() { DestroyStateMachineWorkspace(m_Workspace, m_Heap); }

    // States are numbered by the order of these calls, starting at 0, and transitions name them by
    // that number. nameID is a separate key: the goto test asks for id 3 and lands in state 2.
    StateConstant* AddState(uint32_t nameID)
    {
        StateConstant* state = New<StateConstant>(a);
        state->m_NameID = nameID;
        BlendTreeNodeConstant* leaf = New<BlendTreeNodeConstant>(a);
        // Read before the push, so state k plays clip k. The clip id indexes kLengths, which has
        // eight entries, so a rig can hold at most eight states.
        leaf->m_ClipID = uint32_t(m_States.size());
        leaf->m_Duration = 1.0f;
        BlendTreeConstant* tree = New<BlendTreeConstant>(a);
        SetPointers(a, tree->m_NodeCount, tree->m_NodeArray, {leaf});
        // The one motion set uses tree 0, the only tree of the state.
        SetArray<int32_t>(a, state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray, {0});
        SetPointers(a, state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray, {tree});
        m_States.push_back(state);
        return state;
    }
    // Fixes the exit time and turns interruption off, so a test states just what it varies. With
    // no conditions and no exit time the transition never fires, as the exit time test checks at
    // its end.
    TransitionConstant* Transition(uint32_t destination, std::initializer_list<ConditionConstant*> conditions, bool hasExit = false, float exit = 0.0f)
    {
        TransitionConstant* t = ControllerFixture::Transition(a, destination, conditions);
        t->m_HasExitTime = hasExit;
        t->m_ExitTime = exit;
        t->m_InterruptionSource = 0;
        t->m_OrderedInterruption = false;
        return t;
    }
    // "If not b" holds from the start because b is false. A test can switch it off later by
    // setting m_BoolValues[0] to true, as the fade does.
    ConditionConstant* Holds() { return Condition(a, kConditionIfNot, kB, 0.0f); }
    // Takes a vector so that a test can build the list in a loop. The position in the list becomes
    // the transition index kept in the memory, so order matters to the interruption tests.
    void SetTransitions(StateConstant* state, std::vector<TransitionConstant*> transitions)
    {
        // There is room for eight transitions, which is the most a caller may pass. The allocator
        // hands out raw storage, so an entry is constructed in place before its pointer is set.
        OffsetPtr<TransitionConstant>* array = static_cast<OffsetPtr<TransitionConstant>*>(a.Allocate(sizeof(OffsetPtr<TransitionConstant>) * 8, 8));
        for (size_t i = 0; i < transitions.size(); ++i)
        {
            new (&array[i]) OffsetPtr<TransitionConstant>();
            array[i].Set(transitions[i]);
        }
        state->m_TransitionConstantCount = uint32_t(transitions.size());
        state->m_TransitionConstantArray.Set(array);
    }
    // Makes a selector with a single transition. The destination is either a state index or
    // kSelectorStateEncoding plus the position of another selector in the list given to Build,
    // which is how the tests chain selectors.
    SelectorStateConstant* Selector(bool entry, uint32_t fullPath, uint32_t destination, std::initializer_list<ConditionConstant*> conditions)
    {
        SelectorTransitionConstant* t = New<SelectorTransitionConstant>(a);
        t->m_Destination = destination;
        SetPointers(a, t->m_ConditionConstantCount, t->m_ConditionConstantArray, conditions);
        SelectorStateConstant* selector = New<SelectorStateConstant>(a);
        SetPointers(a, selector->m_TransitionConstantCount, selector->m_TransitionConstantArray, {t});
        selector->m_IsEntry = entry;
        selector->m_FullPathID = fullPath;
        return selector;
    }
    // The machine from the states so far; any-state transitions and selectors as given.
    const StateMachineConstant& Build(std::initializer_list<TransitionConstant*> anyState = {}, std::initializer_list<SelectorStateConstant*> selectors = {})
    {
        // Call this after the last AddState, since the pointer array is sized to the states
        // present now. A rig without states is allowed and gives a machine with a state count of
        // 0. Call it once per rig: the destructor destroys just the workspace held at the end.
        m_Machine = New<StateMachineConstant>(a);
        OffsetPtr<StateConstant>* states = static_cast<OffsetPtr<StateConstant>*>(a.Allocate(sizeof(OffsetPtr<StateConstant>) * m_States.size(), 8));
        for (size_t i = 0; i < m_States.size(); ++i)
        {
            new (&states[i]) OffsetPtr<StateConstant>();
            states[i].Set(m_States[i]);
        }
        m_Machine->m_StateConstantCount = uint32_t(m_States.size());
        m_Machine->m_StateConstantArray.Set(states);
        SetPointers(a, m_Machine->m_AnyStateTransitionConstantCount, m_Machine->m_AnyStateTransitionConstantArray, anyState);
        SetPointers(a, m_Machine->m_SelectorStateConstantCount, m_Machine->m_SelectorStateConstantArray, selectors);
        m_Machine->m_SynchronizedLayerCount = 1;
        m_Workspace = CreateStateMachineWorkspace(*m_Machine, m_Heap);
        m_Workspace->m_ValuesConstant = m_Values;
        // The array belongs to the rig and is indexed like the bool values, so entry 1 is the mark
        // for t. Tests read it directly after an evaluation.
        m_Workspace->m_ConsumedTriggers = m_Consumed;
        return *m_Machine;
    }
    // Memory, output and workspace stay in the rig between calls, so repeated calls act as
    // successive frames of 0.1 s unless the test changes the step.
    void Evaluate() { EvaluateStateMachine(*m_Machine, m_Input, m_Output, m_Memory, *m_Workspace); }
    // Puts the machine into a transition from state `from`'s list entry `index` to `to`.
    void RunningTransition(int32_t from, int32_t index, uint32_t to)
    {
        // Writes the memory directly, so no condition has to hold for the transition to be
        // running. One step of 0.1 against a duration of 100 adds about 0.001 of progress, so it
        // cannot complete during the evaluation under test. A source of -1 would stand for the
        // any-state list.
        m_Memory.m_InTransition = true;
        m_Memory.m_NextState = to;
        m_Memory.m_TransitionIndex = index;
        m_Memory.m_TransitionSource = from;
        m_Memory.m_TransitionDuration = 100.0f;
    }

    // With clips of one second, the normalized time of a state equals seconds at speed 1: a step
    // of 0.1 s moves it by 0.1. The numbers in the tests rely on this.
    static constexpr float kLengths[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // Both allocators are declared ahead of what is built from them, so they are constructed first
    // and destroyed last.
    memory::ChainedAllocator a{8192, kMemAnimation};
    memory::HeapAllocator m_Heap{kMemAnimation};
    ValueArrayConstant* m_Values = nullptr;
    ValueArray m_Parameters;
    std::vector<StateConstant*> m_States;
    StateMachineConstant* m_Machine = nullptr;
    StateMachineWorkspace* m_Workspace = nullptr;
    uint8_t m_Consumed[2] = {0, 0};
    float m_AutoWeight = 0.0f;
    StateMachineMemory m_Memory;
    FakeMixer m_Mixer;
    StateMachineMixer* m_Mixers[1] = {nullptr};
    StateMachineOutput m_Output;
    GotoStateInfo m_Goto;
    RecordingSender m_Sender;
    // Keeps a pointer to m_Sender, which is declared just above and so outlives the player.
    StateMachineBehaviourPlayer m_Player{&m_Sender};
    StateMachineInput m_Input;
};
} // namespace

// Starts a state at a chosen time, advances it by dt times direction and checks whether the exit
// time lay in the span covered. The overshoot is the distance travelled past the exit time, and it
// is carried into the destination state.
TEST(StateMachine, ExitTimesFireWhenTheStateTimeCrossesThemWithTheirOvershoot)
{
    struct Case
    {
        const char* what;
        float exit;
        float start, dt, direction;
        bool fires;
        float overshoot;
    };
    // Exit times below 1 recur in every loop: 1.7 to 1.8 crosses 1.75 and overshoots by 0.05, and
    // 1.9 to 2.1 crosses 2.05. An exit time of 2.5 is absolute, so 3.4 to 3.6 does not meet it
    // again at 3.5. Backwards, 1.8 to 1.7 crosses 1.75 and overshoots by -0.05, while 1.7 to 1.6
    // moves away from it.
    const Case cases[] = {
        {"0.75 from 1.7 to 1.8", 0.75f, 1.7f, 0.1f, 1.0f, true, 0.05f},
        {"0.05 from 1.9 to 2.1: the second loop test", 0.05f, 1.9f, 0.2f, 1.0f, true, 0.05f},
        {"2.5 from 2.4 to 2.6", 2.5f, 2.4f, 0.2f, 1.0f, true, 0.1f},
        {"2.5 is passed only once", 2.5f, 3.4f, 0.2f, 1.0f, false, 0.0f},
        {"a negative speed falls through 0.75", 0.75f, 1.8f, 0.1f, -1.0f, true, -0.05f},
        {"a negative speed moving away from 0.75", 0.75f, 1.7f, 0.1f, -1.0f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        MachineRig rig;
        StateConstant* a = rig.AddState(1);
        rig.AddState(2);
        // The speed of the state is read from f, so setting f to -1 plays it backwards without a
        // different constant.
        a->m_SpeedParamID = kF;
        rig.m_Parameters.m_FloatValues[0] = c.direction;
        TransitionConstant* toB = rig.Transition(1, {}, true, c.exit);
        // Longer than the largest overshoot of 0.1, so a fired transition is still running when
        // checked. An overshoot of 0.05 gives a progress of 0.05 / 0.25 = 0.2.
        toB->m_TransitionDuration = 0.25f;
        rig.SetTransitions(a, {toB});
        rig.Build();
        rig.m_Memory.m_CurrentTime = c.start;
        rig.m_Input.m_DeltaTime = c.dt;
        rig.Evaluate();
        // An assertion rather than an expectation: the checks below mean nothing if the transition
        // did not do as the case says.
        ASSERT_EQ(rig.m_Memory.m_InTransition, c.fires) << c.what;
        if (!c.fires)
            continue;
        // The expected start time is the exit time as set on the transition, 0.75 and not the
        // looped 1.75.
        EXPECT_FLOAT_EQ(rig.m_Memory.m_TransitionStartTime, c.exit) << c.what;
        EXPECT_NEAR(rig.m_Memory.m_NextTime, c.overshoot, 1e-5f) << c.what << ": the destination starts by the overshoot";
        EXPECT_NEAR(rig.m_Memory.m_TransitionProgress, c.overshoot / 0.25f, 1e-4f) << c.what;
        EXPECT_EQ(rig.m_Output.m_NextStateCode, 25u) << c.what;
    }

    MachineRig never;
    // The destination is just an index, so the transition may name state 1 before that state is
    // added.
    never.SetTransitions(never.AddState(1), {never.Transition(1, {})});
    never.AddState(2);
    never.Build();
    never.Evaluate();
    EXPECT_FALSE(never.m_Memory.m_InTransition) << "no conditions and no exit time never fires";
}

// Gives the only transition of state 0 a single condition, so whether the machine enters a
// transition shows whether the condition held.
TEST(StateMachine, ConditionsCompareByModeAndParameterType)
{
    // f = 0.5, i = 3, b = false, t = set.
    struct Case
    {
        uint32_t mode, id;
        float threshold;
        bool holds;
    };
    // Equals and not-equal never hold for a float, even where the numbers would agree: 0.5 against
    // 0.5 and 0.5 against 1.0 both fail. Greater and less are strict, so f > 0.5 and i < 3 fail at
    // the bound. "If" works on bools and triggers but not on f. The raw modes 0, 5 and 8 and the
    // unlisted id hold for nothing.
    const Case cases[] = {
        {kConditionEquals, kI, 3.0f, true},   {kConditionEquals, kI, 4.0f, false}, {kConditionNotEqual, kI, 4.0f, true},
        {kConditionNotEqual, kI, 3.0f, false}, {kConditionEquals, kF, 0.5f, false}, {kConditionNotEqual, kF, 1.0f, false},
        {kConditionGreater, kF, 0.4f, true},   {kConditionGreater, kF, 0.5f, false}, {kConditionLess, kF, 0.6f, true},
        {kConditionGreater, kI, 2.0f, true},   {kConditionLess, kI, 3.0f, false},    {kConditionIf, kB, 0.0f, false},
        {kConditionIfNot, kB, 0.0f, true},     {kConditionIf, kT, 0.0f, true},       {kConditionIfNot, kT, 0.0f, false},
        {kConditionIf, kF, 0.0f, false},       {0, kI, 3.0f, false},                 {5, kI, 3.0f, false},
        {8, kI, 3.0f, false},                  {kConditionIf, kMissing, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        MachineRig rig;
        rig.SetTransitions(rig.AddState(1), {rig.Transition(1, {Condition(rig.a, c.mode, c.id, c.threshold)})});
        rig.AddState(2);
        rig.Build();
        rig.Evaluate();
        EXPECT_EQ(rig.m_Memory.m_InTransition, c.holds) << "mode " << c.mode << " id " << std::hex << c.id;
        // Consumption is a mark in the workspace array at the bool index of the trigger. "If not
        // t" reads the trigger too, but it does not hold here and so leaves no mark.
        EXPECT_EQ(rig.m_Consumed[1], c.holds && c.id == kT ? 1 : 0) << "only a firing trigger condition consumes";
    }
}

// Evaluates two layers in turn over one set of parameters. Consuming a trigger marks it and leaves
// its value set; were it cleared at once, the second layer would not see it.
TEST(StateMachine, ATriggerStaysSetSoEveryLayerOfTheFrameReactsToIt)
{
    MachineRig rig;
    rig.SetTransitions(rig.AddState(1), {rig.Transition(1, {Condition(rig.a, kConditionIf, kT, 0.0f)})});
    rig.AddState(2);
    rig.Build();
    rig.Evaluate();
    EXPECT_TRUE(rig.m_Memory.m_InTransition);
    // A second layer on the same parameters in the same frame.
    StateMachineMemory second;
    // The second memory needs an auto weight of its own; sharing the first one would let the
    // layers overwrite each other's result.
    float secondWeight = 0.0f;
    second.m_MotionSetCount = 1;
    second.m_SynchronizedLayerAutoWeightArray.Set(&secondWeight);
    // By now the trigger is already marked as consumed. The transition still fires because the
    // condition looks at the parameter value and not at the mark.
    EvaluateStateMachine(*rig.m_Machine, rig.m_Input, rig.m_Output, second, *rig.m_Workspace);
    EXPECT_TRUE(second.m_InTransition);
    EXPECT_TRUE(rig.m_Parameters.m_BoolValues[1]) << "the controller resets consumed triggers after the frame";
    // A mark and not a count: it is still 1 after two layers have consumed the trigger.
    EXPECT_EQ(rig.m_Consumed[1], 1);
}

// An any-state transition that may not lead to itself is held back while its destination is the
// current state. Once the machine is on its way out of that state, the same transition may turn it
// back.
TEST(StateMachine, AnAnyStateTransitionToTheCurrentStateWaitsForARunningTransitionWhenNotToSelf)
{
    MachineRig rig;
    StateConstant* a = rig.AddState(1);
    rig.AddState(2);
    // With i = 3 this condition never holds. The transition exists to be the running one and to
    // carry the interruption source that lets another one break in.
    TransitionConstant* toB = rig.Transition(1, {Condition(rig.a, kConditionGreater, kI, 100.0f)});
    toB->m_InterruptionSource = 1;
    rig.SetTransitions(a, {toB});
    TransitionConstant* toA = rig.Transition(0, {rig.Holds()});
    toA->m_CanTransitionToSelf = false;
    rig.Build({toA});
    rig.Evaluate();
    EXPECT_FALSE(rig.m_Memory.m_InTransition) << "idle in the state it leads to";

    // Now the machine is leaving state 0 for state 1, so leading back to state 0 is a real change
    // and is admitted.
    rig.RunningTransition(0, 0, 1);
    rig.Evaluate();
    EXPECT_TRUE(rig.m_Output.m_Interrupted);
    EXPECT_EQ(rig.m_Memory.m_NextState, 0u);
    // The interrupting transition came from the any-state list, which the memory records as source
    // -1 in place of a state index.
    EXPECT_EQ(rig.m_Memory.m_TransitionSource, -1);
    EXPECT_EQ(rig.m_Output.m_InterruptedStateCode, 26u);
    EXPECT_EQ(rig.m_Mixer.m_Captures, 1) << "the pose is captured for the interruption";
    EXPECT_EQ(rig.m_Mixer.m_Marks, 1);
    EXPECT_TRUE(rig.m_Memory.m_InterruptionPoseActive);
}

// Runs transition 2 of state 0 and lets the parameter i pick which other transition holds. An
// ordered running transition yields to earlier entries of its own list and to the any-state list,
// but not to itself or to later entries.
TEST(StateMachine, OrderedInterruptionAdmitsOnlyTheTransitionsBeforeTheRunningOne)
{
    // State 0's transitions k (to state k + 1) hold when i == k; the running one is 2.
    struct Case
    {
        const char* what;
        bool ordered;
        int32_t parameter;
        bool anyState;
        int32_t firedIndex; // -1: nothing fires
        int32_t firedSource;
    };
    // With i = 1, entry 1 comes before the running entry 2 and fires. With i = 3, entry 3 comes
    // after it and fires just in the unordered case. The any-state case also has i = 3, yet index
    // 0 with source -1 wins, since the order applies to the list of the state.
    const Case cases[] = {
        {"an earlier transition interrupts", true, 1, false, 1, 0},
        {"a later one does not", true, 3, false, -1, 0},
        {"nor the running one itself", true, 2, false, -1, 0},
        {"the any-state list in pass 0", true, 3, true, 0, -1},
        {"unordered, a later one interrupts too", false, 3, false, 3, 0},
    };
    for (const Case& c : cases)
    {
        MachineRig rig;
        StateConstant* a = rig.AddState(1);
        std::vector<TransitionConstant*> transitions;
        for (uint32_t k = 0; k < 4; ++k)
        {
            // Together with the first state this makes five states, so destination k + 1 exists
            // for k up to 3.
            rig.AddState(10 + k);
            transitions.push_back(rig.Transition(k + 1, {Condition(rig.a, kConditionEquals, kI, float(k))}));
        }
        // Interruption is set on the running transition, which decides what may interrupt it; the
        // interrupting ones keep the rig's defaults.
        transitions[2]->m_InterruptionSource = 1;
        transitions[2]->m_OrderedInterruption = c.ordered;
        rig.SetTransitions(a, transitions);
        // b is false: "if not b" holds, "if b" never does.
        rig.Build({rig.Transition(4, {Condition(rig.a, c.anyState ? kConditionIfNot : kConditionIf, kB, 0.0f)})});
        rig.m_Parameters.m_IntValues[0] = c.parameter;
        rig.RunningTransition(0, 2, 3);
        rig.Evaluate();
        if (c.firedIndex < 0)
        {
            // The running transition has to remain as it was. Its duration of 100 rules out that
            // it ended by completing.
            EXPECT_EQ(rig.m_Memory.m_TransitionIndex, 2) << c.what;
            EXPECT_FALSE(rig.m_Output.m_Interrupted) << c.what;
            continue;
        }
        EXPECT_TRUE(rig.m_Output.m_Interrupted) << c.what;
        EXPECT_EQ(rig.m_Memory.m_TransitionIndex, c.firedIndex) << c.what;
        EXPECT_EQ(rig.m_Memory.m_TransitionSource, c.firedSource) << c.what;
    }
    EXPECT_EQ(InterruptionPassOf(3, 2), 2);
    EXPECT_EQ(InterruptionPassOf(4, 1), 2);
    EXPECT_EQ(InterruptionPassOf(1, 2), -1);
    EXPECT_EQ(InterruptionPassOf(7, 0), 0);
}

// Leaves state 1 through selector 0 and checks where the chain ends. The type bits gather what was
// passed on the way, and the sender's record shows one lookup per selector passed.
TEST(StateMachine, SelectorsResolveToAStateOrToStateZeroAndTellTheBehaviourPlayer)
{
    struct Case
    {
        const char* what;
        bool loop;
        bool passes;
        uint32_t expected;
        uint32_t typeBits;
        size_t messages;
    };
    // In the first two cases nothing leads to the entry selector, so one message is expected. In
    // the third, exit leads to entry and entry back to exit. The walk has to stop and fall back to
    // state 0 after two messages, and the bit 2 joins the others for the entry selector.
    const Case cases[] = {
        {"an exit selector whose transition passes", false, true, 2, 1 | 4, 1},
        {"an exit selector with no passing transition", false, false, 0, 1 | 4, 1},
        {"two selectors leading to each other", true, true, 0, 1 | 2 | 4, 2},
    };
    for (const Case& c : cases)
    {
        MachineRig rig;
        rig.AddState(1);
        rig.SetTransitions(rig.AddState(2), {rig.Transition(kSelectorStateEncoding, {rig.Holds()})});
        rig.AddState(3);
        ConditionConstant* gate = c.passes ? rig.Holds() : Condition(rig.a, kConditionIf, kB, 0.0f);
        // kSelectorStateEncoding + 1 names the entry selector, because Build is given exit first
        // and entry second. Swapping them there would change what the destinations mean.
        SelectorStateConstant* exit = rig.Selector(false, 77, c.loop ? kSelectorStateEncoding + 1 : 2, {gate});
        SelectorStateConstant* entry = rig.Selector(true, 88, kSelectorStateEncoding, {});
        rig.Build({}, {exit, entry});
        // Starts in state 1 because state 0 is the fallback: a machine that resolved to 0 can then
        // be told from one that stayed where it was.
        rig.m_Memory.m_CurrentState = 1;
        rig.m_Input.m_LayerIndex = 4;
        rig.Evaluate();
        EXPECT_TRUE(rig.m_Memory.m_InTransition) << c.what;
        EXPECT_EQ(rig.m_Memory.m_NextState, c.expected) << c.what;
        EXPECT_EQ(rig.m_Memory.m_TransitionType, c.typeBits) << c.what;
        // The 4 is the layer index set above, repeated once per expected message.
        EXPECT_EQ(rig.m_Sender.m_Layers, std::vector<int32_t>(c.messages, 4)) << c.what << ": one state machine message per selector passed";
    }

    // A behaviour that tears the animator down during the message stops the evaluation.
    MachineRig torn;
    torn.AddState(1);
    torn.SetTransitions(torn.AddState(2), {torn.Transition(kSelectorStateEncoding, {torn.Holds()})});
    torn.Build({}, {torn.Selector(false, 77, 0, {})});
    torn.m_Memory.m_CurrentState = 1;
    // The sender turns invalid inside the lookup for the selector, so the evaluation finds out
    // right after the message, before the transition index has been recorded.
    torn.m_Sender.m_InvalidateOnMessage = true;
    torn.Evaluate();
    EXPECT_TRUE(BehaviourPlayerInvalid(torn.m_Input));
    EXPECT_EQ(torn.m_Memory.m_TransitionIndex, -1) << "left as far as it got";
    EXPECT_EQ(torn.m_Output.m_NextStateCode, 128u);
}

// Covers both ends of a transition: one of duration 0, which starts and completes within a single
// evaluation, and one of 0.5 observed partway through.
TEST(StateMachine, TransitionsRunCompleteAndReportTheirCodes)
{
    MachineRig rig;
    TransitionConstant* toB = rig.Transition(1, {rig.Holds()});
    toB->m_TransitionDuration = 0.0f;
    rig.SetTransitions(rig.AddState(1), {toB});
    rig.AddState(2);
    rig.Build();
    rig.m_Input.m_UpdateStage = 1;
    rig.Evaluate();
    EXPECT_TRUE(rig.m_Output.m_TransitionCompleted) << "duration 0 completes in the evaluation that starts it";
    EXPECT_EQ(rig.m_Memory.m_CurrentState, 1u);
    EXPECT_EQ(rig.m_Memory.m_PreviousState, 0u);
    EXPECT_FALSE(rig.m_Memory.m_InTransition);
    EXPECT_EQ(rig.m_Output.m_CurrentStateCode, 26u);
    EXPECT_EQ(rig.m_Output.m_NextStateCode, 25u);
    // Completion just requests the release in the memory. The next evaluation carries it out on
    // the mixer and clears the request, which the checks after the second call confirm.
    EXPECT_TRUE(rig.m_Memory.m_ReleaseInterruptionPose);
    EXPECT_EQ(rig.m_Mixer.m_Binds[StateMachineMixer::kNextState], 1);

    rig.m_Input.m_UpdateStage = 2;
    rig.Evaluate();
    EXPECT_FALSE(rig.m_Memory.m_ReleaseInterruptionPose);
    EXPECT_EQ(rig.m_Mixer.m_Releases, 1);
    EXPECT_EQ(rig.m_Output.m_CurrentStateCode, 28u) << "an update after the first frame";
    EXPECT_FLOAT_EQ(rig.m_AutoWeight, 1.0f);

    // A running transition: the cross-fade weights follow the progress.
    MachineRig fade;
    TransitionConstant* slow = fade.Transition(1, {fade.Holds()});
    slow->m_TransitionDuration = 0.5f;
    fade.SetTransitions(fade.AddState(1), {slow});
    fade.AddState(2);
    fade.Build();
    // The first evaluation starts the transition at progress 0, because a condition has no
    // overshoot. The second adds the step: 0.1 / 0.5 = 0.2.
    fade.Evaluate();
    // A transition that has started no longer depends on its condition and must go on.
    fade.m_Parameters.m_BoolValues[0] = true; // the condition no longer holds
    fade.Evaluate();
    EXPECT_NEAR(fade.m_Memory.m_TransitionProgress, 0.2f, 1e-5f) << "0.1 s of a 0.5 unit fade";
    // The two weights add up to 1: the current state has 1 - 0.2 and the next state has the
    // progress itself.
    EXPECT_NEAR(fade.m_Mixer.m_Inputs[0], 0.8f, 1e-5f);
    EXPECT_NEAR(fade.m_Mixer.m_Inputs[1], 0.2f, 1e-5f);
}

// A goto is requested by filling m_Goto and setting m_StartPending in the memory. It takes over
// from a running transition, while a request for an id that no state has stays pending and changes
// nothing.
TEST(StateMachine, AGotoStartsACrossFadeInterruptingARunningTransitionAndAnUnknownOneWaits)
{
    MachineRig rig;
    // The condition never holds with i = 3, so the machine stays in state 0 until the test puts it
    // into the transition by hand.
    rig.SetTransitions(rig.AddState(1), {rig.Transition(1, {Condition(rig.a, kConditionGreater, kI, 100.0f)})});
    rig.AddState(2);
    rig.AddState(3);
    rig.Build();
    rig.Evaluate();
    rig.RunningTransition(0, 0, 1);
    rig.m_Memory.m_StartPending = true;
    rig.m_Goto.m_StateID = 3;
    rig.m_Goto.m_NormalizedTime = 0.25f;
    // Long enough against one step of 0.1 that the cross-fade is still running when checked.
    rig.m_Goto.m_TransitionDuration = 10.0f;
    rig.Evaluate();
    EXPECT_TRUE(rig.m_Output.m_Interrupted);
    EXPECT_TRUE(rig.m_Memory.m_GotoInProgress);
    EXPECT_EQ(rig.m_Memory.m_NextState, 2u);
    // A goto has no entry in a transition list behind it, so the index is -1 and m_GotoInProgress
    // tells the two kinds apart.
    EXPECT_EQ(rig.m_Memory.m_TransitionIndex, -1);
    EXPECT_EQ(rig.m_Mixer.m_Captures, 1);
    EXPECT_TRUE(rig.m_Memory.m_InterruptionPoseActive);
    // Exactly the requested time: the step of 0.1 is not added on this frame, or the value would
    // be 0.35.
    EXPECT_FLOAT_EQ(rig.m_Memory.m_NextTime, 0.25f) << "the requested time on the frame it applies";

    MachineRig unknown;
    unknown.AddState(1);
    unknown.Build();
    unknown.m_Memory.m_StartPending = true;
    unknown.m_Goto.m_StateID = 404;
    unknown.Evaluate();
    EXPECT_TRUE(unknown.m_Memory.m_StartPending);
    EXPECT_FALSE(unknown.m_Memory.m_InTransition);
}

// Motions are bound when a state begins to play and are kept from then on; setting m_RebindMotions
// asks for one more bind without changing state.
TEST(StateMachine, TheRebindFlagBindsTheCurrentStateAgainAtTheNextEvaluation)
{
    MachineRig rig;
    rig.AddState(1);
    rig.Build();
    rig.Evaluate();
    rig.Evaluate();
    EXPECT_EQ(rig.m_Mixer.m_Binds[StateMachineMixer::kCurrentState], 1) << "bound once while it plays";
    rig.m_Memory.m_RebindMotions = true;
    rig.Evaluate();
    EXPECT_EQ(rig.m_Mixer.m_Binds[StateMachineMixer::kCurrentState], 2);

    MachineRig empty;
    empty.Build();
    // Preset to 1 because the weight starts at 0 in a new rig; otherwise the check could pass
    // without the evaluation writing anything.
    empty.m_AutoWeight = 1.0f;
    empty.Evaluate();
    EXPECT_FLOAT_EQ(empty.m_AutoWeight, 0.0f) << "a machine without states weighs nothing";
}
