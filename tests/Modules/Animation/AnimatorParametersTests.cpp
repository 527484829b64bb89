// The Animator's parameter, state and play operations over the controller
// playables that drive it, and the warnings of failed statuses.
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Director/PlayableGraph.h"
#include "Runtime/Utilities/Format.h"
#include "tests/Modules/Animation/Director/AnimatorControllerPlayableFixture.h"
#include "tests/Modules/Animation/NamedControllerFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Animators of these tests sit on an object of their own and can be bound by hand to outputs of
// the fixture's graph, so a test decides how many controller playables drive one Animator and in
// which order they are bound.
class AnimatorParametersTest : public ControllerPlayableTest
{
protected:
    // The controller is set before the Animator joins its object. With null the Animator gets no
    // controller playable of its own, and what drives it is then only what Bind connects.
    Animator* NewAnimator(RuntimeAnimatorController* controller)
    {
        Animator* animator = NewRegisteredObject<Animator>();
        animator->SetController(controller);
        MakeGameObject()->AddComponentInternal(animator);
        return animator;
    }
    // An output of the test's graph bound to the Animator, fed by the playable (none: no source).
    void Bind(Animator& animator, AnimatorControllerPlayable* source)
    {
        AnimationPlayableOutput* output = (*m_Graph)->CreateOutput<AnimationPlayableOutput>();
        if (source)
            output->SetSourcePlayable(source);
        // The target is set last, so the output already has its source when it is bound to the
        // Animator.
        output->SetTarget(&animator);
    }
    // Makes a controller that lacks the fixture's own parameters, so an ID such as kF is found in
    // one controller playable and missing in another.
    AnimatorController* NewNamedController(std::initializer_list<NamedControllerFixture::Parameter> parameters)
    {
        AnimatorController* controller = NewRegisteredObject<AnimatorController>();
        NamedControllerFixture::Fill(*controller, parameters, {"Idle"}, nullptr);
        return controller;
    }
};

TEST_F(AnimatorParametersTest, WithoutOutputsOrControllerPlayablesNothingChangesAndReadsAnswerZero)
{
    // Neither Animator has a controller. They differ only in the output that targets the second
    // one and has no source.
    Animator* unbound = NewAnimator(nullptr);
    Animator* undriven = NewAnimator(nullptr);
    Bind(*undriven, nullptr);
    struct Case
    {
        const char* name;
        Animator* animator;
        // The status the five setters share. The getters answer NotBound in both cases and so need
        // no column.
        AnimatorParameterStatus setter;
    };
    const Case cases[] = {{"no output", unbound, kAnimatorParameterNotBound}, {"an output without controller playables", undriven, kAnimatorParameterNothingDone}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Animator& a = *c.animator;
        EXPECT_EQ(a.SetFloatID(kF, 1.0f), c.setter);
        EXPECT_EQ(a.SetBoolID(kO, true), c.setter);
        EXPECT_EQ(a.SetIntegerID(kI, 1), c.setter);
        EXPECT_EQ(a.SetTriggerID(kT), c.setter);
        EXPECT_EQ(a.ResetTriggerID(kT), c.setter);
        // The start values differ from zero and false, so the checks after the reads prove that a
        // failed getter still overwrites its result.
        float f = 7.0f;
        int32_t i = 7;
        bool b = true;
        EXPECT_EQ(a.GetFloatID(kF, f), kAnimatorParameterNotBound);
        EXPECT_EQ(a.GetIntegerID(kI, i), kAnimatorParameterNotBound);
        EXPECT_EQ(a.GetBoolID(kO, b), kAnimatorParameterNotBound);
        EXPECT_EQ(f, 0.0f);
        EXPECT_EQ(i, 0);
        EXPECT_FALSE(b);
        EXPECT_TRUE(a.GetParameters().empty());
        EXPECT_FALSE(a.IsInTransition(0));
        AnimatorStateInfo info;
        // Unlike the parameter getters, a failed state query leaves its result alone, so the
        // marker 99 has to survive the call.
        info.m_Name = 99;
        EXPECT_FALSE(a.GetAnimatorStateInfo(0, kCurrentStateInfo, info));
        EXPECT_EQ(info.m_Name, 99) << "untouched";
        AnimatorTransitionInfo transition;
        EXPECT_FALSE(a.GetAnimatorTransitionInfo(0, transition));
    }
    // An output counts as bound even when nothing feeds it, which goes with the two different
    // setter statuses above.
    EXPECT_FALSE(unbound->HasBoundPlayables());
    EXPECT_TRUE(undriven->HasBoundPlayables());
}

TEST_F(AnimatorParametersTest, SettersWriteEveryControllerPlayableAndCombineTheirStatuses)
{
    Animator* animator = NewAnimator(NewController(1));
    // Two controller playables now drive the Animator: its own one and this one from the test's
    // graph.
    AnimatorControllerPlayable* second = NewPlayable(NewController(1));
    Bind(*animator, second);
    AnimatorControllerPlayable* own = animator->GetOwnControllerPlayable();
    ASSERT_EQ(animator->GetControllerPlayables().size(), 2u);

    EXPECT_EQ(animator->SetFloatID(kF, 4.0f), kAnimatorParameterSuccess);
    for (AnimatorControllerPlayable* playable : {own, second})
    {
        float f = 0.0f;
        EXPECT_EQ(playable->GetFloat(kF, f), kAnimatorParameterSuccess);
        EXPECT_FLOAT_EQ(f, 4.0f);
    }
    // Read back from the second playable only, since a write that stopped at the first one would
    // leave this trigger false.
    EXPECT_EQ(animator->SetTriggerID(kU), kAnimatorParameterSuccess);
    bool trigger = false;
    EXPECT_EQ(second->GetBool(kU, trigger), kAnimatorParameterSuccess);
    EXPECT_TRUE(trigger);

    AnimatorControllerPlayable* lacking = NewPlayable(NewNamedController({{"Other", kAnimatorParameterFloat}}));
    Bind(*animator, lacking);
    // The statuses are combined as bits. The first two playables take 5.0 and the third has no kF,
    // which gives Success | NotFound, so the result is compared as an integer.
    EXPECT_EQ(int32_t(animator->SetFloatID(kF, 5.0f)), kAnimatorParameterSuccess | kAnimatorParameterNotFound);
    float f = 0.0f;
    EXPECT_EQ(animator->GetFloatID(kF, f), kAnimatorParameterSuccess) << "the first controller playable answers";
    EXPECT_FLOAT_EQ(f, 5.0f);
    // kF is a float, so the integer read fails on the type. The 7 shows that the result is zeroed
    // in that case too.
    int32_t i = 7;
    EXPECT_EQ(animator->GetIntegerID(kF, i), kAnimatorParameterTypeMismatch);
    EXPECT_EQ(i, 0);
}

TEST_F(AnimatorParametersTest, QueriesAndTheParameterListComeFromTheFirstControllerPlayable)
{
    Animator* animator = NewAnimator(NewController(1));
    // Bound after the Animator's own playable, so its parameter "Other" must not show up: the list
    // below has just the five parameters of the first controller.
    Bind(*animator, NewPlayable(NewNamedController({{"Other", kAnimatorParameterFloat}})));
    const dynamic_array<AnimatorControllerParameter> parameters = animator->GetParameters();
    ASSERT_EQ(parameters.size(), 5u);
    EXPECT_EQ(parameters[0].m_NameHash, int32_t(kF));
    EXPECT_FLOAT_EQ(parameters[0].m_DefaultFloat, 2.5f);

    AnimatorStateInfo info;
    ASSERT_TRUE(animator->GetAnimatorStateInfo(0, kCurrentStateInfo, info));
    EXPECT_EQ(info.m_FullPath, int32_t(kStateFullA));
    // The same query fails for the next state, because only a transition gives a layer one.
    EXPECT_FALSE(animator->GetAnimatorStateInfo(0, kNextStateInfo, info)) << "not in transition";
    EXPECT_FALSE(animator->IsInTransition(0));
}

TEST_F(AnimatorParametersTest, PlayAsksEveryControllerPlayableOnlyWithItsOwnControllerPlayable)
{
    Animator* animator = NewAnimator(NewController(1));
    AnimatorControllerPlayable* second = NewPlayable(NewController(1));
    Bind(*animator, second);
    animator->Play(int32_t(kStateB), 0, 0.5f);
    for (AnimatorControllerPlayable* playable : {animator->GetOwnControllerPlayable(), second})
    {
        // The step is zero, so the change to state B comes from the Play request and not from time
        // passing.
        playable->PrepareStateMachines(0.0f);
        AnimatorStateInfo info;
        ASSERT_TRUE(playable->GetStateInfo(0, kCurrentStateInfo, info));
        EXPECT_EQ(info.m_FullPath, int32_t(kStateFullB));
        EXPECT_FALSE(playable->IsInTransition(0)) << "no cross-fade";
    }

    // The controller and the request are the same as above, but here the playable reaches the
    // Animator only through an output. It has to stay in state A.
    Animator* borrowed = NewAnimator(nullptr);
    AnimatorControllerPlayable* other = NewPlayable(NewController(1));
    Bind(*borrowed, other);
    borrowed->Play(int32_t(kStateB), 0, 0.5f);
    other->PrepareStateMachines(0.0f);
    AnimatorStateInfo info;
    ASSERT_TRUE(other->GetStateInfo(0, kCurrentStateInfo, info));
    EXPECT_EQ(info.m_FullPath, int32_t(kStateFullA)) << "without a controller of its own the Animator plays nothing";
}

TEST_F(AnimatorParametersTest, OnlyTypeMismatchUnknownAndCurveDrivenStatusesAreReported)
{
    Animator* animator = NewAnimator(nullptr);
    struct Case
    {
        // An integer and not the enum, since the last case is a combination of two statuses.
        int32_t status;
        const char* text; // null: nothing is reported
    };
    // A status is matched as a whole and not bit by bit: the last case contains the NotFound bit
    // and still reports nothing.
    const Case cases[] = {
        {kAnimatorParameterTypeMismatch, "Parameter type '%s' does not match."},
        {kAnimatorParameterNotFound, "Parameter '%s' does not exist."},
        {kAnimatorParameterControlledByCurve, "Parameter '%s' is controlled by a curve."},
        {kAnimatorParameterSuccess, nullptr},
        {kAnimatorParameterNothingDone, nullptr},
        {kAnimatorParameterInvalidController, nullptr},
        {kAnimatorParameterNotBound, nullptr},
        {kAnimatorParameterSuccess | kAnimatorParameterNotFound, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        // Made anew for each case, so entries 0 and 1 belong to the two calls below, in that
        // order.
        ScopedLogCapture log;
        animator->ReportParameterStatus(c.status, "Speed");
        // With only an ID there is no name to print, so the text shows the signed number instead:
        // -42 becomes "Hash -42".
        animator->ReportParameterStatusForID(c.status, -42);
        if (!c.text)
        {
            EXPECT_EQ(log.Count(), 0u);
            continue;
        }
        ASSERT_EQ(log.Count(), 2u);
        EXPECT_EQ(log.Entry(0).message, Format(c.text, "Speed").c_str());
        EXPECT_EQ(log.Entry(1).message, Format(c.text, "Hash -42").c_str());
        EXPECT_EQ(log.Entry(1).instanceID, animator->GetInstanceID());
    }
}
} // namespace
