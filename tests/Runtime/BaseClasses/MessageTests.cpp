/*
 * Checks how messages are numbered, how handlers are found for a class, and what is logged when
 * definitions or parameter types disagree. Three small component classes are registered, two of
 * them in a base and derived pair, and the last one's initialisation callback registers the
 * handlers for the set. The fixture captures the log from before that setup, because the mismatch
 * messages appear while it runs. The final test skips the fixture and numbers a small list of its
 * own identifiers.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
Type gBaseReceiverType;
Type gDerivedReceiverType;
Type gScriptLikeType;

class BaseReceiver : public Component
{
public:
    BaseReceiver(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gBaseReceiverType; }
    const Type* GetType() const override { return &gBaseReceiverType; }
};
class DerivedReceiver : public BaseReceiver
{
public:
    DerivedReceiver(MemLabelId label, ObjectCreationMode mode) : BaseReceiver(label, mode) {}
    static const Type* GetClassType() { return &gDerivedReceiverType; }
    const Type* GetType() const override { return &gDerivedReceiverType; }
};
class ScriptLike : public Component
{
public:
    ScriptLike(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gScriptLikeType; }
    const Type* GetType() const override { return &gScriptLikeType; }
};

// Shared by all registrations of CountHandler, so a test sets it to zero before it sends.
int gHandled = 0;
void CountHandler(Object*, int32_t, MessageData&)
{
    ++gHandled;
}

void Register(Type* storage, const Type* base, const char* name, int32_t id, ObjectFactory factory)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(storage, base, name, "", id, 64, false);
    desc.init.factory = factory;
    RegisterRuntimeType(desc);
}

// Handlers are registered from class initialisation in the engine; the test
// classes do it from one callback of the last of them.
void RegisterHandlers()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&gBaseReceiverType, kOnLevelWasLoaded, &CountHandler, GetMessageParameterType(kMessageParameterInt));
    // A declared parameter type that differs from the message's.
    handler.RegisterMessageCallback(&gBaseReceiverType, kOnJointBreak, &CountHandler, GetMessageParameterType(kMessageParameterInt));
    // Registered for the class and not for one message; the options of a message decide whether it
    // gets here.
    handler.RegisterGenericCallback(&gScriptLikeType, &CountHandler, nullptr);
}

class MessageTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        // The base comes before the derived class, whose registration names it as its parent.
        Register(&gBaseReceiverType, Component::GetClassType(), "BaseReceiver", 5200, &ProduceObjectOfClass<BaseReceiver>);
        Register(&gDerivedReceiverType, &gBaseReceiverType, "DerivedReceiver", 5201, &ProduceObjectOfClass<DerivedReceiver>);
        TypeRegistrationDesc desc = MakeTypeRegistration(&gScriptLikeType, Component::GetClassType(), "ScriptLike", "", 5202, 64, false);
        desc.init.factory = &ProduceObjectOfClass<ScriptLike>;
        // Attached to the last class, so the registrations of the other two have already been
        // submitted when this callback is handed over.
        desc.initializeClass = &RegisterHandlers;
        RegisterRuntimeType(desc);
    }
    void SetUp() override
    {
        // Created before the base setup, since a capture made in a test body would come too late
        // for messages logged while handlers are set up.
        m_Capture = new ScopedLogCapture();
        ObjectModelTest::SetUp();
    }
    void TearDown() override
    {
        // Torn down in the reverse order of SetUp, so the capture is still in place while the base
        // class cleans up.
        ObjectModelTest::TearDown();
        delete m_Capture;
    }
    ScopedLogCapture* m_Capture = nullptr;
};

TEST_F(MessageTest, MaskMessagesAreNumberedFirstByName)
{
    EXPECT_EQ(GetMaskMessageCount(), 11u);
    // Alphabetical order, with the array index as the expected ID. The ID is also the bit in a
    // game object's mask: OnCollisionEnter at index 2 has the value 4.
    const MessageIdentifier* expected[] = {&kOnAnimatorIK,      &kOnAnimatorMove,    &kOnCollisionEnter,  &kOnCollisionEnter2D,
                                           &kOnCollisionExit,   &kOnCollisionExit2D, &kOnCollisionStay,   &kOnCollisionStay2D,
                                           &kOnDidVelocityChange, &kOnTriggerStay,   &kOnWillRenderObject};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(expected[i]->GetMessageID(), i) << expected[i]->GetName();
    // Messages outside the mask are numbered after it, so with IDs 0 to 10 taken they start at 11.
    EXPECT_GE(kOnLayersChanged.GetMessageID(), 11);
    EXPECT_STREQ(kOnTerrainChanged.GetScriptingMethodName(), "TerrainChangedFlags");
}

TEST_F(MessageTest, InheritanceGenericHandlerAndMismatchedParameter)
{
    const MessageHandler& handler = GetMessageHandler();
    EXPECT_TRUE(handler.HasMessageCallback(gBaseReceiverType.runtimeTypeIndex, kOnLevelWasLoaded.GetMessageID()));
    // Nothing was registered for the derived class; it finds the handler of its base.
    EXPECT_TRUE(handler.HasMessageCallback(gDerivedReceiverType.runtimeTypeIndex, kOnLevelWasLoaded.GetMessageID()));
    // Option bit 0 reaches the generic handler; option 0 messages do not.
    EXPECT_TRUE(handler.HasMessageCallback(gScriptLikeType.runtimeTypeIndex, kOnBecameVisible.GetMessageID()));
    EXPECT_FALSE(handler.HasMessageCallback(gScriptLikeType.runtimeTypeIndex, kOnLayersChanged.GetMessageID()));
    // The mismatch is logged once per class that has it and left unsupported.
    EXPECT_FALSE(handler.HasMessageCallback(gBaseReceiverType.runtimeTypeIndex, kOnJointBreak.GetMessageID()));
    // One registration gives two messages, because the derived class inherits the mismatched
    // handler and is reported as well.
    EXPECT_EQ(m_Capture->CountContaining("The message: OnJointBreak in the class with type index:"), 2u);
    EXPECT_EQ(m_Capture->CountContaining("uses a parameter type that is different from the message's parameter type: int != float."), 2u);

    DerivedReceiver* receiver = NewRegisteredObject<DerivedReceiver>();
    gHandled = 0;
    MessageData data;
    receiver->SendMessage(kOnLevelWasLoaded, data);
    // The inherited handler runs once, not once for each class on the way up.
    EXPECT_EQ(gHandled, 1);
}

TEST(MessageIdentifierList, ConflictingSecondDefinitionLogsOnce)
{
    // Declared before the identifiers that are given a reference to it, so it is destroyed after
    // them.
    StaticInitCleanupList privateList;
    const Type* intType = GetMessageParameterType(kMessageParameterInt);
    const Type* boolType = GetMessageParameterType(kMessageParameterBool);
    // The first pair shares a name but differs in parameter type, int against bool. The second
    // pair agrees on the parameter and differs in its options, 8 against 0.
    MessageIdentifier first("OnSomething", 1, intType, nullptr, privateList);
    MessageIdentifier second("OnSomething", 1, boolType, nullptr, privateList);
    MessageIdentifier third("OnOther", 8, nullptr, nullptr, privateList);
    MessageIdentifier fourth("OnOther", 0, nullptr, nullptr, privateList);
    MessageIdentifierList list(kMemTempAlloc);
    list.push_back(&first);
    list.push_back(&second);
    list.push_back(&third);
    list.push_back(&fourth);
    ScopedLogCapture capture;
    // Of these names OnOther alone is counted, and its first definition takes ID 0, where the
    // numbering of mask messages begins.
    EXPECT_EQ(InitializeMessageIdentifiers(list), 1u);
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message,
              "There are conflicting definitions of the message: OnSomething. The parameter of one message has to be the same across all "
              "definitions of that message.");
    EXPECT_EQ(capture.Entry(1).message, "There are conflicting options of the message: OnOther");
    EXPECT_EQ(third.GetMessageID(), 0);
    // Definitions with conflicting parameters do not share an ID, although their names are equal.
    EXPECT_NE(first.GetMessageID(), second.GetMessageID());
}
}
