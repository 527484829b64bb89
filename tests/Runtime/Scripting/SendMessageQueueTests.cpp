// Queued script messages: delivery by the frame's drain (the tests call it as
// a frame would), the two texts, posting during delivery, and the managed
// values of the arguments.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/SendMessageQueue.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "Platform/Kavex/KavexObject.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

namespace
{
// One call of the sender. The method name is copied into a string, so it can still be compared
// after the drain; the object and the argument are kept as plain pointers.
struct Delivery
{
    GameObject* gameObject;
    std::string method;
    ScriptingObjectPtr argument;
};

// Stands for the scripting services' SendMessage: records each delivery and
// answers whether a script received it.
struct FakeSender
{
    // Static because Send is static and gets no context argument. The state therefore outlives a
    // test, and SetUp puts all four fields back.
    static std::vector<Delivery> s_Deliveries;
    static bool s_Receives;
    // Posted once from inside the first delivery, when set.
    static const char* s_PostFromDelivery;
    // Drains the queue from inside each delivery, when set.
    static bool s_DrainFromDelivery;

    // Records before it posts or drains, so a delivery caused from inside this one would stand
    // behind it in s_Deliveries.
    static bool Send(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
    {
        s_Deliveries.push_back(Delivery{&gameObject, methodName, argument});
        if (const char* name = s_PostFromDelivery)
        {
            // Cleared before posting: the posted message comes through Send too, and with the name
            // still set each Echo would post another and the pass would not end.
            s_PostFromDelivery = nullptr;
            MessageArgument none;
            PostScriptMessage(*GetSendMessageQueue(), name, "Echo", none);
        }
        // The drain is already running when Send is called, so this call re-enters it.
        if (s_DrainFromDelivery)
            ProcessSendMessageQueue(GetSendMessageQueue());
        return s_Receives;
    }
};
std::vector<Delivery> FakeSender::s_Deliveries;
bool FakeSender::s_Receives = true;
const char* FakeSender::s_PostFromDelivery = nullptr;
bool FakeSender::s_DrainFromDelivery = false;

class SendMessageQueueTest : public TransformTest
{
protected:
    void SetUp() override
    {
        // A failed ASSERT returns from SetUp at once, so nothing below runs without a domain.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        TransformTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.CoreModule.dll", 0}});
        ResetSendMessageQueueForTests();
        SetScriptMessageSender(&FakeSender::Send);
        FakeSender::s_Deliveries.clear();
        FakeSender::s_Receives = true;
        FakeSender::s_PostFromDelivery = nullptr;
        FakeSender::s_DrainFromDelivery = false;
    }

    void TearDown() override
    {
        ResetSendMessageQueueForTests();
        // The vector holds raw pointers and keeps nothing alive, so it is emptied before the base
        // fixture tears down.
        FakeSender::s_Deliveries.clear();
        TransformTest::TearDown();
    }

    // Messages find their target by name, so the name given here must be the one that is posted.
    GameObject* MakeActive(const char* name) { return Make(name)->GetGameObjectPtr(); }

    // Leaving the argument out posts a default MessageArgument, which arrives as null.
    static void Post(const char* gameObjectName, const char* methodName, MessageArgument argument = MessageArgument())
    {
        PostScriptMessage(*GetSendMessageQueue(), gameObjectName, methodName, argument);
    }

    static size_t QueuedCount() { return GetSendMessageQueue()->m_Messages.size(); }

    // The managed value of an argument, delivered through the queue.
    static ScriptingObjectPtr Delivered(MessageArgument argument)
    {
        // Cleared so that entry 0 is this delivery. The caller must have made an active object
        // named Target; without one the size check fails, and since EXPECT does not stop the test,
        // null is returned instead of reading an empty vector.
        FakeSender::s_Deliveries.clear();
        Post("Target", "Take", argument);
        ProcessSendMessageQueue(GetSendMessageQueue());
        EXPECT_EQ(FakeSender::s_Deliveries.size(), 1u);
        return FakeSender::s_Deliveries.empty() ? nullptr : FakeSender::s_Deliveries[0].argument;
    }

    // Copies m_Length units rather than reading up to a terminator. A null string gives a text of
    // its own, so null and empty stay distinct in the checks.
    static std::u16string TextOf(ScriptingObjectPtr string)
    {
        auto* managed = reinterpret_cast<KavexString*>(string);
        return managed ? std::u16string(managed->m_Chars, size_t(managed->m_Length)) : u"<null>";
    }
};

TEST_F(SendMessageQueueTest, AnEmptyQueueDeliversAndLogsNothing)
{
    ScopedConsoleCapture console;
    ProcessSendMessageQueue(GetSendMessageQueue());
    // A null queue is accepted and does nothing, like the empty one.
    ProcessSendMessageQueue(nullptr);
    EXPECT_EQ(console.Text(), "");
    EXPECT_TRUE(FakeSender::s_Deliveries.empty());
}

TEST_F(SendMessageQueueTest, MessagesWaitForTheDrainAndGoInOrderWithBothTexts)
{
    GameObject* target = MakeActive("Target");
    ScopedConsoleCapture console;
    // Three posts and one hit: Missing has no object, Target is delivered, and the null name finds
    // nothing. The miss at the front must not stop the pass.
    Post("Missing", "Ping");
    Post("Target", "Ping");
    Post(nullptr, "Ping");
    EXPECT_TRUE(FakeSender::s_Deliveries.empty());
    EXPECT_EQ(QueuedCount(), 3u);

    ProcessSendMessageQueue(GetSendMessageQueue());
    ASSERT_EQ(FakeSender::s_Deliveries.size(), 1u);
    EXPECT_EQ(FakeSender::s_Deliveries[0].gameObject, target);
    EXPECT_EQ(FakeSender::s_Deliveries[0].method, "Ping");
    EXPECT_EQ(FakeSender::s_Deliveries[0].argument, nullptr);
    // The null name prints as empty text, hence the two spaces. The message that was delivered and
    // received logs nothing.
    EXPECT_EQ(console.Text(), "SendMessage: object Missing not found!\nSendMessage: object  not found!\n");
    EXPECT_EQ(QueuedCount(), 0u);

    // A false answer does not undo the delivery; the drain only reports it, and the message still
    // leaves the queue.
    FakeSender::s_Receives = false;
    Post("Target", "Nobody");
    ProcessSendMessageQueue(GetSendMessageQueue());
    EXPECT_NE(console.Text().find("SendMessage: object Target does not have receiver for function Nobody!\n"), std::string::npos);
    EXPECT_EQ(QueuedCount(), 0u);
}

TEST_F(SendMessageQueueTest, AMessagePostedDuringDeliveryArrivesInTheSamePass)
{
    MakeActive("Target");
    MakeActive("Second");
    // The delivery to Target posts Echo while the pass runs. One call must bring both, so the pass
    // cannot stop at the one message it started with.
    FakeSender::s_PostFromDelivery = "Second";
    Post("Target", "Ping");
    ProcessSendMessageQueue(GetSendMessageQueue());
    ASSERT_EQ(FakeSender::s_Deliveries.size(), 2u);
    EXPECT_EQ(FakeSender::s_Deliveries[1].method, "Echo");
    EXPECT_STREQ(FakeSender::s_Deliveries[1].gameObject->GetName(), "Second");
    EXPECT_EQ(QueuedCount(), 0u);
}

TEST_F(SendMessageQueueTest, ADrainFromInsideADeliveryLeavesTheMessagesToTheRunningPass)
{
    MakeActive("Target");
    // Both deliveries call the drain again. Were the inner call to deliver, Second would arrive
    // inside the delivery of First and its line would be logged ahead of First's.
    FakeSender::s_DrainFromDelivery = true;
    FakeSender::s_Receives = false;
    ScopedConsoleCapture console;
    Post("Target", "First");
    Post("Target", "Second");
    ProcessSendMessageQueue(GetSendMessageQueue());
    ASSERT_EQ(FakeSender::s_Deliveries.size(), 2u);
    EXPECT_EQ(FakeSender::s_Deliveries[1].method, "Second");
    // The names are still those of the running pass when it reports them.
    EXPECT_EQ(console.Text(), "SendMessage: object Target does not have receiver for function First!\n"
                              "SendMessage: object Target does not have receiver for function Second!\n");
    EXPECT_EQ(QueuedCount(), 0u);
}

TEST_F(SendMessageQueueTest, ArgumentsBecomeManagedValues)
{
    MakeActive("Target");
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    ASSERT_NE(common, nullptr);

    // Numbers arrive boxed: the object has the class of the number, and UnboxObject gives the
    // address of the value inside.
    ScriptingObjectPtr integer = Delivered(MakeIntMessageArgument(-42));
    ASSERT_NE(integer, nullptr);
    EXPECT_EQ(Scripting::GetObjectClass(integer), common->int32);
    EXPECT_EQ(*static_cast<int32_t*>(Scripting::UnboxObject(integer)), -42);

    ScriptingObjectPtr real = Delivered(MakeFloatMessageArgument(2.5f));
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(Scripting::GetObjectClass(real), common->single);
    EXPECT_EQ(*static_cast<float*>(Scripting::UnboxObject(real)), 2.5f);

    const char16_t hello[] = u"hello";
    EXPECT_EQ(TextOf(Delivered(MakeStringMessageArgument(hello, 5))), u"hello");
    // Zero, negative and characterless lengths are the empty string.
    EXPECT_EQ(TextOf(Delivered(MakeStringMessageArgument(hello, 0))), u"");
    // Made with a valid length and changed afterwards, so the conversion itself meets the -3.
    MessageArgument negative = MakeStringMessageArgument(hello, 5);
    negative.stringLength = -3;
    EXPECT_EQ(TextOf(Delivered(negative)), u"");
    MessageArgument characterless;
    characterless.kind = kMessageArgumentString;
    characterless.stringLength = 9;
    EXPECT_EQ(TextOf(Delivered(characterless)), u"");

    // None, null and the unknown kind 17 convert to null, but the message is still sent: Delivered
    // checks that one delivery took place.
    for (int32_t kind : {int32_t(kMessageArgumentNone), int32_t(kMessageArgumentNull), int32_t(17)})
    {
        MessageArgument other;
        other.kind = kind;
        EXPECT_EQ(Delivered(other), nullptr) << kind;
    }

    // Only the first of two slots is filled: 7 arrives boxed, the untouched slot as null, and the
    // length stays 2.
    MessageArgument array = MakeArrayMessageArgument(2);
    array.arrayItems[0] = MakeIntMessageArgument(7);
    ScriptingObjectPtr managed = Delivered(array);
    ASSERT_NE(managed, nullptr);
    // An array argument becomes an array of System.Object whatever its items are, which is why the
    // integer in it is boxed.
    EXPECT_EQ(Scripting::GetObjectClass(managed), Scripting::GetArrayClass(common->systemObject, 1));
    auto* elements = reinterpret_cast<KavexArrayOf<KavexObject*>*>(managed);
    ASSERT_EQ(elements->Length(), 2u);
    EXPECT_EQ(*static_cast<int32_t*>(Scripting::UnboxObject((*elements)[0])), 7);
    EXPECT_EQ((*elements)[1], nullptr);

    // A negative count is an empty array, and so is a count without items.
    MessageArgument negativeCount = MakeArrayMessageArgument(1);
    negativeCount.arrayCount = -4;
    managed = Delivered(negativeCount);
    ASSERT_NE(managed, nullptr);
    EXPECT_EQ(reinterpret_cast<KavexArray*>(managed)->m_Length, 0u);
    // Three items are claimed but none supplied, and the result has length 0, not three nulls.
    MessageArgument itemless;
    itemless.kind = kMessageArgumentArray;
    itemless.arrayCount = 3;
    managed = Delivered(itemless);
    ASSERT_NE(managed, nullptr);
    EXPECT_EQ(reinterpret_cast<KavexArray*>(managed)->m_Length, 0u);
}

TEST_F(SendMessageQueueTest, NestingBeyondTenLevelsArrivesAsNull)
{
    MakeActive("Target");
    // `levels` levels in all: levels - 1 nested arrays around one integer.
    auto nested = [](int32_t levels) {
        MessageArgument inner = MakeIntMessageArgument(3);
        // For 10 levels the loop runs nine times: nine one-item arrays around the integer. For 1
        // level it does not run and the bare integer is returned.
        for (int32_t i = 1; i < levels; ++i)
        {
            MessageArgument outer = MakeArrayMessageArgument(1);
            outer.arrayItems[0] = inner;
            inner = outer;
        }
        return inner;
    };
    // Follows element 0 levels - 1 times and stops at a null, so a chain that was cut short yields
    // null and is not read further.
    auto innermost = [](ScriptingObjectPtr value, int32_t levels) {
        for (int32_t i = 1; i < levels && value; ++i)
            value = (*reinterpret_cast<KavexArrayOf<KavexObject*>*>(value))[0];
        return value;
    };
    ScriptingObjectPtr ten = innermost(Delivered(nested(10)), 10);
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(Scripting::UnboxObject(ten)), 3);
    // Here the integer sits on level 11, inside ten arrays. Nine steps reach the innermost array,
    // which was still converted; the tenth step reads its element, which is null. Only what lies
    // beyond the limit is lost, not the whole argument.
    ScriptingObjectPtr eleven = Delivered(nested(11));
    ASSERT_NE(innermost(eleven, 10), nullptr);
    EXPECT_EQ(innermost(eleven, 11), nullptr);
    // The count is back at zero afterwards: a flat argument converts again.
    EXPECT_NE(Delivered(MakeIntMessageArgument(1)), nullptr);
}
} // namespace
