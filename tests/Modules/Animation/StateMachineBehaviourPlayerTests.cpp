// The state machine behaviour player: which behaviours of a range hear a
// message, with which arguments, and what stops or skips them.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationScriptMessages.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/StateMachineBehaviourPlayer.h"
#include "Modules/Animation/kinora/AnimationClipEventInfo.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "tests/Modules/Animation/AnimationScriptTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace StateMachineBehaviourTests
{
using QuarnEngine::Animations::AnimatorControllerPlayable;
using ManagedAnimator = QuarnEngine::Animator;
using ManagedStateInfo = QuarnEngine::AnimatorStateInfo;

// Each behaviour writes its name and the arguments it received, so one comparison checks the order
// of the calls and their arguments.
std::vector<std::string> gHeard;
// Cleared by Stopper: the sender then says dispatch cannot go on.
bool gCanSend = true;

// Reduces the pointer to whether an animator arrived at all, which keeps the expected strings
// fixed.
std::string Who(ManagedAnimator* animator)
{
    return animator ? "animator" : "null";
}

// Its OnStateEnter has three parameters and so cannot take a playable. An entry reads name,
// animator, full path, layer, as in "Three:animator:5:0".
struct EnterThree : QuarnEngine::StateMachineBehaviour
{
    void OnStateEnter(ManagedAnimator* animator, ManagedStateInfo info, int32_t layer)
    {
        gHeard.push_back("Three:" + Who(animator) + ":" + std::to_string(info.m_FullPath) + ":" + std::to_string(layer));
    }
    // The state machine message passes a path id where the state message passes a state info, and
    // this version asks for the playable too.
    void OnStateMachineEnter(ManagedAnimator* animator, int32_t path, AnimatorControllerPlayable playable)
    {
        gHeard.push_back("Machine:" + Who(animator) + ":" + std::to_string(path) + ":" + std::to_string(playable.m_Handle.m_Version));
    }
};

// The four-parameter form of the same method. The version at the end of its entry shows that the
// playable was passed through.
struct EnterFour : QuarnEngine::StateMachineBehaviour
{
    void OnStateEnter(ManagedAnimator*, ManagedStateInfo info, int32_t layer, AnimatorControllerPlayable playable)
    {
        gHeard.push_back("Four:" + std::to_string(info.m_FullPath) + ":" + std::to_string(layer) + ":" +
                         std::to_string(playable.m_Handle.m_Version));
    }
};

struct Thrower : QuarnEngine::StateMachineBehaviour
{
    void OnStateEnter(ManagedAnimator*, ManagedStateInfo, int32_t)
    {
        // Written before the raise, so the list shows that the call began even though it never
        // finishes.
        gHeard.push_back("Throw");
        CorlibRaise("InvalidOperationException", "the behaviour failed");
    }
};

struct Stopper : QuarnEngine::StateMachineBehaviour
{
    void OnStateEnter(ManagedAnimator*, ManagedStateInfo, int32_t)
    {
        gHeard.push_back("Stop");
        // The change happens in the middle of a dispatch, so it is noticed only if the sender is
        // asked again between two behaviours.
        gCanSend = false;
    }
};

// These tables make the classes and their methods findable by name. EnterThree lists no
// OnStateExit, which a test below uses as the case of a missing method.
KX_CLASS(AnimationTests::kImage, AnimationTests::kNamespace, "EnterThree", EnterThree, QuarnEngine::StateMachineBehaviour)
    KX_METHOD(OnStateEnter)
    KX_METHOD(OnStateMachineEnter)
KX_END()

KX_CLASS(AnimationTests::kImage, AnimationTests::kNamespace, "EnterFour", EnterFour, QuarnEngine::StateMachineBehaviour)
    KX_METHOD(OnStateEnter)
KX_END()

KX_CLASS(AnimationTests::kImage, AnimationTests::kNamespace, "Thrower", Thrower, QuarnEngine::StateMachineBehaviour)
    KX_METHOD(OnStateEnter)
KX_END()

KX_CLASS(AnimationTests::kImage, AnimationTests::kNamespace, "Stopper", Stopper, QuarnEngine::StateMachineBehaviour)
    KX_METHOD(OnStateEnter)
KX_END()

// A controller's behaviours and one layer's ranges.
class Sender final : public IStateMachineBehaviourSender
{
public:
    bool CanSendMessages() const override { return gCanSend; }
    bool HasBehaviours() const override { return !m_Behaviours.empty(); }
    const dynamic_array<PPtr<KavexBehaviour>>& GetBehaviours() const override { return m_Behaviours; }
    // Only layer 0 is described. Any other layer gives null, which the player has to accept.
    const StateMachineBehaviourVectorDescription* GetBehaviourVectorDescription(int32_t layer) const override
    {
        return layer == 0 ? &m_Description : nullptr;
    }
    // The behaviours hang on (id, layer 0) in this order.
    void Attach(int32_t id, std::initializer_list<KavexBehaviour*> behaviours)
    {
        // An entry points to a run of indices, and each index points into m_Behaviours. Attaching
        // two behaviours to id 5 and then one to id 9 gives the runs (start 0, count 2) and (start
        // 2, count 1).
        StateMachineBehaviourRangeEntry entry;
        entry.m_Key = StateMachineBehaviourKey{uint32_t(id), 0};
        // The start is the size before the loop below pushes anything; taken afterwards it would
        // point past the run.
        entry.m_Range = StateMachineBehaviourRange{uint32_t(m_Description.m_StateMachineBehaviourIndices.size()), uint32_t(behaviours.size())};
        for (KavexBehaviour* behaviour : behaviours)
        {
            m_Description.m_StateMachineBehaviourIndices.push_back(uint32_t(m_Behaviours.size()));
            m_Behaviours.push_back(PPtr<KavexBehaviour>(behaviour));
        }
        // Kept sorted by id, as the controller stores them.
        auto& ranges = m_Description.m_StateMachineBehaviourRanges;
        ranges.push_back(entry);
        // Only the entries move; their starts still fit, because the index list keeps the order of
        // attachment. Comparing ids is enough, as every key here has layer 0.
        std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.m_Key.m_ID < b.m_Key.m_ID; });
    }
    dynamic_array<PPtr<KavexBehaviour>> m_Behaviours{kMemAnimation};
    StateMachineBehaviourVectorDescription m_Description;
};
} // namespace StateMachineBehaviourTests

namespace
{
using StateMachineBehaviourTests::gHeard;
using StateMachineBehaviourTests::Sender;

class StateMachineBehaviourPlayerTest : public AnimationScriptTest
{
protected:
    void SetUp() override
    {
        AnimationScriptTest::SetUp();
        // Paired with the call in TearDown, so the message registration does not carry over to the
        // next test.
        RegisterAnimationScriptMessages();
        gHeard.clear();
        // A test with Stopper leaves this false, and every later dispatch would be refused without
        // the reset.
        StateMachineBehaviourTests::gCanSend = true;
        GameObject* object = MakeGameObject();
        m_Animator = NewRegisteredObject<Animator>();
        object->AddComponentInternal(m_Animator);
        m_Player.SetAnimator(m_Animator);
        AnimatorControllerPlayableValue playable;
        // An arbitrary number that is not the default of a fresh value is easy to recognize at the
        // end of the "Four" and "Machine" entries.
        playable.m_Version = 7;
        m_Player.SetControllerPlayable(playable);
    }
    void TearDown() override
    {
        UnregisterAnimationScriptMessages();
        gHeard.clear();
        AnimationScriptTest::TearDown();
    }
    KavexBehaviour* Behaviour(const char* className)
    {
        // Setting the script is what gives the behaviour its instance. The check reports the class
        // name, so a missing class table shows up here and not as a silent dispatch later.
        KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
        behaviour->SetScript(Script(className));
        EXPECT_NE(behaviour->GetInstance(), nullptr) << className;
        return behaviour;
    }
    // Only the full path is filled in: it is the id by which the player looks up the range.
    static AnimatorStateInfo State(int32_t fullPath)
    {
        AnimatorStateInfo info;
        info.m_FullPath = fullPath;
        return info;
    }

    Animator* m_Animator = nullptr;
    Sender m_Sender;
    // Declared after the sender whose address it takes, so the player is destroyed first.
    StateMachineBehaviourPlayer m_Player{&m_Sender};
};
} // namespace

TEST_F(StateMachineBehaviourPlayerTest, ArgumentsFollowEachMethodsParameterCount)
{
    m_Sender.Attach(5, {Behaviour("EnterThree"), Behaviour("EnterFour")});
    m_Sender.Attach(9, {Behaviour("EnterThree")});
    EXPECT_TRUE(m_Player.IsActive());
    EXPECT_TRUE(m_Player.FireStateMessage(State(5), 0, kOnStateEnter));
    EXPECT_TRUE(m_Player.FireStateMachineMessage(9, 0, kOnStateMachineEnter));
    // One message reaches two methods of different length: three parameters get animator, state
    // and layer, and the fourth adds the playable with version 7. The machine message goes to id 9
    // alone.
    EXPECT_EQ(gHeard, (std::vector<std::string>{"Three:animator:5:0", "Four:5:0:7", "Machine:animator:9:7"}));

    gHeard.clear();
    // Three ways to deliver nothing, each returning false: an id without an entry, a layer without
    // a description, and behaviours that lack the method.
    EXPECT_FALSE(m_Player.FireStateMessage(State(6), 0, kOnStateEnter)) << "no range";
    EXPECT_FALSE(m_Player.FireStateMessage(State(5), 1, kOnStateEnter)) << "no description for the layer";
    EXPECT_FALSE(m_Player.FireStateMessage(State(5), 0, kOnStateExit)) << "no method";
    EXPECT_TRUE(gHeard.empty());
}

TEST_F(StateMachineBehaviourPlayerTest, AnUnknownMessageWarnsOncePerBehaviourOfTheRange)
{
    m_Sender.Attach(5, {Behaviour("EnterThree"), Behaviour("EnterFour")});
    ScopedLogCapture capture;
    // The id is the only thing wrong: the range exists and both behaviours are enabled. The call
    // still returns false, and with two behaviours in the range the warning comes twice.
    EXPECT_FALSE(m_Player.FireStateMessage(State(5), 0, 3));
    EXPECT_EQ(capture.CountContaining("Unknown Message ID: 3"), 2u);
    ASSERT_GE(capture.Count(), 1u);
    // The log entry names the animator as its object and not the behaviour.
    EXPECT_EQ(capture.Entry(0).instanceID, m_Animator->GetInstanceID());
    EXPECT_TRUE(gHeard.empty());
}

TEST_F(StateMachineBehaviourPlayerTest, DisabledStoppedAndThrowingBehaviours)
{
    KavexBehaviour* disabled = Behaviour("EnterThree");
    // Disabling happens before the attachment, but what counts is the state at dispatch: enabling
    // it again below is enough to bring it back without a new Attach.
    disabled->SetEnabled(false);
    m_Sender.Attach(1, {disabled, Behaviour("EnterFour")});
    m_Player.FireStateMessage(State(1), 0, kOnStateEnter);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"Four:1:0:7"}));
    disabled->SetEnabled(true);
    gHeard.clear();
    m_Player.FireStateMessage(State(1), 0, kOnStateEnter);
    // Both are heard now, in the order in which they were attached.
    EXPECT_EQ(gHeard, (std::vector<std::string>{"Three:animator:1:0", "Four:1:0:7"}));

    // An exception is logged and the next behaviour still runs; the call
    // counts as delivered only for the one that finished.
    m_Sender.Attach(2, {Behaviour("Thrower"), Behaviour("EnterFour")});
    gHeard.clear();
    {
        ScopedLogCapture capture;
        EXPECT_TRUE(m_Player.FireStateMessage(State(2), 0, kOnStateEnter));
        EXPECT_EQ(capture.CountContaining("the behaviour failed"), 1u);
    }
    EXPECT_EQ(gHeard, (std::vector<std::string>{"Throw", "Four:2:0:7"}));
    // The range holds just the thrower, so no later success can turn the result into true as in
    // the case above.
    m_Sender.Attach(4, {Behaviour("Thrower")});
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(m_Player.FireStateMessage(State(4), 0, kOnStateEnter)) << "no call finished";
    }

    // Once the sender says dispatch cannot go on, the rest of the range waits.
    m_Sender.Attach(3, {Behaviour("Stopper"), Behaviour("EnterFour")});
    gHeard.clear();
    // True, because Stopper itself finished before the dispatch ended.
    EXPECT_TRUE(m_Player.FireStateMessage(State(3), 0, kOnStateEnter));
    EXPECT_EQ(gHeard, (std::vector<std::string>{"Stop"}));
    // The sender still has behaviours here, so it is the refusal to send that makes the player
    // inactive.
    EXPECT_FALSE(m_Player.IsActive());
}
