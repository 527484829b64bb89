// Animation events: which script methods they reach, with which argument,
// what is refused, and their stored form.
#include <gtest/gtest.h>
#include "Modules/Animation/AnimationEvent.h"
#include "Modules/Animation/kinora/AnimationClipEventInfo.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "tests/Modules/Animation/AnimationScriptTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/StoredObjectRoundTrip.h"

namespace
{
using AnimationTests::EventReceiver;

// Each test starts with one active object carrying one EventReceiver. Event builds the message,
// Fire sends it to that object, and the calls the handlers note in gEventCalls show what arrived.
class AnimationEventTest : public AnimationScriptTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first: Script and AddScript below need the script manager and
        // the object model it starts.
        AnimationScriptTest::SetUp();
        // The pointer is static and outlives a test, so without this reset a value left by an
        // earlier test could pass for a fresh copy.
        EventReceiver::s_LastEvent = nullptr;
        m_Object = MakeGameObject();
        m_Receiver = AddScript(*m_Object, Script("EventReceiver"));
    }
    // Gives the stored fields values that differ from one another, so a handler handed the wrong
    // part of the event shows it in its text. The object reference is left unset; tests that need
    // one add it.
    static AnimationEvent Event(const char* function)
    {
        AnimationEvent event;
        event.functionName = function;
        event.data = "words";
        event.floatParameter = 2.5f;
        event.intParameter = 7;
        event.messageOptions = 1;
        event.time = 0.75f;
        return event;
    }
    // The event is taken by non-const reference because the call also uses runtime fields on it,
    // which the tests expect to be null again afterwards.
    bool Fire(AnimationEvent& event, const AnimatorStateInfo* stateInfo = nullptr, const AnimatorClipInfo* clipInfo = nullptr)
    {
        return FireAnimationEvent(event, *m_Object->GetTransformPtr(), nullptr, stateInfo, clipInfo);
    }
    GameObject* m_Object = nullptr;
    KavexBehaviour* m_Receiver = nullptr;
};

// Used as a format string: %s takes the method's name. The result is compared with the whole
// logged message, so spacing and the line break matter.
const char kRefusal[] =
    "Failed to call AnimationEvent %s of class EventReceiver.\nThe function must have either 0 or 1 parameters and the parameter can only "
    "be: string, float, int, enum, Object and AnimationEvent.";
} // namespace

TEST_F(AnimationEventTest, EachParameterClassGetsItsPartOfTheEvent)
{
    GameObject* referenced = MakeGameObject();
    // call is the one entry expected in gEventCalls, or null when no handler may run. refused is
    // the method name expected in the error, or null when nothing may be logged.
    struct Case
    {
        const char* function;
        bool reference;
        const char* call;
        const char* refused;
    };
    // Three outcomes are covered: a call, a refusal with an error, and silence for a method that
    // does not exist. OnGameObject without a reference is still called, with null, while
    // OnTransform is refused although a reference is there.
    const Case cases[] = {
        {"OnNone", false, "OnNone", nullptr},
        {"OnFloat", false, "OnFloat:2.500000", nullptr},
        {"OnInt", false, "OnInt:7", nullptr},
        {"OnMood", false, "OnMood:7", nullptr},
        {"OnText", false, "OnText:words", nullptr},
        {"OnGameObject", true, "OnGameObject:object", nullptr},
        {"OnGameObject", false, "OnGameObject:null", nullptr},
        {"OnTransform", true, nullptr, "OnTransform"},
        {"OnTwo", false, nullptr, "OnTwo"},
        {"OnDouble", false, nullptr, "OnDouble"},
        {"NoSuchMethod", false, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.function) + (c.reference ? " with a reference" : ""));
        // One receiver serves the whole table, so the calls of the previous row have to go before
        // the next one fires.
        gEventCalls.clear();
        AnimationEvent event = Event(c.function);
        if (c.reference)
            event.objectReferenceParameter = PPtr<Object>(referenced);
        ScopedLogCapture capture;
        // True is expected for the refused and the missing methods too, so the result does not
        // tell whether a handler ran.
        EXPECT_TRUE(Fire(event));
        EXPECT_EQ(gEventCalls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
        if (!c.refused)
        {
            EXPECT_EQ(capture.Count(), 0u);
            continue;
        }
        // Must stop the test on failure, since the lines below read entry 0.
        ASSERT_EQ(capture.Count(), 1u);
        char expected[512];
        snprintf(expected, sizeof(expected), kRefusal, c.refused);
        EXPECT_EQ(capture.Entry(0).message, expected);
        // The error is tied to the script component, not to the game object that carries it.
        EXPECT_EQ(capture.Entry(0).instanceID, m_Receiver->GetInstanceID());
        EXPECT_EQ(event.stateSender, nullptr);
        EXPECT_EQ(event.animatorStateInfo, nullptr);
    }
}

TEST_F(AnimationEventTest, AnAnimationEventParameterGetsAManagedCopy)
{
    GameObject* referenced = MakeGameObject();
    AnimationEvent event = Event("OnEvent");
    event.objectReferenceParameter = PPtr<Object>(referenced);
    // Both records live on the stack with values found nowhere else in the event, so the checks
    // below can tell which record a copied field came from.
    AnimatorStateInfo stateInfo;
    stateInfo.m_FullPath = 1234;
    stateInfo.m_NormalizedTime = 0.5f;
    AnimatorClipInfo clipInfo;
    // A game object's id stands in the clip field: for the id to survive the copy here, it is
    // enough that it belongs to a living object.
    clipInfo.m_ClipInstanceID = referenced->GetInstanceID();
    clipInfo.m_Weight = 0.25f;
    ASSERT_TRUE(Fire(event, &stateInfo, &clipInfo));
    ASSERT_EQ(gEventCalls, std::vector<std::string>{"OnEvent:OnEvent"});
    const QuarnEngine::AnimationEvent* copy = EventReceiver::s_LastEvent;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_Time, 0.75f);
    EXPECT_EQ(copy->m_FloatParameter, 2.5f);
    EXPECT_EQ(copy->m_IntParameter, 7);
    EXPECT_EQ(copy->m_MessageOptions, 1);
    // The managed copy refers to the object through its scripting wrapper, so the comparison is
    // with the wrapper and not with an instance id.
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(copy->m_ObjectReferenceParameter), Scripting::ScriptingWrapperFor(referenced));
    // No source is set by the test; it follows from a call made with state and clip information.
    EXPECT_EQ(copy->m_Source, int32_t(kAnimationEventSourceAnimator));
    EXPECT_EQ(copy->m_AnimatorStateInfo.m_FullPath, 1234);
    EXPECT_EQ(copy->m_AnimatorStateInfo.m_NormalizedTime, 0.5f);
    EXPECT_EQ(copy->m_AnimatorClipInfo.m_ClipInstanceID, referenced->GetInstanceID());
    EXPECT_EQ(copy->m_AnimatorClipInfo.m_Weight, 0.25f);
    EXPECT_EQ(event.animatorClipInfo, nullptr) << "the runtime fields are cleared after the call";

    // A clip that no longer exists is reported as none.
    AnimatorClipInfo gone;
    // An id that no object of this test has. The copy turns it into 0 but keeps the weight of 1,
    // so the two fields are treated separately.
    gone.m_ClipInstanceID = 0x7FFFFFF0;
    gone.m_Weight = 1.0f;
    AnimatorClipInfo copied;
    CopyAnimatorClipInfo(gone, copied);
    EXPECT_EQ(copied.m_ClipInstanceID, 0);
    EXPECT_EQ(copied.m_Weight, 1.0f);
}

TEST_F(AnimationEventTest, AThrowingHandlerIsLoggedAndTheNextScriptStillCalled)
{
    // Added after EventReceiver, so it comes second in the call order checked below.
    AddScript(*m_Object, Script("SecondReceiver"));
    AnimationEvent event = Event("Throw");
    ScopedLogCapture capture;
    EXPECT_TRUE(Fire(event));
    EXPECT_EQ(gEventCalls, (std::vector<std::string>{"Throw", "Second.Throw"}));
    // At least one entry, not exactly one: the test fixes only what the first entry says and that
    // it names the first script.
    ASSERT_GE(capture.Count(), 1u);
    EXPECT_NE(capture.Entry(0).message.find("the handler failed"), std::string::npos);
    EXPECT_EQ(capture.Entry(0).instanceID, m_Receiver->GetInstanceID());
}

TEST_F(AnimationEventTest, HandlersRunRestrictedAndInactiveObjectsGetNothing)
{
    AnimationEvent event = Event("OnNone");
    const uint32_t before = GetMessageRestrictionFlags();
    // Cleared beforehand so that the 1 checked below can only have been stored by the handler
    // during this call.
    EventReceiver::s_RestrictionFlags = 0;
    EXPECT_TRUE(Fire(event));
    EXPECT_EQ(EventReceiver::s_RestrictionFlags, 1u);
    // The restriction lasts for the call alone; the flags return to what they were before it.
    EXPECT_EQ(GetMessageRestrictionFlags(), before);

    gEventCalls.clear();
    // The child stays active itself and only its parent is switched off, which tests the state in
    // the hierarchy rather than the object's own flag.
    GameObject* child = MakeGameObject(m_Object->GetTransformPtr());
    AddScript(*child, Script("SecondReceiver"));
    m_Object->SetSelfActive(false);
    // Called directly because Fire is bound to m_Object. Here the result is false, unlike the true
    // given for an active object without a matching method.
    EXPECT_FALSE(FireAnimationEvent(event, *child->GetTransformPtr(), nullptr, nullptr, nullptr)) << "inactive in the hierarchy";
    EXPECT_FALSE(Fire(event));
    EXPECT_TRUE(gEventCalls.empty());
}

TEST_F(AnimationEventTest, TheStoredEventKeepsItsSevenFields)
{
    GameObject* referenced = MakeGameObject();
    AnimationEvent event = Event("OnInt");
    event.objectReferenceParameter = PPtr<Object>(referenced);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    writer.TransferRoot(event, "AnimationEvent");
    ASSERT_TRUE(writer.CompleteWriting());
    // Time, two strings aligned (4 + 5 + 3, 4 + 5 + 3), the reference and three numbers.
    EXPECT_EQ(bytes.size(), 4u + 12u + 12u + 12u + 12u);

    // Built from the same transfer code as the bytes, the tree gives the field names in stored
    // order and later tells the tolerant reader how the data is laid out.
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(event, "AnimationEvent");
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"time", "functionName", "data", "objectReferenceParameter", "floatParameter", "intParameter",
                                               "messageOptions"}));
    // Both ways of reading must agree. The tolerant reader follows the type tree; the fast one
    // gets bytes alone and so depends on the fields being read in the order they were written.
    for (bool tolerant : {false, true})
    {
        SCOPED_TRACE(tolerant ? "tolerant" : "fast");
        // A new event in each pass, so no field can keep a value the other reader filled in.
        AnimationEvent read;
        if (tolerant)
        {
            dynamic_array<uint8_t> copy(bytes);
            MemoryCacheReader source(copy);
            SafeBinaryRead reader;
            reader.Init(tree.Root(), 0, int64_t(copy.size()), 0, kMemSerialization).InitRead(&source, 0, copy.size());
            reader.TransferRoot(read, "AnimationEvent");
            EXPECT_FALSE(reader.IsOutOfBounds());
            reader.GetCachedReader().End();
        }
        else
        {
            BinaryReadTransfer reader(0, bytes.data(), bytes.size());
            reader.TransferRoot(read, "AnimationEvent");
            EXPECT_FALSE(reader.HasFailed());
        }
        EXPECT_EQ(read.time, 0.75f);
        EXPECT_EQ(read.functionName, "OnInt");
        EXPECT_EQ(read.data, "words");
        EXPECT_EQ(read.objectReferenceParameter.GetInstanceID(), referenced->GetInstanceID());
        EXPECT_EQ(read.floatParameter, 2.5f);
        EXPECT_EQ(read.intParameter, 7);
        EXPECT_EQ(read.messageOptions, 1);
    }
}
