// An event as a script field: its stored listeners go through the binary
// script-field transfer and come back tidied, and bind on the next invoke.
#include <gtest/gtest.h>
#include <vector>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Core/Callbacks/EndOfFrameCallback.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "managed/CoreModule/CoreEventTypes.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace CoreEventsSerializationTests
{
using namespace QuarnEngine::Events;

// The same constant registers the classes at the end of the file and names the image for the
// manager to start. The two must agree for the holder to be found among the started images.
constexpr char kEventHolderImage[] = "CoreEventsSerializationTests.dll";

// Scripts store events of concrete classes derived from the generic ones.
struct IntChangedEvent : QuarnEventOf<int32_t> {};
// Stands in for a script with a single field, the event.
struct EventHolder : KavexObject
{
    IntChangedEvent* m_OnChanged;
};

class CoreEventsSerializationTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // The order matters: the domain first, then the object model, then the manager that starts
        // the images. The caches are cleared last, so the test begins without serialization data
        // left from earlier use.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kEventHolderImage, 0}});
        ClearCaches();
    }
    void TearDown() override
    {
        // Cleared while the object model is still up, before the base fixture takes it down.
        ClearCaches();
        ObjectModelTest::TearDown();
    }
    static void ClearCaches()
    {
        GlobalCallbacks::Get().clearSerializationCaches.Invoke();
        // No frame loop runs in this test, so the end-of-frame callbacks are run by hand.
        EndOfFrameCallback::Run();
        EndOfFrameCallback::Run();
    }
    static EventHolder* NewHolder()
    {
        // KavexObjectNew allocates without running a constructor, so the holder's field is empty
        // until the event is stored in it below.
        auto* holder = static_cast<EventHolder*>(KavexObjectNew(gKavexClassSlot<EventHolder>));
        auto* event = static_cast<IntChangedEvent*>(KavexObjectNew(gKavexClassSlot<IntChangedEvent>));
        // The generic class's constructor, as the derived one calls it.
        KavexObject* exception = nullptr;
        // The constructor is looked up on the generic class and invoked on the derived instance.
        // It sets up the list of stored listeners that the test adds to, so skipping it would
        // leave m_PersistentCalls null.
        KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<QuarnEventOf<int32_t>>, ".ctor"), event, nullptr, &exception);
        EXPECT_EQ(exception, nullptr);
        // References stored into managed objects from native code go through the write barrier, so
        // that the collector learns of them.
        KavexGCWriteBarrier(&holder->m_OnChanged, event);
        return holder;
    }
};

TEST_F(CoreEventsSerializationTest, StoredListenersRoundTripAndAreTidiedOnLoad)
{
    EventHolder* written = NewHolder();
    auto* stored = static_cast<StoredListener*>(KavexObjectNew(gKavexClassSlot<StoredListener>));
    // No constructor ran for the listener, so its argument object is attached by hand before the
    // lines below write to it.
    KavexGCWriteBarrier(&stored->m_Arguments, static_cast<StoredArgument*>(KavexObjectNew(gKavexClassSlot<StoredArgument>)));
    KavexGCWriteBarrier(&stored->m_MethodName, KavexStringNew("BuyUpgrade"));
    stored->m_Mode = kModeIntArgument;
    stored->m_CallState = kStatePlayerOnly;
    // The values differ from the zeros of a new object, so a field lost on the way would show. The
    // bool is set although the mode uses the int, because the transfer has to carry every argument
    // field whatever the mode.
    stored->m_Arguments->m_IntArgument = 2;
    stored->m_Arguments->m_BoolArgument = KavexBoolean::From(true);
    // Stored with its module and version, so that the shorter name expected after the load shows
    // the tidying has run.
    KavexGCWriteBarrier(&stored->m_Arguments->m_ObjectArgumentAssemblyTypeName,
                        KavexStringNew("QuarnEngine.GameObject, QuarnEngine.CoreModule, Version=0.0.0.0"));
    written->m_OnChanged->m_PersistentCalls->m_Calls->Add(stored);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer transfer(0, bytes);
        TransferScriptingObject(transfer, written, KavexObjectGetClass(written), nullptr);
        // Writing is completed, and the transfer goes out of scope, before the buffer is read.
        transfer.CompleteWriting();
    }
    // A second holder with an event of its own, so what is found in it after the load can come
    // only from the bytes.
    EventHolder* read = NewHolder();
    // Invoking now also settles the binding, so the stale mark checked at the end has to come from
    // the load.
    read->m_OnChanged->Invoke(1); // bound once, empty
    {
        BinaryReadTransfer transfer(0, bytes.data(), bytes.size());
        TransferScriptingObject(transfer, read, KavexObjectGetClass(read), nullptr);
        ASSERT_FALSE(transfer.HasFailed());
    }
    // The event and its list are fetched from the holder again after the load, as the transfer may
    // have put new objects in their place.
    ASSERT_NE(read->m_OnChanged, nullptr);
    const StoredListenerItems* calls = read->m_OnChanged->m_PersistentCalls->m_Calls;
    ASSERT_NE(calls, nullptr);
    // The size is checked before item 0 is read. m_Items is the list's backing array, whose length
    // alone doesn't say how many listeners it holds.
    ASSERT_EQ(calls->m_Size, 1);
    const StoredListener* back = (*calls->m_Items)[0];
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(back->m_MethodName), core::string("BuyUpgrade"));
    EXPECT_EQ(back->m_Mode, kModeIntArgument);
    EXPECT_EQ(back->m_CallState, kStatePlayerOnly);
    ASSERT_NE(back->m_Arguments, nullptr);
    EXPECT_EQ(back->m_Arguments->m_IntArgument, 2);
    EXPECT_TRUE(static_cast<bool>(back->m_Arguments->m_BoolArgument));
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(back->m_Arguments->m_ObjectArgumentAssemblyTypeName),
              core::string("QuarnEngine.GameObject, QuarnEngine"));
    // Loading marked the binding stale: the next invoke binds again.
    EXPECT_TRUE(read->m_OnChanged->m_BindingStale);
}
} // namespace CoreEventsSerializationTests

KX_CLASS(CoreEventsSerializationTests::kEventHolderImage, "CoreEventsSerializationTests", "IntChangedEvent",
         CoreEventsSerializationTests::IntChangedEvent, QuarnEngine::Events::QuarnEventOf<int32_t>)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
KX_END()
KX_CLASS(CoreEventsSerializationTests::kEventHolderImage, "CoreEventsSerializationTests", "EventHolder",
         CoreEventsSerializationTests::EventHolder, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    // The transfer is given the managed class, not the C++ struct, so the field has to be
    // described here for it to be stored.
    kx.Field("m_OnChanged", &Self::m_OnChanged);
KX_END()
