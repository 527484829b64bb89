// The controller playable's parameter access, state and transition queries
// and play requests.
#include <cmath>
#include <limits>
#include "Modules/Animation/kinora/ControllerMemory.h"
#include "Modules/Animation/kinora/ValueArray.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "tests/Modules/Animation/Director/AnimatorControllerPlayableFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Passed as the normalized time of a play request when no start time is wanted; see the test on
// the current state below.
constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();

TEST_F(ControllerPlayableTest, ParameterAccessAnswersWithItsStatus)
{
    AnimatorControllerPlayable* playable = NewPlayable(NewController(1));
    ASSERT_TRUE(playable->IsValid());
    struct Case
    {
        const char* what;
        AnimatorParameterStatus status;
        // What the getter wrote, converted to float. Rows that call a setter have nothing to read
        // and use 0.
        float value;
        AnimatorParameterStatus expected;
        float expectedValue;
    };
    // The starting values differ from the expected ones, so a failed read that shows 0 or false
    // proves that the getter overwrites its output even when it reports an error.
    float f = -1.0f;
    int32_t i = -1;
    bool b = true;
    // The rows are calls, not plain data. A braced list is evaluated from left to right, so each
    // status is produced before the value beside it is read, and later rows see earlier sets: F
    // reads 2.5 at first and 4 after the set. Moving a row can change its result.
    const Case cases[] = {
        {"float F", playable->GetFloat(kF, f), f, kAnimatorParameterSuccess, 2.5f},
        {"float of the int I", playable->GetFloat(kI, f), f, kAnimatorParameterTypeMismatch, 0.0f},
        {"float of an unknown id", playable->GetFloat(0x999, f), f, kAnimatorParameterNotFound, 0.0f},
        {"int I", playable->GetInteger(kI, i), float(i), kAnimatorParameterSuccess, 3.0f},
        {"int of the float F", playable->GetInteger(kF, i), float(i), kAnimatorParameterTypeMismatch, 0.0f},
        {"bool of the trigger T", playable->GetBool(kT, b), float(b), kAnimatorParameterSuccess, 0.0f},
        {"bool of the float F", playable->GetBool(kF, b), float(b), kAnimatorParameterTypeMismatch, 0.0f},
        {"int set on the float F", playable->SetInteger(kF, 7), 0.0f, kAnimatorParameterTypeMismatch, 0.0f},
        {"float set on an unknown id", playable->SetFloat(0x999, 1.0f), 0.0f, kAnimatorParameterNotFound, 0.0f},
        {"bool set on O", playable->SetBool(kO, true), 0.0f, kAnimatorParameterSuccess, 0.0f},
        {"trigger set on T", playable->SetTrigger(kT), 0.0f, kAnimatorParameterSuccess, 0.0f},
        {"float set on F", playable->SetFloat(kF, 4.0f), 0.0f, kAnimatorParameterSuccess, 0.0f},
        {"float F after the set", playable->GetFloat(kF, f), f, kAnimatorParameterSuccess, 4.0f},
        {"trigger T after the set", playable->GetBool(kT, b), float(b), kAnimatorParameterSuccess, 1.0f},
        {"trigger T reset", playable->ResetTrigger(kT), 0.0f, kAnimatorParameterSuccess, 0.0f},
        {"trigger T after the reset", playable->GetBool(kT, b), float(b), kAnimatorParameterSuccess, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.status, c.expected) << c.what;
        EXPECT_FLOAT_EQ(c.value, c.expectedValue) << c.what;
    }
}

TEST_F(ControllerPlayableTest, ACurveDrivenParameterRefusesSettersAndReadsNormally)
{
    AnimatorControllerPlayable* playable = NewPlayable(NewController(1));
    kinora::memory::HeapAllocator allocator{kMemAnimation};
    kinora::ValueArrayConstant* layout = kinora::CreateUniformValueArrayConstant(kinora::kFloatType, 2, allocator);
    GenericBinding bindings[2];
    bindings[1].attribute = kF;
    bindings[1].typeID = 95; // the Animator on the root
    bindings[0].attribute = kI;
    bindings[0].typeID = 4; // another component: not a parameter curve
    AnimationEvalConstant constant;
    constant.m_ValueConstant = layout;
    constant.m_FloatBindings = bindings;
    constant.m_FloatBindingCount = 2;
    // Binding builds the map from parameters to the floats that drive them.
    playable->BindBuffers(constant);
    ASSERT_EQ(playable->GetParameterCurveMap().size(), 5u);
    EXPECT_EQ(playable->GetParameterCurveMap()[0], 1) << "F is driven by float 1";
    EXPECT_EQ(playable->GetParameterCurveMap()[3], -1);

    // The refusal has its own status and leaves the stored value alone. Reading is still allowed,
    // so a caller sees 2.5 and not 9.
    EXPECT_EQ(playable->SetFloat(kF, 9.0f), kAnimatorParameterControlledByCurve);
    float f = 0.0f;
    EXPECT_EQ(playable->GetFloat(kF, f), kAnimatorParameterSuccess);
    EXPECT_FLOAT_EQ(f, 2.5f) << "unchanged by the refused set";
    EXPECT_EQ(playable->SetInteger(kI, 5), kAnimatorParameterSuccess);

    // Unbinding empties the map, so the same set that was refused before now succeeds. It also
    // comes before the layout passed to BindBuffers is destroyed.
    playable->UnbindBuffers();
    EXPECT_TRUE(playable->GetParameterCurveMap().empty());
    EXPECT_EQ(playable->SetFloat(kF, 9.0f), kAnimatorParameterSuccess);
    kinora::DestroyValueArrayConstant(layout, allocator);
}

TEST_F(ControllerPlayableTest, StateInfoReportsTheSideAskedFor)
{
    AnimatorControllerPlayable* playable = NewPlayable(NewController(1));
    AnimatorStateInfo info;
    ASSERT_TRUE(playable->GetStateInfo(0, kCurrentStateInfo, info));
    EXPECT_EQ(info.m_Name, int32_t(kStateA));
    EXPECT_EQ(info.m_Path, int32_t(kStatePathA));
    EXPECT_EQ(info.m_FullPath, int32_t(kStateFullA));
    EXPECT_EQ(info.m_Tag, 0x7A6);
    EXPECT_EQ(info.m_Loop, 1);
    EXPECT_FALSE(playable->GetStateInfo(0, kNextStateInfo, info)) << "not in transition";
    // A side selector that is not recognised returns false like a missing next state, instead of
    // falling back to the current state.
    EXPECT_FALSE(playable->GetStateInfo(0, 4, info));
    AnimatorTransitionInfo transition;
    EXPECT_FALSE(playable->GetTransitionInfo(0, transition));
    EXPECT_FALSE(playable->IsInTransition(0));

    // Setting the trigger alone does not start anything; the state machine reads it when it is
    // prepared. The step of 0.1 is shorter than the transition's duration of 0.5, so the
    // transition is still running for the checks below.
    playable->SetTrigger(kT);
    playable->PrepareStateMachines(0.1f);
    ASSERT_TRUE(playable->IsInTransition(0));
    ASSERT_TRUE(playable->GetStateInfo(0, kNextStateInfo, info));
    EXPECT_EQ(info.m_Name, int32_t(kStateB));
    ASSERT_TRUE(playable->GetTransitionInfo(0, transition));
    EXPECT_EQ(transition.m_Name, int32_t(kTransitionAB));
    EXPECT_EQ(transition.m_UserName, 0xAB2);
    EXPECT_EQ(transition.m_FullPath, 0xAB3);
    // This transition leaves from state A itself, so the any-state field is 0. A cross fade
    // started by a play request reports 1.
    EXPECT_EQ(transition.m_AnyState, 0);
    EXPECT_EQ(transition.m_TransitionType, int32_t(kinora::kTransitionTypeTransition));
    EXPECT_FLOAT_EQ(transition.m_Duration, 0.5f);
}

TEST_F(ControllerPlayableTest, ACrossFadeFromAPlayRequestReportsNoTransitionRecord)
{
    AnimatorControllerPlayable* playable = NewPlayable(NewController(1));
    // The duration of 0.25 makes the request a cross fade, and the step of 0.1 leaves it
    // unfinished, so there is a transition to report on.
    ASSERT_TRUE(playable->GotoState(0, int32_t(kStateB), false, 0.0f, 0.25f, 0.0f));
    playable->PrepareStateMachines(0.1f);
    AnimatorTransitionInfo transition;
    // A value that is not expected is planted, so the 0 below proves that the field is written
    // even when no transition record exists.
    transition.m_TransitionType = 7;
    ASSERT_TRUE(playable->GetTransitionInfo(0, transition));
    EXPECT_EQ(transition.m_Name, 0);
    EXPECT_EQ(transition.m_UserName, 0);
    EXPECT_EQ(transition.m_FullPath, 0);
    // The query still succeeds: the three ids are 0, and the any-state field set to 1 marks a
    // blend that no transition of the controller describes.
    EXPECT_EQ(transition.m_AnyState, 1);
    EXPECT_EQ(transition.m_TransitionType, 0);
}

TEST_F(ControllerPlayableTest, ALayerIndexOutsideTheLayersWarnsWithTheIndex)
{
    AnimatorController* controller = NewController(1);
    AnimatorControllerPlayable* playable = NewPlayable(controller);
    ScopedLogCapture log;
    AnimatorStateInfo info;
    // With one layer, index 1 is the first one past the end. Negative indices are refused the same
    // way, and each bad call logs once.
    EXPECT_FALSE(playable->GetStateInfo(1, kCurrentStateInfo, info));
    EXPECT_FALSE(playable->IsInTransition(-2));
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entry(0).message, "Invalid Layer Index '1'");
    // The warning carries the controller's instance ID, so the log entry points at the controller
    // asset.
    EXPECT_EQ(log.Entry(0).instanceID, controller->GetInstanceID());
    EXPECT_EQ(log.Entry(1).message, "Invalid Layer Index '-2'");
    EXPECT_EQ(playable->GetLayerCount(), 1);
}

TEST_F(ControllerPlayableTest, GotoStateFindsItsLayerOrSaysWhyNot)
{
    AnimatorControllerPlayable* playable = NewPlayable(NewController(2));
    // A reference into the playable's own memory, so it shows each later request without being
    // fetched again. It covers layer 0 only.
    const kinora::GotoStateInfo& request = playable->GetMemory().m_Playback->m_GotoStateInfos[0];
    {
        ScopedLogCapture log;
        // Layer -1 asks for a search through the layers. As the state is not found, the layer
        // remains -1 and fails the index check too, hence two messages for one call.
        EXPECT_FALSE(playable->GotoState(-1, 0x999, false, 0.0f, 0.0f, 0.0f));
        ASSERT_EQ(log.Count(), 2u);
        EXPECT_EQ(log.Entry(0).message, "Animator.GotoState: State could not be found");
        EXPECT_EQ(log.Entry(1).message, "Invalid Layer Index '-1'");
        EXPECT_FALSE(MachineOf(*playable).m_StartPending) << "a failed request writes nothing";
    }
    {
        ScopedLogCapture log;
        // The second layer is synchronized with another, so it takes no play requests of its own,
        // even for a state that exists.
        EXPECT_FALSE(playable->GotoState(1, int32_t(kStateB), false, 0.0f, 0.0f, 0.0f));
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).message, "Calling Animator.GotoState on Synchronize layer");
    }
    EXPECT_TRUE(playable->GotoState(-1, int32_t(kStatePathB), false, 0.5f, 0.0f, 0.0f)) << "found on layer 0 by its path";
    // The request stores the id exactly as passed. A path id stays a path id and is not turned
    // into the state's name id.
    EXPECT_EQ(request.m_StateID, kStatePathB);
    EXPECT_FLOAT_EQ(request.m_NormalizedTime, 0.5f);
    EXPECT_TRUE(MachineOf(*playable).m_StartPending);

    // State 0 means no particular state, so nothing is searched and -1 becomes layer 0 without a
    // message. With a fixed duration the time of 0.75 goes to the time offset and the normalized
    // time stays 0, unlike the request above, where 0.5 became the normalized time.
    EXPECT_TRUE(playable->GotoState(-1, 0, true, 0.75f, 0.2f, 0.1f)) << "state 0 addresses layer 0";
    EXPECT_EQ(request.m_StateID, 0u);
    EXPECT_FLOAT_EQ(request.m_NormalizedTime, 0.0f);
    EXPECT_FLOAT_EQ(request.m_TimeOffset, 0.75f) << "a fixed duration takes the time as an offset";
    EXPECT_FLOAT_EQ(request.m_TransitionDuration, 0.2f);
    EXPECT_FLOAT_EQ(request.m_TransitionTime, 0.1f);
    EXPECT_TRUE(request.m_FixedDuration);
}

TEST_F(ControllerPlayableTest, GotoStateAtMinusInfinityLeavesTheCurrentStateAlone)
{
    AnimatorControllerPlayable* playable = NewPlayable(NewController(1));
    const kinora::GotoStateInfo& request = playable->GetMemory().m_Playback->m_GotoStateInfos[0];
    // The current state can be addressed by its name, path or full path, so each of the three ids
    // must be recognised as "already playing".
    for (const uint32_t id : {kStateA, kStatePathA, kStateFullA})
    {
        EXPECT_TRUE(playable->GotoState(0, int32_t(id), false, kMinusInfinity, 0.0f, 0.0f)) << id;
        // The call reports success but stores no state and leaves no start pending, so the state
        // keeps running from where it is.
        EXPECT_EQ(request.m_StateID, 0u) << id;
        EXPECT_FALSE(MachineOf(*playable).m_StartPending) << id;
    }
    EXPECT_TRUE(playable->GotoState(0, int32_t(kStateB), false, kMinusInfinity, 0.0f, 0.0f));
    EXPECT_EQ(request.m_StateID, kStateB);
    // Minus infinity is replaced by 0 before it is stored, so it does not reach the time
    // calculations of the state machine.
    EXPECT_FLOAT_EQ(request.m_NormalizedTime, 0.0f) << "another state starts at 0";

    // While in transition the current state starts again too.
    AnimatorControllerPlayable* moving = NewPlayable(NewController(1));
    moving->SetTrigger(kT);
    // This step starts the transition from A to B. From then on a request for A is a real one: it
    // is stored and A starts at 0, although A is still the current state.
    moving->PrepareStateMachines(0.1f);
    ASSERT_TRUE(moving->IsInTransition(0));
    EXPECT_TRUE(moving->GotoState(0, int32_t(kStateA), false, kMinusInfinity, 0.0f, 0.0f));
    EXPECT_EQ(moving->GetMemory().m_Playback->m_GotoStateInfos[0].m_StateID, kStateA);
    EXPECT_FLOAT_EQ(moving->GetMemory().m_Playback->m_GotoStateInfos[0].m_NormalizedTime, 0.0f);
}

TEST_F(ControllerPlayableTest, TheParameterListGivesEachEntryOnlyTheDefaultOfItsType)
{
    AnimatorController* controller = NewController(1);
    // Two of the five parameters get a text. The others stay without one, which the last check
    // relies on.
    controller->AddString(kF, core::string("Growth"));
    controller->AddString(kT, core::string("Incident"));
    AnimatorControllerPlayable* playable = NewPlayable(controller);
    const dynamic_array<AnimatorControllerParameter> parameters = playable->GetParameters();
    ASSERT_EQ(parameters.size(), 5u);
    EXPECT_EQ(parameters[0].m_Name, "Growth");
    EXPECT_EQ(parameters[0].m_Type, kAnimatorParameterFloat);
    EXPECT_FLOAT_EQ(parameters[0].m_DefaultFloat, 2.5f);
    EXPECT_EQ(parameters[1].m_Name, "Incident");
    EXPECT_EQ(parameters[1].m_Type, kAnimatorParameterTrigger);
    EXPECT_FLOAT_EQ(parameters[1].m_DefaultFloat, 0.0f) << "a trigger keeps no default";
    EXPECT_EQ(parameters[1].m_NameHash, int32_t(kT));
    EXPECT_EQ(parameters[3].m_Type, kAnimatorParameterInt);
    EXPECT_EQ(parameters[3].m_DefaultInt, 3);
    EXPECT_EQ(parameters[3].m_DefaultFloat, 0.0f);
    // A missing text gives an empty name and not an error, so callers that need to identify a
    // parameter should use the name hash.
    EXPECT_EQ(parameters[4].m_Name, "") << "an id without text";
}
} // namespace
