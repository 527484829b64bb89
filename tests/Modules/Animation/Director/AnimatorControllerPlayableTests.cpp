// The controller playable: its private sub-graph, the per-frame state
// machine run with its trigger reset and layer weights, and a controller
// whose constant was refused.
#include "Modules/Animation/Director/AnimationBlendTreePlayable.h"
#include "Modules/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Modules/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Modules/Animation/kinora/ControllerMemory.h"
#include "tests/Modules/Animation/Director/AnimatorControllerPlayableFixture.h"
#include "tests/Support/LogCapture.h"
#include "Modules/Animation/AnimationScriptMessages.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/PPtrInline.h"

namespace
{
// Checks the shape from the top down: playable, layer mixer, state machine mixer, then two blend
// trees. The mixer has three inputs, the current side at 0, the next side at 1 and the pose at 2,
// and at the start only the current side has weight.
TEST_F(ControllerPlayableTest, BuildsALayerMixerOverOneStateMachineMixerPerLayer)
{
    AnimatorControllerPlayable* playable = NewPlayable(NewController(1));
    ASSERT_TRUE(playable->IsValid());
    AnimationLayerMixerPlayable* layers = playable->GetLayerMixer();
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(playable->GetInput(0), layers);
    ASSERT_EQ(layers->GetInputCount(), 1);
    AnimationStateMachineMixerPlayable* mixer = playable->GetStateMachineMixer(0, 0);
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(layers->GetInput(0), mixer);
    ASSERT_EQ(mixer->GetInputCount(), 3);
    EXPECT_EQ(mixer->GetPoseInputIndex(), 2);
    EXPECT_FLOAT_EQ(mixer->GetInputWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(mixer->GetInputWeight(1), 0.0f);
    EXPECT_FLOAT_EQ(mixer->GetInputWeight(2), 0.0f);
    // Both sides are built up front, each with a clip input and a fallback, even though the next
    // side has no weight yet.
    for (int32_t side = 0; side < 2; ++side)
    {
        AnimationBlendTreePlayable* tree = AnimationPlayable::NodeAs<AnimationBlendTreePlayable>(mixer->GetInput(side));
        ASSERT_NE(tree, nullptr) << side;
        EXPECT_EQ(tree->GetClipInputCount(), 1) << "one leaf per state";
        EXPECT_NE(tree->GetFallbackInput(), nullptr);
    }
    // The initial state's clip input is bound and weighted; the next side waits.
    AnimationBlendTreePlayable* current = AnimationPlayable::NodeAs<AnimationBlendTreePlayable>(mixer->GetInput(0));
    EXPECT_FLOAT_EQ(current->GetInputWeight(0), 1.0f);
    // The arguments are a state machine and a motion set. With one layer, only (0, 0) exists, and
    // either index past its end gives null instead of failing.
    EXPECT_EQ(playable->GetStateMachineMixer(0, 1), nullptr);
    EXPECT_EQ(playable->GetStateMachineMixer(1, 0), nullptr);
}

// Two layers over one machine give two mixers, told apart by the second argument alone. The layer
// mixer's input order has to follow the layers: motion set 0 at input 0, motion set 1 at input 1.
TEST_F(ControllerPlayableTest, ASynchronizedLayerIsReachedThroughTheSecondMotionSetOfTheSameStateMachine)
{
    AnimatorControllerPlayable* playable = NewPlayable(NewController(2));
    ASSERT_TRUE(playable->IsValid());
    AnimationLayerMixerPlayable* layers = playable->GetLayerMixer();
    ASSERT_EQ(layers->GetInputCount(), 2);
    EXPECT_EQ(playable->GetStateMachineMixer(0, 0), layers->GetInput(0));
    EXPECT_EQ(playable->GetStateMachineMixer(0, 1), layers->GetInput(1));
    EXPECT_NE(playable->GetStateMachineMixer(0, 0), playable->GetStateMachineMixer(0, 1));
    EXPECT_TRUE(layers->GetLayer(1)->m_Additive) << "blending mode 1";
}

TEST_F(ControllerPlayableTest, TheBaseLayerWeighsOneWhateverItsStoredWeight)
{
    AnimatorControllerPlayable* playable = NewPlayable(NewController(2));
    ASSERT_TRUE(playable->IsValid());
    // The weights are written into the memory directly, so the frame that follows has to pick them
    // up. The 0.25 for the base layer is there to be ignored: its expected weight stays 1.
    MemoryOf(*playable).m_LayerWeights[0] = 0.25f;
    MemoryOf(*playable).m_LayerWeights[1] = 0.5f;
    playable->PrepareStateMachines(0.1f);
    const AnimationLayerMixerPlayable* layers = playable->GetLayerMixer();
    EXPECT_FLOAT_EQ(layers->GetInputWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(layers->GetLayer(0)->m_Weight, 1.0f);
    EXPECT_FLOAT_EQ(layers->GetLayer(1)->m_Weight, 0.5f);
    // The automatic weight is read after the frame has run, so the comparison uses the value left
    // by that frame. If it were 1, the input weight would be 0.5; the layer record itself keeps
    // the plain 0.5.
    const float automatic = MachineOf(*playable).m_SynchronizedLayerAutoWeightArray[1];
    EXPECT_FLOAT_EQ(layers->GetInputWeight(1), 0.5f * automatic) << "the layer weight times the motion set's automatic weight";
}

// Runs two frames on one playable. The first sets only U, which no condition reads, so the machine
// stays in A. The second adds T, which starts the transition; only T may be cleared, although U is
// set throughout.
TEST_F(ControllerPlayableTest, AConsumedTriggerIsResetAfterTheFrameAndAnUnconsumedOneStaysSet)
{
    AnimatorControllerPlayable* playable = NewPlayable(NewController(1));
    ASSERT_EQ(playable->SetTrigger(kU), kAnimatorParameterSuccess);
    playable->PrepareStateMachines(0.1f);
    bool value = false;
    // Triggers are read through GetBool, since their values lie among the bools. The variable
    // starts as false, so a true result shows that the call wrote it.
    EXPECT_EQ(playable->GetBool(kU, value), kAnimatorParameterSuccess);
    EXPECT_TRUE(value) << "no transition reads U";
    EXPECT_FALSE(MachineOf(*playable).m_InTransition);

    ASSERT_EQ(playable->SetTrigger(kT), kAnimatorParameterSuccess);
    playable->PrepareStateMachines(0.1f);
    EXPECT_TRUE(MachineOf(*playable).m_InTransition) << "A to B on T";
    EXPECT_EQ(playable->GetBool(kT, value), kAnimatorParameterSuccess);
    EXPECT_FALSE(value) << "the transition consumed T";
    EXPECT_EQ(playable->GetBool(kU, value), kAnimatorParameterSuccess);
    EXPECT_TRUE(value);
}

// Guards the order of the reset: if T were cleared as soon as the first machine consumed it, the
// second would stay in A. The reset therefore has to wait until all machines have run for the
// frame.
TEST_F(ControllerPlayableTest, ATriggerTwoLayersReadIsResetOnlyAfterBothLayersTookIt)
{
    // Two layers, each with its own copy of the state machine that goes from
    // A to B on T.
    AnimatorController* controller = NewRegisteredObject<AnimatorController>();
    // NewController is not used here because the constant has to be changed before the controller
    // receives it.
    controller->SetName("Plant");
    kinora::memory::ChainedAllocator& a = controller->GetAllocator();
    kinora::ControllerConstant* constant = SmallConstant(a, 1);
    kinora::StateMachineConstant* machine = constant->m_StateMachineArray[0].Get();
    kinora::LayerConstant* base = constant->m_LayerArray[0].Get();
    kinora::LayerConstant* second = ControllerFixture::New<kinora::LayerConstant>(a);
    // Unlike a synchronized layer, this one names a state machine of its own, the entry at index
    // 1.
    second->m_StateMachineIndex = 1;
    second->m_DefaultWeight = 1.0f;
    // Both entries point to the same constant data, which is enough, because the state of a run is
    // kept per entry in m_StateMachineMemory.
    ControllerFixture::SetPointers(a, constant->m_StateMachineCount, constant->m_StateMachineArray, {machine, machine});
    ControllerFixture::SetPointers(a, constant->m_LayerCount, constant->m_LayerArray, {base, second});
    controller->SetControllerConstant(constant, 0);
    // The clips go in by clip id, as in NewController: id 0 at height 1, id 1 at height 2.
    for (const float y : {1.0f, 2.0f})
        controller->GetAnimationClipsForEditing().push_back(PPtr<AnimationClip>(BuiltClip(y)));
    controller->AwakeFromLoad(0);
    AnimatorControllerPlayable* playable = NewPlayable(controller);
    ASSERT_TRUE(playable->IsValid());

    ASSERT_EQ(playable->SetTrigger(kT), kAnimatorParameterSuccess);
    playable->PrepareStateMachines(0.1f);
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(MemoryOf(*playable).m_StateMachineMemory[i]->m_InTransition) << "layer " << i << " took T";
    // Starts as true so that the false below can only come from the call.
    bool value = true;
    EXPECT_EQ(playable->GetBool(kT, value), kAnimatorParameterSuccess);
    EXPECT_FALSE(value) << "reset once both had it";
}

TEST_F(ControllerPlayableTest, AnInvalidControllerWarnsOnceAndPlaysNothing)
{
    AnimatorController* controller = NewController(1);
    // The controller is awake and has its clips, and only then loses its constant, so the constant
    // is the one thing lacking when the playable is made.
    controller->ClearControllerConstant();
    // Capturing starts after the controller is ready, so the counts below cover only what the
    // playable logs.
    ScopedLogCapture log;
    AnimatorControllerPlayable* playable = NewPlayable(controller);
    ASSERT_EQ(log.CountContaining("The Animator Controller (Plant) you have used is not valid. Animations will not play"), 1u);
    // The message carries the controller's instance id, which ties the warning to the asset and
    // not to the playable.
    EXPECT_EQ(log.Entry(0).instanceID, controller->GetInstanceID());
    EXPECT_FALSE(playable->IsValid());
    EXPECT_EQ(playable->GetLayerMixer(), nullptr);
    EXPECT_EQ(playable->GetInputCount(), 0);
    // Running a frame has to be harmless with no machines and no memory.
    playable->PrepareStateMachines(0.1f);
    // Starts at 1 to show that a failed read still writes its output, as 0.
    float f = 1.0f;
    EXPECT_EQ(playable->GetFloat(kF, f), kAnimatorParameterInvalidController);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(playable->SetFloat(kF, 1.0f), kAnimatorParameterInvalidController);
    EXPECT_EQ(playable->GetLayerCount(), 0);
    EXPECT_TRUE(playable->GetParameters().empty());
    EXPECT_FALSE(playable->GotoState(0, int32_t(kStateB), false, 0.0f, 0.0f, 0.0f));
    // Counted last, so it covers the frame, the parameter calls and GotoState above.
    EXPECT_EQ(log.Count(), 1u) << "an invalid playable answers without a message";
}

// Goes from one layer to two and then to none on the same playable. The layer mixer's input count
// shows that the second controller is in use, while the playable's own count of 1 shows that the
// old mixer was replaced and not joined by the new one.
TEST_F(ControllerPlayableTest, ChangingTheControllerRebuildsAndClearingItLeavesNothing)
{
    AnimatorControllerPlayable* playable = NewPlayable(NewController(1));
    playable->SetController(NewController(2));
    ASSERT_TRUE(playable->IsValid());
    EXPECT_EQ(playable->GetLayerMixer()->GetInputCount(), 2);
    EXPECT_EQ(playable->GetInputCount(), 1) << "the new layer mixer takes input 0";
    playable->SetController(nullptr);
    EXPECT_FALSE(playable->IsValid());
    EXPECT_EQ(playable->GetLayerMixer(), nullptr);
    EXPECT_EQ(playable->GetAsset(), nullptr);
}

// The playable has mixers and blend trees below it, but none of them may be listed as a
// controller. Gathering clips from the same playable does go on to find two.
TEST_F(ControllerPlayableTest, GatherControllersFindsOnlyThePlayableItself)
{
    AnimatorControllerPlayable* playable = NewPlayable(NewController(2));
    dynamic_array<AnimationPlayable*> controllers(kMemTempAlloc);
    playable->GatherControllers(controllers);
    ASSERT_EQ(controllers.size(), 1u);
    EXPECT_EQ(controllers[0], playable);
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    playable->GatherClips(clips);
    EXPECT_EQ(clips.size(), 2u);
}
} // namespace

namespace ControllerBehaviourTests
{
// Registered below without a class attribute, so each playable gets a copy of its own.
struct OwnMachineBehaviour : QuarnEngine::StateMachineBehaviour
{
};
// Differs from the behaviour above only by the attribute given at its registration, which makes
// playables use the instance itself instead of a copy.
struct SharedMachineBehaviour : QuarnEngine::StateMachineBehaviour
{
};
// The controller whose behaviour list a copy's Awake empties, as a reset of
// its Animator would.
AnimatorController* gResetController = nullptr;
// Empties the list from inside Awake, while the playable is still making its copies from that
// list.
struct ResettingMachineBehaviour : QuarnEngine::StateMachineBehaviour
{
    void Awake()
    {
        // With no controller set, Awake does nothing, so the behaviour has an effect only while a
        // test has set the global.
        if (gResetController)
            gResetController->GetStateMachineBehavioursForEditing().clear();
    }
};
} // namespace ControllerBehaviourTests

// The class names given here are the ones the tests pass to Script, so the two have to stay the
// same.
KX_CLASS(AnimationTests::kImage, AnimationTests::kNamespace, "OwnMachineBehaviour", ControllerBehaviourTests::OwnMachineBehaviour,
         QuarnEngine::StateMachineBehaviour)
KX_END()
KX_CLASS(AnimationTests::kImage, AnimationTests::kNamespace, "SharedMachineBehaviour", ControllerBehaviourTests::SharedMachineBehaviour,
         QuarnEngine::StateMachineBehaviour)
    kx.ClassAttribute<QuarnEngine::SharedBetweenAnimatorsAttribute>();
KX_END()
KX_CLASS(AnimationTests::kImage, AnimationTests::kNamespace, "ResettingMachineBehaviour", ControllerBehaviourTests::ResettingMachineBehaviour,
         QuarnEngine::StateMachineBehaviour)
    KX_METHOD(Awake)
KX_END()

namespace
{
// Two playables of one controller show both rules at once. Position 0 holds a different copy in
// each, and position 1 holds the controller's own instance in both; the order of the controller's
// list is kept.
TEST_F(ControllerPlayableTest, EachPlayableCopiesItsBehavioursButSharesTheSharedOnes)
{
    RegisterAnimationScriptMessages();
    AnimatorController* controller = NewController(1);
    KavexBehaviour* own = NewRegisteredObject<KavexBehaviour>();
    own->SetScript(Script("OwnMachineBehaviour"));
    KavexBehaviour* shared = NewRegisteredObject<KavexBehaviour>();
    shared->SetScript(Script("SharedMachineBehaviour"));
    controller->GetStateMachineBehavioursForEditing().push_back(PPtr<KavexBehaviour>(own));
    controller->GetStateMachineBehavioursForEditing().push_back(PPtr<KavexBehaviour>(shared));

    AnimatorControllerPlayable* first = NewPlayable(controller);
    AnimatorControllerPlayable* second = NewPlayable(controller);
    ASSERT_TRUE(first->HasBehaviours());
    ASSERT_EQ(first->GetBehaviours().size(), 2u);
    ASSERT_EQ(second->GetBehaviours().size(), 2u);
    EXPECT_EQ(first->GetBehaviours()[1].GetInstanceID(), shared->GetInstanceID());
    EXPECT_EQ(second->GetBehaviours()[1].GetInstanceID(), shared->GetInstanceID()) << "one instance for all";
    // The id is kept as a number because it is needed after the copy has been destroyed, when
    // neither the list nor a pointer could be used to look for it.
    const int32_t copy = first->GetBehaviours()[0].GetInstanceID();
    EXPECT_NE(copy, own->GetInstanceID());
    EXPECT_NE(copy, second->GetBehaviours()[0].GetInstanceID());
    KavexBehaviour* copied = first->GetBehaviours()[0];
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetHideFlags(), 61u);

    // Only what the playable made for itself may be destroyed. The shared instance and the
    // controller's original are still in use by the second playable or the controller.
    first->DestroyBehaviours();
    EXPECT_FALSE(first->HasBehaviours());
    EXPECT_EQ(Object::IDToPointer(copy), nullptr) << "its own copy goes";
    EXPECT_NE(Object::IDToPointer(shared->GetInstanceID()), nullptr) << "the shared one stays";
    EXPECT_NE(Object::IDToPointer(own->GetInstanceID()), nullptr) << "the controller's own stays";
    UnregisterAnimationScriptMessages();
}

// Creating the playable runs the copy's Awake, which clears the controller's list. The playable
// has to notice this, log one error with the script class in it, and give up its behaviours and
// its memory.
TEST_F(ControllerPlayableTest, ABehavioursAwakeThatResetsTheAnimatorIsAnErrorNamingItsClassAndLeavesThePlayableEmpty)
{
    RegisterAnimationScriptMessages();
    AnimatorController* controller = NewController(1);
    KavexBehaviour* resetting = NewRegisteredObject<KavexBehaviour>();
    resetting->SetScript(Script("ResettingMachineBehaviour"));
    controller->GetStateMachineBehavioursForEditing().push_back(PPtr<KavexBehaviour>(resetting));
    // Set just before the playable is created and cleared right after, ahead of the first
    // assertion, so that a failed check cannot leave it set for later tests.
    ControllerBehaviourTests::gResetController = controller;
    ScopedLogCapture log;
    AnimatorControllerPlayable* playable = NewPlayable(controller);
    ControllerBehaviourTests::gResetController = nullptr;
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "An animator Reset was caused during ResettingMachineBehaviour::Awake. This will lead to undefined behaviour");
    // Compares under the mask, so other mode bits may be set as well.
    EXPECT_EQ(log.Entry(0).mode & kLogModeError, kLogModeError);
    EXPECT_FALSE(playable->HasBehaviours());
    EXPECT_FALSE(playable->IsValid()) << "the runtime records are released";
    UnregisterAnimationScriptMessages();
}
} // namespace
