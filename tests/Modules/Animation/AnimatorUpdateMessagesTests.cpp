// The batched update's script-facing steps: the animation events of the
// frame's clip windows, the state machine behaviour messages, and callbacks
// that destroy the Animator on the way.
#include <string>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationEvent.h"
#include "Modules/Animation/AnimationScriptMessages.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "tests/Modules/Animation/AnimatorUpdateFixture.h"

namespace AnimatorUpdateMessageTests
{
using ManagedAnimator = QuarnEngine::Animator;
using ManagedStateInfo = QuarnEngine::AnimatorStateInfo;

// Entries read message, full path hash of the state, layer, joined by colons, such as
// "Enter:<hash>:0". Tests compare whole strings, so changing the format changes what they expect.
std::vector<std::string> gStateCalls;
// Run after a state message is recorded, when set.
std::function<void(const char*)> gOnStateMessage;

// Records first and calls the hook last: a hook that destroys the Animator still leaves its
// message in the list, and nothing here touches the Animator afterwards.
void RecordState(const char* message, const ManagedStateInfo& info, int32_t layer)
{
    gStateCalls.push_back(std::string(message) + ":" + std::to_string(info.m_FullPath) + ":" + std::to_string(layer));
    if (gOnStateMessage)
        gOnStateMessage(message);
}

// Takes the state info by value and ignores the Animator argument, so recording depends on nothing
// that a hook may destroy.
struct StateRecorder : QuarnEngine::StateMachineBehaviour
{
    void OnStateEnter(ManagedAnimator*, ManagedStateInfo info, int32_t layer) { RecordState("Enter", info, layer); }
    void OnStateUpdate(ManagedAnimator*, ManagedStateInfo info, int32_t layer) { RecordState("Update", info, layer); }
    void OnStateExit(ManagedAnimator*, ManagedStateInfo info, int32_t layer) { RecordState("Exit", info, layer); }
};

// Also moves the Animator's object itself.
struct StateMover : QuarnEngine::StateMachineBehaviour
{
    void OnStateMove(ManagedAnimator*, ManagedStateInfo info, int32_t layer) { RecordState("Move", info, layer); }
};

// The quoted name is the one that tests hand to AttachToStateA, which looks the script up by it.
// The methods listed below are the messages that the class offers.
KX_CLASS(AnimationTests::kImage, AnimationTests::kNamespace, "StateRecorder", StateRecorder, QuarnEngine::StateMachineBehaviour)
    KX_METHOD(OnStateEnter)
    KX_METHOD(OnStateUpdate)
    KX_METHOD(OnStateExit)
KX_END()

KX_CLASS(AnimationTests::kImage, AnimationTests::kNamespace, "StateMover", StateMover, QuarnEngine::StateMachineBehaviour)
    KX_METHOD(OnStateMove)
KX_END()

// Sets goals in its layer's IK pass.
struct StateSolver : QuarnEngine::StateMachineBehaviour
{
    void OnStateIK(ManagedAnimator*, ManagedStateInfo info, int32_t layer) { RecordState("IK", info, layer); }
};

// Offers OnStateIK alone, so a recorded call can only come from an IK pass.
KX_CLASS(AnimationTests::kImage, AnimationTests::kNamespace, "StateSolver", StateSolver, QuarnEngine::StateMachineBehaviour)
    KX_METHOD(OnStateIK)
KX_END()
} // namespace AnimatorUpdateMessageTests

namespace
{
using AnimatorUpdateMessageTests::gStateCalls;
// What the event handler of the root motion test moves and turns.
Transform* gMovedByEvent = nullptr;
using AnimationTests::EventReceiver;

// Adds animation events and state behaviours to the update fixture. Both are put into the
// controller's data before an Animator is made from it, so that the first bind already sees them.
class AnimatorUpdateMessagesTest : public AnimatorUpdateTest
{
protected:
    void SetUp() override
    {
        AnimatorUpdateTest::SetUp();
        RegisterAnimationScriptMessages();
        gStateCalls.clear();
        AnimatorUpdateMessageTests::gOnStateMessage = nullptr;
        // The receiver's hook is static and outlives a test, so it is reset on the way in as well
        // as on the way out.
        EventReceiver::s_OnNoneHook = nullptr;
    }
    void TearDown() override
    {
        // A test that fails an assertion returns with its lambda still stored here. Clearing both
        // hooks before the base teardown keeps objects destroyed there from calling into dead
        // locals.
        AnimatorUpdateMessageTests::gOnStateMessage = nullptr;
        EventReceiver::s_OnNoneHook = nullptr;
        AnimatorUpdateTest::TearDown();
    }

    // The time is in seconds of the clip. The value is of use to handlers that take an int, such
    // as OnInt; OnNone leaves it at 0.
    static AnimationEvent Event(float time, const char* function, int32_t value = 0)
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = function;
        event.intParameter = value;
        return event;
    }
    // The controller whose state A's clip has the events.
    AnimatorController* ControllerWithEvents(std::initializer_list<AnimationEvent> events)
    {
        AnimatorController* controller = NewController(1);
        // Clip 0 is the one that state A plays.
        AnimationClip* clip = controller->GetAnimationClipsForEditing()[0];
        // Appended as given, without sorting, so callers list the events in ascending time. Events
        // with equal times keep this order.
        for (const AnimationEvent& event : events)
            clip->GetEvents().push_back(event);
        return controller;
    }
    // A behaviour of that script class on state A of layer 0.
    KavexBehaviour* AttachToStateA(AnimatorController& controller, const char* className)
    {
        // A behaviour is reached in three steps: state and layer select a range, the range selects
        // entries of the index list, and an index selects the behaviour in the controller's list.
        // All three are filled in here.
        KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
        behaviour->SetScript(Script(className));
        controller.GetStateMachineBehavioursForEditing().push_back(PPtr<KavexBehaviour>(behaviour));
        StateMachineBehaviourVectorDescription& description = controller.GetStateMachineBehaviourVectorDescriptionForEditing();
        StateMachineBehaviourRangeEntry entry;
        // The key joins the state's full path hash with the layer index, so the same state on
        // another layer would need an entry of its own.
        entry.m_Key = StateMachineBehaviourKey{kStateFullA, 0};
        // Start and count within the index list. The start is the list's size before the push
        // below, so this line must come first: on a fresh controller the range is {0, 1}. A second
        // call would add another range under the same key, not widen this one.
        entry.m_Range = StateMachineBehaviourRange{uint32_t(description.m_StateMachineBehaviourIndices.size()), 1};
        // The behaviour has already been pushed, so its index is the size less one.
        description.m_StateMachineBehaviourIndices.push_back(uint32_t(controller.GetStateMachineBehaviours().size() - 1));
        description.m_StateMachineBehaviourRanges.push_back(entry);
        return behaviour;
    }
    Animator* AnimatorWithEventReceiver(AnimatorController* controller)
    {
        Animator* animator = NewAnimator(controller);
        // Animation events go to the scripts on the Animator's object, so the receiver sits there.
        AddScript(*animator->GetGameObjectPtr(), Script("EventReceiver"));
        return animator;
    }
};

TEST_P(AnimatorUpdateMessagesTest, EventsAndStateMessagesFireInThePreparePassAlsoWhileTransformsAreCulled)
{
    for (const int32_t culling : {kAnimatorAlwaysAnimate, kAnimatorCullUpdateTransforms})
    {
        SCOPED_TRACE(culling);
        // Both events share one time, which also checks that they fire in the order in which the
        // clip lists them.
        AnimatorController* controller = ControllerWithEvents({Event(0.25f, "OnInt", 25), Event(0.25f, "OnNone")});
        AttachToStateA(*controller, "StateRecorder");
        Animator* animator = AnimatorWithEventReceiver(controller);
        animator->SetCullingMode(culling);
        ASSERT_EQ(animator->IsVisible(), culling == kAnimatorAlwaysAnimate) << "no renderer sees it";
        // Height 7 is in no clip: afterwards 1 means that the pose was written and 7 that it was
        // not.
        m_Body->SetLocalPosition(Vector3f(0, 7, 0));
        std::vector<std::vector<std::string>> events, states;
        // Four frames of 0.1 s cover 0 to 0.4 s. The lists are emptied before each frame, so an
        // entry belongs to exactly one window and both a late and a repeated event would show.
        for (int frame = 0; frame < 4; ++frame)
        {
            gEventCalls.clear();
            gStateCalls.clear();
            Frame(*animator, 0.1);
            events.push_back(gEventCalls);
            states.push_back(gStateCalls);
        }
        const std::vector<std::string> none;
        EXPECT_EQ(events, (std::vector<std::vector<std::string>>{none, none, {"OnInt:25", "OnNone"}, none})) << "0.2 to 0.3 passes 0.25";
        EXPECT_EQ(EventReceiver::s_RestrictionFlags & 1u, 1u);
        const std::string a = std::to_string(kStateFullA);
        // The first frame enters the state without also updating it; the later frames only update
        // it.
        EXPECT_EQ(states, (std::vector<std::vector<std::string>>{{"Enter:" + a + ":0"}, {"Update:" + a + ":0"}, {"Update:" + a + ":0"},
                                                                  {"Update:" + a + ":0"}}));
        // The culled Animator got the same events and messages as the visible one, yet its
        // transforms stayed as they were.
        EXPECT_FLOAT_EQ(m_Body->GetLocalPosition().y, culling == kAnimatorAlwaysAnimate ? 1.0f : 7.0f);
    }
}

TEST_P(AnimatorUpdateMessagesTest, AnimatorDestroyedByAnEventOrAStateMessageHearsNothingMore)
{
    struct Case
    {
        const char* name;
        bool inEvent;
        bool wholeObject;
    };
    const Case cases[] = {
        {"event, animator", true, false},
        {"event, object", true, true},
        {"state message, animator", false, false},
        {"state message, object", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both events and the state update fall in the third frame.
        AnimatorController* controller = ControllerWithEvents({Event(0.25f, "OnNone"), Event(0.26f, "OnInt", 26)});
        // The recorder's update message and the two events fall in the same pass, so destruction
        // in one callback can be checked against the others.
        AttachToStateA(*controller, "StateRecorder");
        Animator* animator = AnimatorWithEventReceiver(controller);
        GameObject* object = animator->GetGameObjectPtr();
        // With no hook the Mover just counts its calls in gMoves.
        AnimatorUpdateTests::gOnMove = nullptr;
        object->AddComponentInternal(NewRegisteredObject<AnimatorUpdateTests::Mover>());
        // Two frames bring the clip to 0.2 s and get the Enter message over with before the
        // destroying hook is installed.
        Frame(*animator, 0.1);
        Frame(*animator, 0.1);
        bool destroyed = false;
        auto destroy = [&] {
            if (destroyed)
                return;
            // Set first, because destroying may itself lead to another callback and the hook must
            // act just once.
            destroyed = true;
            // A script's checked destroy is refused while these callbacks run; engine code's is not.
            if (c.wholeObject)
                DestroyObjectUnchecked(object, 0);
            else
                DestroySingleObject(animator);
        };
        // The receiver's hook is a plain function pointer, so the lambda cannot capture destroy.
        // It calls the global std::function instead, which can.
        if (c.inEvent)
            EventReceiver::s_OnNoneHook = +[] { AnimatorUpdateMessageTests::gOnStateMessage("event"); };
        // State messages reach this hook in the event cases too, if any still come; the destroyed
        // flag makes such a call do nothing.
        AnimatorUpdateMessageTests::gOnStateMessage = [&](const char*) { destroy(); };
        gEventCalls.clear();
        gStateCalls.clear();
        // The first two frames already moved the Animator, so the check compares against this
        // count and not against 0.
        const int movesBefore = AnimatorUpdateTests::gMoves;
        // Fetched beforehand and evaluated directly: once the callback has run, the Animator can
        // no longer be asked for its graph.
        PlayableGraph* graph = animator->GetOwnGraph();
        graph->Evaluate(0, 0, 0.1);
        EXPECT_TRUE(destroyed);
        // The second event, at 0.26 s, lies in the same window from 0.2 to 0.3 s. It would have
        // fired had the loop over events not noticed the destruction.
        if (c.inEvent)
            EXPECT_EQ(gEventCalls, std::vector<std::string>{"OnNone"}) << "the second event is not fired";
        else
            EXPECT_EQ(gStateCalls.size(), 1u);
        EXPECT_EQ(AnimatorUpdateTests::gMoves, movesBefore) << "no OnAnimatorMove after the Animator went";
        AnimatorUpdateMessageTests::gOnStateMessage = nullptr;
        EventReceiver::s_OnNoneHook = nullptr;
        // Works off what is still queued at the director before the next case builds another
        // graph.
        GetDirectorManager().DrainCommands();
    }
}

TEST_P(AnimatorUpdateMessagesTest, BuiltInRootMotionPlacesTheAnimatorWhereTheFramesMotionTakesItFromWhereThePassBegan)
{
    // State A's clip walks the root along x at 1 unit a second; its event at
    // 0.25 s moves and turns the Animator's object away in the third frame.
    AnimatorController* controller = NewRootWalkingController();
    controller->GetAnimationClipsForEditing()[0]->GetEvents().push_back(Event(0.25f, "OnNone"));
    Animator* animator = AnimatorWithEventReceiver(controller);
    animator->SetApplyRootMotion(true);
    Transform* root = animator->GetGameObjectPtr()->GetTransformPtr();
    Frame(*animator, 0.1);
    Frame(*animator, 0.1);
    const Vector3f before = root->GetPosition();
    // Two frames of 0.1 s at 1 unit a second.
    EXPECT_NEAR(before.x, 0.2f, 1e-4f);
    gMovedByEvent = root;
    // A captureless function again, hence the global for the transform. The rotation is 90 degrees
    // about y, as 0.7071 is the sine and cosine of half that angle.
    EventReceiver::s_OnNoneHook = +[] { gMovedByEvent->SetPositionAndRotation(Vector3f(0, 0, 9), Quaternionf(0, 0.70710677f, 0, 0.70710677f)); };
    gEventCalls.clear();
    Frame(*animator, 0.1);
    EventReceiver::s_OnNoneHook = nullptr;
    EXPECT_EQ(gEventCalls, std::vector<std::string>{"OnNone"});
    const Vector3f after = root->GetPosition();
    // Expected x is 0.2 + 0.1 = 0.3. Had the step been applied from the event's place and turn, x
    // would stay near 0 and z would be near 9.
    EXPECT_NEAR(after.x, before.x + 0.1f, 1e-4f);
    EXPECT_NEAR(after.z, before.z, 1e-4f) << "the avatar root's place, not the event's";
    const Quaternionf turn = root->GetRotation();
    // A quaternion and its negative are the same rotation, so the absolute value is compared: 1 is
    // no turn, while the event's turn would give 0.707.
    EXPECT_NEAR(std::fabs(turn.w), 1.0f, 1e-5f) << "the avatar root's turn: the clip turns nothing";
}

TEST_P(AnimatorUpdateMessagesTest, AnOnStateMoveBehaviourMovesTheAnimatorInsteadOfItsAnimatedRoot)
{
    // The clip animates the root's height to 5 and the body's to 1, so the two expectations below
    // tell the root's write from the rest of the pose.
    AnimatorController* controller = NewRootMovingController(5.0f);
    AttachToStateA(*controller, "StateMover");
    Animator* animator = NewAnimator(controller);
    Transform* root = animator->GetGameObjectPtr()->GetTransformPtr();
    Frame(*animator, 0.1);
    ASSERT_EQ(gStateCalls, std::vector<std::string>{"Move:" + std::to_string(kStateFullA) + ":0"});
    // StateMover only records the call and moves nothing, so the root stays at 0. Without a
    // behaviour that handles the move it would have been set to 5.
    EXPECT_FLOAT_EQ(root->GetLocalPosition().y, 0.0f) << "handled by the behaviour";
    EXPECT_FLOAT_EQ(m_Body->GetLocalPosition().y, 1.0f);
}

TEST_P(AnimatorUpdateMessagesTest, AnOnStateIKBehaviourIsCalledInTheIKPassOfItsLayerWhenThatPassIsOn)
{
    for (const bool baseLayerIK : {true, false})
    {
        gStateCalls.clear();
        // Layers 1 and 2 have their passes on in both cases, so a behaviour called for the wrong
        // layer would show up when the base layer is off.
        AnimatorController* controller = NewThreeLayerController({baseLayerIK, true, true});
        AttachToStateA(*controller, "StateSolver");
        // IK passes run for human Animators, so a generic one would leave the list empty in both
        // cases.
        Animator* animator = NewHumanAnimator(controller);
        Frame(*animator, 0.1);
        const std::vector<std::string> expected =
            baseLayerIK ? std::vector<std::string>{"IK:" + std::to_string(kStateFullA) + ":0"} : std::vector<std::string>{};
        EXPECT_EQ(gStateCalls, expected) << "the behaviour sits on layer 0";
        DestroyObjectChecked(animator->GetGameObjectPtr(), true);
    }
}

// Each case with no worker and with one.
INSTANTIATE_TEST_SUITE_P(Workers, AnimatorUpdateMessagesTest, ::testing::Values(0, 1));
} // namespace
