// The managed XR and VR modules as the native side drives them: the registry
// mirror's lists and native pointers, the internal calls behind them, the
// value types' equality and hashes, and the input and device events reaching
// script handlers.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "managed/XRModule/XRModuleTypes.h"
#include "Modules/XR/Subsystems/Input/XRInputDeviceRegistry.h"
#include "Modules/XR/Subsystems/Input/XRInputListeners.h"
#include "Modules/XR/XRSubsystem.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

using namespace QuarnEngine;
using namespace QuarnEngine::Experimental::XR;
using namespace QuarnEngine::XR;

namespace XRModuleTests
{
// Tests that call managed XR and VR methods by name, as the native side would, and compare the
// name of the raised exception, the returned value and the state left in the static lists. The
// fixture first gets a domain, loads the images and empties the lists, because lists and events
// outlive a single test. Call looks up and invokes a method, while Handler makes delegates on one
// shared Listener object. Listener methods and the recording analytics both append text to gSeen,
// so one vector shows what arrived and in which order. Tests that attach a handler detach it
// before they end.
inline constexpr char kTestsImage[] = "XRModuleTests.dll";
std::vector<std::string> gSeen;

// The handlers scripts attach.
struct Listener : KavexObject
{
    // The entry holds the node type and the id, so a head node with id 77 is logged as "node 3
    // 77". The tracked flag is not logged, so no test here notices a change in it.
    void OnNode(XRNodeState state) { gSeen.push_back("node " + std::to_string(state.m_Type) + " " + std::to_string(state.m_UniqueID)); }
    void OnConnected(InputDevice device) { gSeen.push_back("connected " + std::to_string(device.m_DeviceId)); }
    void OnDisconnected(InputDevice device) { gSeen.push_back("disconnected " + std::to_string(device.m_DeviceId)); }
    // Logs the length of the name and not its text: "testxr" becomes "loaded 6".
    void OnLoaded(KavexString* name) { gSeen.push_back("loaded " + std::to_string(KavexStringGetLength(name))); }
    void OnReload() { gSeen.push_back("reload"); }
};

// A descriptor that scripts add.
struct ScriptDescriptor : SubsystemDescriptor {};
} // namespace XRModuleTests

// Ties the native struct to a class in the tests' own image, which is what fills
// gKavexClassSlot<Listener>. The quoted method names below are the ones Handler looks up by
// string, so a rename has to be made here and in the tests together.
KX_CLASS(XRModuleTests::kTestsImage, "XRModuleTests", "Listener", XRModuleTests::Listener, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Method<&Self::OnNode>("OnNode");
    kx.Method<&Self::OnConnected>("OnConnected");
    kx.Method<&Self::OnDisconnected>("OnDisconnected");
    kx.Method<&Self::OnLoaded>("OnLoaded");
    kx.Method<&Self::OnReload>("OnReload");
KX_END()
KX_CLASS(XRModuleTests::kTestsImage, "XRModuleTests", "ScriptDescriptor", XRModuleTests::ScriptDescriptor, SubsystemDescriptor)
    kx.Flags(kKavexClassPublic);
KX_END()

namespace XRModuleTests
{
namespace
{
void RegisterInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
// A namespace-scope object, so its constructor hands the registration function over during static
// initialisation and no test has to call it.
StaticInitCleanupEntry gInternalCallsStaticInit(&RegisterInternalCalls, nullptr, 10);

// Takes the place of the analytics service while a test runs. It writes into the same log as the
// script handlers, so an unexpected event also breaks the tests that compare the whole of gSeen.
struct RecordingAnalytics : IAnalytics
{
    uint32_t SendEventWithParamsV1(const core::string& name, const char* parameters) override
    {
        // The parameters are kept as the raw JSON text, so a test compares the exact payload, for
        // example event xrSubsystemInfo {"id":"script-made"}.
        gSeen.push_back(std::string("event ") + name.c_str() + " " + parameters);
        return 1;
    }
};

// The smallest concrete XRSubsystem. The life-cycle methods do nothing because the tests need just
// its address and the managed wrapper it stores.
struct NativeInstance : XRSubsystem
{
    int32_t Initialize() override { return 0; }
    int32_t Start() override { return 0; }
    void Stop() override {}
    void Shutdown() override {}
    // Names the same managed class that NewInstance creates, so the native object and its wrapper
    // agree on the type.
    const char* GetManagedClass() const override { return "QuarnEngine.Experimental.XR.XRExampleSubsystem"; }
};

// Searches the XR module image alone. Classes of the VR module have to be looked up in their own
// image, as the last test does.
KavexClass* ClassOf(const char* nameSpace, const char* name)
{
    return KavexClassFromName(KavexFindImage(kXRModuleImage), nameSpace, name);
}

class XRModuleScriptTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion returns from SetUp at once, so without a domain none of the later
        // steps tries to load images or create objects.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        // Has to come before the class lookups and object creation below, since the XR, VR and
        // test classes belong to images named in this list.
        StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                                   {"QuarnEngine.CoreModule.dll", 2},
                                   {"QuarnEngine.VRModule.dll", 2},
                                   {kXRModuleImage, 2},
                                   {kTestsImage, 0}});
        gSeen.clear();
        // Hands out the address of a fixture member, which is why TearDown must take it back
        // before the fixture object is destroyed.
        SetIAnalytics(&m_Analytics);
        // The lists are static: every test starts from empty ones.
        ASSERT_EQ(Call(Registry("Internal_SubsystemInstances"), "Internal_ClearManagedInstances", {}), "");
        ASSERT_EQ(Call(Registry("Internal_SubsystemDescriptors"), "Internal_ClearManagedDescriptors", {}), "");
        // Internal_AddDescriptor puts script-made descriptors in this list, and the test that adds
        // one leaves it there. Emptying the list here keeps such a leftover out of a later count.
        Internal_SubsystemDescriptors::s_StandaloneSubsystemDescriptors->Clear();
        m_Listener = KavexObjectNew(gKavexClassSlot<Listener>);
    }
    void TearDown() override
    {
        // Done first, so no analytics event can reach m_Analytics once the fixture is going away.
        SetIAnalytics(nullptr);
        ObjectModelTest::TearDown();
    }

    static KavexClass* Registry(const char* name) { return ClassOf("QuarnEngine", name); }

    // The class name of what the static or instance method raised, "" when nothing.
    static std::string Call(KavexClass* klass, const char* name, std::initializer_list<void*> arguments, void* target = nullptr,
                            KavexObject** result = nullptr, std::string* message = nullptr)
    {
        KavexMethod* method = FindKavexMethod(klass, name);
        // No exception class has this text, so a method that was renamed or is missing fails the
        // caller's comparison and is never invoked through a null pointer.
        if (!method)
            return "no method";
        const ManagedCallResult call = CallManaged(method, target, arguments);
        // The value and the message are copied whatever the outcome, so the caller has to look at
        // the returned exception name before it uses the result. A bool or int comes back boxed
        // and must be unboxed.
        if (result)
            *result = call.value;
        if (message)
            *message = call.message;
        return call.exception;
    }

    // Makes a delegate of type Action whose target is m_Listener. The static_cast checks nothing
    // at run time, so the caller must pick an Action whose parameters match the named Listener
    // method. Keep the returned pointer, because the tests pass the same delegate to the remove
    // call.
    template <class Action>
    Action* Handler(const char* method)
    {
        return static_cast<Action*>(CorlibDelegateCreate(gKavexClassSlot<Action>, m_Listener, FindKavexMethod(gKavexClassSlot<Listener>, method)));
    }

    // Creates just the managed half. It has no native pointer until InitializeInstance attaches
    // one, and the SetHandle test relies on that.
    IntegratedSubsystem* NewInstance()
    {
        return static_cast<IntegratedSubsystem*>(KavexObjectNew(ClassOf("QuarnEngine.Experimental.XR", "XRExampleSubsystem")));
    }

    // Value arguments go to a managed call by address and objects go as themselves. That is why
    // &native, the address of the pointer parameter, is passed next to the plain instance pointer.
    std::string InitializeInstance(void* native, IntegratedSubsystem* instance)
    {
        return Call(Registry("Internal_SubsystemInstances"), "Internal_InitializeManagedInstance", {&native, instance});
    }

    RecordingAnalytics m_Analytics;
    // The target of the delegates that Handler makes. It also serves as an object that is neither
    // a descriptor nor a subsystem in the invalid cast tests.
    KavexObject* m_Listener = nullptr;
};

// The first add returns true and sends one analytics event. The second add of the same object
// returns false, sends nothing and leaves the count at 1.
TEST_F(XRModuleScriptTest, AddingADescriptorTwiceReportsItOnce)
{
    auto* descriptor = static_cast<ScriptDescriptor*>(KavexObjectNew(gKavexClassSlot<ScriptDescriptor>));
    descriptor->m_Id = KavexStringNew("script-made");
    KavexObject* result = nullptr;
    ASSERT_EQ(Call(Registry("Internal_SubsystemDescriptors"), "Internal_AddDescriptor", {descriptor}, nullptr, &result), "");
    // The managed bool arrives as a boxed object, and unboxing gives a pointer to the value inside
    // it.
    EXPECT_TRUE(*static_cast<bool*>(KavexObjectUnbox(result)));
    ASSERT_EQ(Call(Registry("Internal_SubsystemDescriptors"), "Internal_AddDescriptor", {descriptor}, nullptr, &result), "");
    EXPECT_FALSE(*static_cast<bool*>(KavexObjectUnbox(result)));
    EXPECT_EQ(gSeen, (std::vector<std::string>{R"(event xrSubsystemInfo {"id":"script-made"})"}));
    EXPECT_EQ(Internal_SubsystemDescriptors::s_StandaloneSubsystemDescriptors->get_Count(), 1);
}

TEST_F(XRModuleScriptTest, NativeDescriptorsGetTheirPointerThroughTheInterfaceAndLoseItWhenCleared)
{
    auto* descriptor = static_cast<IntegratedSubsystemDescriptor*>(
        KavexObjectNew(ClassOf("QuarnEngine.Experimental.XR", "XRPlaneSubsystemDescriptor")));
    // Only the address matters: the test compares pointers and never reads the int.
    int native = 0;
    void* pointer = &native;
    KavexClass* descriptors = Registry("Internal_SubsystemDescriptors");
    ASSERT_EQ(Call(descriptors, "Internal_InitializeManagedDescriptor", {&pointer, descriptor}), "");
    EXPECT_EQ(descriptor->m_Ptr, pointer);
    EXPECT_EQ(Internal_SubsystemDescriptors::s_IntegratedSubsystemDescriptors->get_Count(), 1);
    // Clearing has two effects to check: the list becomes empty, and the descriptor that was in it
    // loses its native pointer, so a script still holding the object sees null.
    ASSERT_EQ(Call(descriptors, "Internal_ClearManagedDescriptors", {}), "");
    EXPECT_EQ(descriptor->m_Ptr, nullptr);
    EXPECT_EQ(Internal_SubsystemDescriptors::s_IntegratedSubsystemDescriptors->get_Count(), 0);
}

TEST_F(XRModuleScriptTest, InitializingAnObjectThatIsNoDescriptorRaisesInvalidCastAndListsNothing)
{
    int native = 0;
    void* pointer = &native;
    // The listener is a valid managed object of the wrong class. The cast has to fail before
    // anything is added, otherwise the count below would be 1.
    EXPECT_EQ(Call(Registry("Internal_SubsystemDescriptors"), "Internal_InitializeManagedDescriptor", {&pointer, m_Listener}),
              "InvalidCastException");
    EXPECT_EQ(Internal_SubsystemDescriptors::s_IntegratedSubsystemDescriptors->get_Count(), 0);
}

// Two managed objects share one native pointer and a third has its own. This shows that removal by
// pointer detaches every holder of that pointer, not just the latest, while clearing detaches what
// is left.
TEST_F(XRModuleScriptTest, InstancesTakeTheNativeHandleAndAreDetachedByPointerOrAllAtOnce)
{
    NativeInstance shared, other;
    IntegratedSubsystem* first = NewInstance();
    IntegratedSubsystem* second = NewInstance();
    IntegratedSubsystem* third = NewInstance();
    ASSERT_EQ(InitializeInstance(&shared, first), "");
    ASSERT_EQ(InitializeInstance(&other, third), "");
    ASSERT_EQ(InitializeInstance(&shared, second), "");
    EXPECT_EQ(shared.GetManagedWrapper(), second); // the last SetHandle holds
    EXPECT_EQ(other.GetManagedWrapper(), third);

    // Both holders of the pointer go; the other stays.
    void* pointer = &shared;
    KavexClass* instances = Registry("Internal_SubsystemInstances");
    // Takes the list from three entries to one. The pointer is a value argument, so the address of
    // the local variable is passed.
    ASSERT_EQ(Call(instances, "Internal_RemoveInstanceByPtr", {&pointer}), "");
    EXPECT_EQ(first->m_Ptr, nullptr);
    EXPECT_EQ(second->m_Ptr, nullptr);
    EXPECT_EQ(third->m_Ptr, &other);
    EXPECT_EQ(Internal_SubsystemInstances::s_IntegratedSubsystems->get_Count(), 1);

    ASSERT_EQ(Call(instances, "Internal_ClearManagedInstances", {}), "");
    EXPECT_EQ(third->m_Ptr, nullptr);
    EXPECT_EQ(Internal_SubsystemInstances::s_IntegratedSubsystems->get_Count(), 0);
    // The calls above reset m_Ptr on the managed objects. The wrapper stored on the native side is
    // reset here, while both locals are still alive.
    shared.SetManagedWrapper(nullptr, true);
    other.SetManagedWrapper(nullptr, true);
}

TEST_F(XRModuleScriptTest, ClearingRaisesInvalidCastForAListedObjectThatIsNoSubsystem)
{
    // Puts the listener straight into the list, past the type check that
    // Internal_InitializeManagedInstance would make necessary to get around.
    Internal_SubsystemInstances::s_IntegratedSubsystems->Add(m_Listener);
    EXPECT_EQ(Call(Registry("Internal_SubsystemInstances"), "Internal_ClearManagedInstances", {}), "InvalidCastException");
    // The list must be emptied natively. SetUp asserts that Internal_ClearManagedInstances raises
    // nothing, so a listener left here would fail the set-up of the next test.
    Internal_SubsystemInstances::s_IntegratedSubsystems->Clear();
}

TEST_F(XRModuleScriptTest, SetHandleOnADetachedReceiverRaisesArgumentNullNamingTheReceiver)
{
    IntegratedSubsystem* detached = NewInstance();
    std::string message;
    // The same detached object is both receiver and argument. The exception must be about the
    // receiver, which the message check below confirms by its parameter name.
    EXPECT_EQ(Call(Registry("IntegratedSubsystem"), "SetHandle", {detached}, detached, nullptr, &message), "ArgumentNullException");
    EXPECT_NE(message.find("_quarn_self"), std::string::npos) << message;
}

TEST_F(XRModuleScriptTest, ReloadEventsReachAttachedHandlersOnly)
{
    KavexClass* manager = Registry("SubsystemManager");
    // With no handler attached, raising the event must do nothing rather than fail on an empty
    // delegate.
    EXPECT_EQ(Call(manager, "Internal_ReloadSubsystemsStarted", {}), "");
    EXPECT_TRUE(gSeen.empty());
    auto* handler = Handler<Events::QuarnActionOf<>>("OnReload");
    // Only the completed event gets a handler, so the started call that follows must add nothing
    // and the log ends with a single "reload". The accessor is found by exactly this spelling.
    ASSERT_EQ(Call(manager, "add_reloadSubsytemsCompleted", {handler}), "");
    EXPECT_EQ(Call(manager, "Internal_ReloadSubsystemsStarted", {}), "");
    EXPECT_EQ(Call(manager, "Internal_ReloadSubsystemsCompleted", {}), "");
    EXPECT_EQ(gSeen, (std::vector<std::string>{"reload"}));
    // The accessors are called without a target, so the event belongs to the class and not to an
    // object. A handler left attached would stay there for later tests.
    ASSERT_EQ(Call(manager, "remove_reloadSubsytemsCompleted", {handler}), "");
}

TEST_F(XRModuleScriptTest, ValueTypesCompareFieldByFieldAndHashAsCombined)
{
    const TrackableId a{1, 2}, same{1, 2}, swapped{2, 1};
    EXPECT_TRUE(a.Equals(same));
    EXPECT_FALSE(a.Equals(swapped));
    EXPECT_EQ(a.GetHashCode(), 1 ^ 2);
    // The 64-bit id folds its halves: the high half is 1 and the low half is 2, so 1 ^ 2 = 3. The
    // second id is 0 and leaves that unchanged.
    EXPECT_EQ((TrackableId{0x100000002ull, 0}).GetHashCode(), 3);

    // Equals(object) through the class: the same boxed type only.
    KavexObject* result = nullptr;
    KavexClass* idClass = gKavexClassSlot<TrackableId>;
    KavexObject* boxedSame = KavexValueBox(idClass, &same);
    KavexObject* boxedSwapped = KavexValueBox(idClass, &swapped);
    const Bone bone{1, 2};
    KavexObject* boxedOther = KavexValueBox(gKavexClassSlot<Bone>, &bone);
    TrackableId self = a;
    ASSERT_EQ(Call(idClass, "Equals", {boxedSame}, KavexValueBox(idClass, &self), &result), "");
    EXPECT_TRUE(*static_cast<bool*>(KavexObjectUnbox(result)));
    ASSERT_EQ(Call(idClass, "Equals", {boxedSwapped}, KavexValueBox(idClass, &self), &result), "");
    EXPECT_FALSE(*static_cast<bool*>(KavexObjectUnbox(result)));
    // The Bone holds the same numbers, 1 and 2, as the id. Only its type differs, so a comparison
    // of raw values alone would wrongly return true.
    ASSERT_EQ(Call(idClass, "Equals", {boxedOther}, KavexValueBox(idClass, &self), &result), "");
    EXPECT_FALSE(*static_cast<bool*>(KavexObjectUnbox(result)));
    ASSERT_EQ(Call(idClass, "ToString", {}, KavexValueBox(idClass, &self), &result), "");
    // Checks the length of the text and not its digits.
    EXPECT_EQ(KavexStringGetLength(reinterpret_cast<KavexString*>(result)), 33);

    // Bone: hash(device id) XOR (feature index << 1).
    const Bone boneValue{0x500000001ull, 3};
    ASSERT_EQ(Call(gKavexClassSlot<Bone>, "GetHashCode", {}, KavexValueBox(gKavexClassSlot<Bone>, &boneValue), &result), "");
    // With numbers: 5 ^ 1 = 4, 3 << 1 = 6, and 4 ^ 6 = 2.
    EXPECT_EQ(*static_cast<int32_t*>(KavexObjectUnbox(result)), (5 ^ 1) ^ (3 << 1));

    // A mesh result without references: CombineHash over id, 0, 0, status, attributes.
    const MeshGenerationResult mesh{TrackableId{1, 2}, nullptr, nullptr, 3, 4};
    ASSERT_EQ(Call(gKavexClassSlot<MeshGenerationResult>, "GetHashCode", {},
                   KavexValueBox(gKavexClassSlot<MeshGenerationResult>, &mesh), &result), "");
    // The innermost 3 is the hash of TrackableId{1, 2}, that is 1 ^ 2. The null references count
    // as 0 but still take their step, so leaving one out would change the result.
    EXPECT_EQ(*static_cast<int32_t*>(KavexObjectUnbox(result)), CombineHash(CombineHash(CombineHash(CombineHash(3, 0), 0), 3), 4));
    // Shows that the multiplication wraps at 32 bits. The expected side is computed unsigned,
    // where overflow is defined: 2^31 - 486187739 + 1 = 1661295910.
    EXPECT_EQ(CombineHash(0x7FFFFFFF, 1), static_cast<int32_t>(0x7FFFFFFFu * 486187739u + 1u));

    // Usages: names equal as text, types equal.
    const InputFeatureUsage trigger{KavexStringNew("Trigger"), 3};
    // A second string object with the same text, so equality has to come from the characters and
    // not from the reference.
    const InputFeatureUsage triggerAgain{KavexStringNew("Trigger"), 3};
    const InputFeatureUsage otherType{KavexStringNew("Trigger"), 4};
    KavexClass* usageClass = gKavexClassSlot<InputFeatureUsage>;
    InputFeatureUsage usageSelf = trigger;
    ASSERT_EQ(Call(usageClass, "Equals", {KavexValueBox(usageClass, &triggerAgain)}, KavexValueBox(usageClass, &usageSelf), &result), "");
    EXPECT_TRUE(*static_cast<bool*>(KavexObjectUnbox(result)));
    ASSERT_EQ(Call(usageClass, "Equals", {KavexValueBox(usageClass, &otherType)}, KavexValueBox(usageClass, &usageSelf), &result), "");
    EXPECT_FALSE(*static_cast<bool*>(KavexObjectUnbox(result)));
}

TEST_F(XRModuleScriptTest, TrackingEventsRaiseTheirOwnEventAndAnUnknownTypeRaisesArgumentException)
{
    auto* acquired = Handler<Events::QuarnActionOf<XRNodeState>>("OnNode");
    KavexClass* tracking = ClassOf("QuarnEngine.XR", "InputTracking");
    ASSERT_EQ(Call(tracking, "add_trackingAcquired", {acquired}), "");
    // Type 2 raises trackingAcquired. The same four locals are passed by address to each call, so
    // changing type is enough to select another event.
    int32_t type = 2;
    XRNode node = kXRNodeHead;
    uint64_t id = 77;
    bool tracked = true;
    EXPECT_EQ(Call(tracking, "InvokeTrackingEvent", {&type, &node, &id, &tracked}), "");
    // Type 0 belongs to another event, which has no handler here. The call succeeds and the log
    // keeps its single entry.
    type = 0;
    EXPECT_EQ(Call(tracking, "InvokeTrackingEvent", {&type, &node, &id, &tracked}), "");
    EXPECT_EQ(gSeen, (std::vector<std::string>{"node 3 77"}));
    // Matches none of the tracking events, so the call has to raise instead of passing silently.
    type = 5;
    EXPECT_EQ(Call(tracking, "InvokeTrackingEvent", {&type, &node, &id, &tracked}), "ArgumentException");
    ASSERT_EQ(Call(tracking, "remove_trackingAcquired", {acquired}), "");
}

TEST_F(XRModuleScriptTest, ConnectionsReportedInOneFrameReachScriptsConnectFirst)
{
    auto* connected = Handler<Events::QuarnActionOf<InputDevice>>("OnConnected");
    auto* disconnected = Handler<Events::QuarnActionOf<InputDevice>>("OnDisconnected");
    KavexClass* inputDevices = ClassOf("QuarnEngine.XR", "InputDevices");
    ASSERT_EQ(Call(inputDevices, "add_deviceConnected", {connected}), "");
    ASSERT_EQ(Call(inputDevices, "add_deviceDisconnected", {disconnected}), "");
    // Drops any registry an earlier test left behind, so the device below starts from a fresh
    // state.
    XRInputDeviceRegistry::Destroy();
    {
        // The inner block ends the lifetimes of the device and of the listener object before the
        // registry is destroyed again.
        XRInputDevices devices;
        XRInputDevice device(QuarnXRInputDeviceDefinition(MakeXRInputDeviceId(1, 9)));
        devices.OnDeviceConnected(&device);
        devices.OnDeviceDisconnected(&device);
        // Both reports come before this single frame update. Scripts must still see the connection
        // before the disconnection.
        devices.OnUpdate(kXRInputUpdateFrame);
    }
    XRInputDeviceRegistry::Destroy();
    // Built from the same two numbers as the device definition, so the expected text follows any
    // change in how ids are packed.
    const std::string id = std::to_string(MakeXRInputDeviceId(1, 9));
    EXPECT_EQ(gSeen, (std::vector<std::string>{"connected " + id, "disconnected " + id}));
    ASSERT_EQ(Call(inputDevices, "remove_deviceConnected", {connected}), "");
    ASSERT_EQ(Call(inputDevices, "remove_deviceDisconnected", {disconnected}), "");
}

TEST_F(XRModuleScriptTest, TheVRModuleAnnouncesTheLoadedDeviceAndAnswersWhetherXRIsEnabled)
{
    KavexClass* device = KavexClassFromName(KavexFindImage("QuarnEngine.VRModule.dll"), "QuarnEngine.XR", "XRDevice");
    KavexString* name = KavexStringNew("testxr");
    // Raised before a handler is attached: it must neither raise an exception nor leave an entry
    // in the log.
    EXPECT_EQ(Call(device, "InvokeDeviceLoaded", {name}), "");
    auto* handler = Handler<Events::QuarnActionOf<KavexString*>>("OnLoaded");
    ASSERT_EQ(Call(device, "add_deviceLoaded", {handler}), "");
    EXPECT_EQ(Call(device, "InvokeDeviceLoaded", {name}), "");
    EXPECT_EQ(gSeen, (std::vector<std::string>{"loaded 6"}));
    ASSERT_EQ(Call(device, "remove_deviceLoaded", {handler}), "");

    KavexObject* result = nullptr;
    // XRSettings is in the VR module's image, so the ClassOf helper would not find it.
    KavexClass* settings = KavexClassFromName(KavexFindImage("QuarnEngine.VRModule.dll"), "QuarnEngine.XR", "XRSettings");
    ASSERT_EQ(Call(settings, "get_enabled", {}, nullptr, &result), "");
    EXPECT_FALSE(*static_cast<bool*>(KavexObjectUnbox(result)));
}
} // namespace
} // namespace XRModuleTests
