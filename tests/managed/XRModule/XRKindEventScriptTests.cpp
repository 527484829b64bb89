// The native XR kinds' events reaching script handlers: each raiser runs on
// the instance's managed wrapper and hands the handler the record the kind
// passed, with the raising subsystem.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "managed/corlib/CorlibDelegates.h"
#include "managed/XRModule/XRModuleTypes.h"
#include "Modules/XR/Subsystems/XRKindEvents.h"
#include "Modules/XR/XRSubsystem.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace XRKindEventTests
{
using namespace QuarnEngine;
using namespace QuarnEngine::Experimental::XR;

// The class registrations below and the assembly list in SetUp both use this name. They have to
// agree, or Listener would not belong to an image the manager was given.
inline constexpr char kTestsImage[] = "XRKindEventTests.dll";
// Written by the handlers and read by the tests. It is a global because the handlers run on a
// managed object that has no link back to the fixture.
std::vector<std::string> gSeen;
KavexObject* gRaisedBy = nullptr;

// The event arguments as the handlers receive them.
struct PlaneArgs
{
    KavexObject* subsystem;
    BoundedPlane plane;
};
// Unlike the other argument structs this one ends with the subsystem. The handlers take these
// structs by value, so field order and types have to match what the event passes, or the fields
// would be read from the wrong places.
struct ReferencePointArgs
{
    ReferencePoint point;
    int32_t previousState;
    XRPose previousPose;
    KavexObject* subsystem;
};
struct SessionArgs
{
    KavexObject* subsystem;
    int32_t state;
};
struct NavigationArgs
{
    KavexObject* subsystem;
    NativeGestureNavigationEvent event;
};

struct Listener : KavexObject
{
    void OnPlane(PlaneArgs args)
    {
        gRaisedBy = args.subsystem;
        // std::to_string prints a float with six decimals, so an id of 41 and a height of 4 are
        // seen as "plane 41 4.000000".
        gSeen.push_back("plane " + std::to_string(args.plane.m_Id.m_SubId1) + " " + std::to_string(args.plane.m_Size.y));
    }
    void OnPoint(ReferencePointArgs args)
    {
        gRaisedBy = args.subsystem;
        // Takes one value from each part of the arguments, so a shift in the layout of the point,
        // the state or the pose changes the text.
        gSeen.push_back("point " + std::to_string(args.point.m_Id.m_SubId2) + " " + std::to_string(args.point.m_TrackingState) + " from " +
                        std::to_string(args.previousState) + " at " + std::to_string(args.previousPose.m_Position.x));
    }
    void OnSession(SessionArgs args)
    {
        gRaisedBy = args.subsystem;
        gSeen.push_back("session " + std::to_string(args.state));
    }
    void OnNavigation(NavigationArgs args)
    {
        gRaisedBy = args.subsystem;
        gSeen.push_back("navigation " + std::to_string(args.event.m_Payload[0]) + " " + std::to_string(args.event.m_Payload[71]));
    }
    // Without arguments there is no subsystem to note, so gRaisedBy stays as it was.
    void OnBoundary() { gSeen.push_back("boundary"); }
};
} // namespace XRKindEventTests

// Registers one argument struct as a sealed managed value type. The managed name is made from the
// struct's own name by #Name, so renaming the struct renames the class too.
#define XR_KIND_EVENT_TEST_VALUE(Name)                                                                                  \
    KX_CLASS(XRKindEventTests::kTestsImage, "XRKindEventTests", #Name, XRKindEventTests::Name, System::ValueType)      \
        kx.Flags(kKavexClassPublic | kKavexClassSealed);                                                                \
    KX_END()
XR_KIND_EVENT_TEST_VALUE(PlaneArgs)
XR_KIND_EVENT_TEST_VALUE(ReferencePointArgs)
XR_KIND_EVENT_TEST_VALUE(SessionArgs)
XR_KIND_EVENT_TEST_VALUE(NavigationArgs)
KX_CLASS(XRKindEventTests::kTestsImage, "XRKindEventTests", "Listener", XRKindEventTests::Listener, KavexObject)
    kx.Flags(kKavexClassPublic);
    // The names given here are the ones the event cases look up in their handler column.
    kx.Method<&Self::OnPlane>("OnPlane");
    kx.Method<&Self::OnPoint>("OnPoint");
    kx.Method<&Self::OnSession>("OnSession");
    kx.Method<&Self::OnNavigation>("OnNavigation");
    kx.Method<&Self::OnBoundary>("OnBoundary");
KX_END()

namespace XRKindEventTests
{
namespace
{
using QuarnEngine::kXRModuleImage;

// The least a native subsystem needs for these tests. The lifecycle methods do nothing because the
// events are raised directly on the instance, without starting it.
struct NativeInstance : XRSubsystem
{
    explicit NativeInstance(const char* managedClass) : m_ManagedClass(managedClass) {}
    int32_t Initialize() override { return 0; }
    int32_t Start() override { return 0; }
    void Stop() override {}
    void Shutdown() override {}
    const char* GetManagedClass() const override { return m_ManagedClass; }
    // Borrowed, not copied: the text has to outlive the instance. The table test therefore
    // declares its string before the native object, which makes the string go last.
    const char* m_ManagedClass;
};

struct EventCase
{
    const char* className;
    const char* adder;
    const char* handler;
};

class XRKindEventScriptTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kXRModuleImage, 2}, {kTestsImage, 0}});
        gSeen.clear();
        gRaisedBy = nullptr;
        // Created after the manager has been given the test image, which holds the Listener class.
        m_Listener = KavexObjectNew(gKavexClassSlot<Listener>);
    }

    // A native instance of the kind whose managed wrapper has the handler attached.
    KavexObject* Attach(NativeInstance& native, const EventCase& event)
    {
        KavexClass* klass = KavexClassFromName(KavexFindImage(kXRModuleImage), "QuarnEngine.Experimental.XR", event.className);
        auto* wrapper = static_cast<IntegratedSubsystem*>(KavexObjectNew(klass));
        // The native pointer is a value argument and goes in by address, while the wrapper is
        // passed as the object itself. The call ties the two together and has to come before an
        // event is raised, since the raise finds the handlers through the wrapper.
        void* pointer = &native;
        KavexClass* instances = KavexClassFromName(KavexFindImage(kXRModuleImage), "QuarnEngine", "Internal_SubsystemInstances");
        EXPECT_EQ(CallManaged(FindKavexMethod(instances, "Internal_InitializeManagedInstance"), nullptr, {&pointer, wrapper}).exception, "");
        KavexMethod* adder = FindKavexMethod(klass, event.adder);
        // The delegate's class is read from the adder's own parameter, so one helper serves events
        // of different handler types. The handler is bound to the shared listener.
        System::Delegate* handler = CorlibDelegateCreate(KavexTypeGetClass(KavexMethodGetParam(adder, 0)), m_Listener,
                                                         FindKavexMethod(gKavexClassSlot<Listener>, event.handler));
        EXPECT_EQ(CallManaged(adder, wrapper, {handler}).exception, "");
        return wrapper;
    }

    void TearDown() override
    {
        // The native instances are locals of the test bodies and are gone by now, so the managed
        // side must drop the wrappers made for them. This happens before the base teardown, while
        // managed calls can still be made.
        KavexClass* instances = KavexClassFromName(KavexFindImage(kXRModuleImage), "QuarnEngine", "Internal_SubsystemInstances");
        EXPECT_EQ(CallManaged(FindKavexMethod(instances, "Internal_ClearManagedInstances"), nullptr).exception, "");
        ObjectModelTest::TearDown();
    }

    KavexObject* m_Listener = nullptr;
};

TEST_F(XRKindEventScriptTest, RecordAndEnumArgumentsReachTheHandlerWithTheRaisingWrapper)
{
    // Neighbouring fields get different numbers, 41 and 42 or 2 and 4, so reading the wrong one
    // shows up in the text.
    BoundedPlane plane{};
    plane.m_Id = {41, 42};
    plane.m_Size = {2.0f, 4.0f};
    ReferencePoint point{};
    point.m_Id = {7, 8};
    point.m_TrackingState = kTrackingStateTracking;
    XRPose previousPose{};
    previousPose.m_Position.x = 1.5f;
    NativeGestureNavigationEvent navigation{};
    navigation.m_Payload[0] = 3;
    navigation.m_Payload[71] = 9; // the record's last byte
    // The lambdas hold the records above by reference and pass their addresses. This works because
    // the records live until the end of the test, after the last raise.
    struct RaisedCase
    {
        EventCase event;
        std::function<void(XRSubsystem&)> raise;
        const char* seen;
    };
    using Argument = XRKindEventArgument;
    const RaisedCase cases[] = {
        {{"XRPlaneSubsystem", "add_PlaneAdded", "OnPlane"},
         [&](XRSubsystem& native) { RaiseXRKindEvent(native, "InvokePlaneAddedEvent", {Argument::Pointer(&plane)}); },
         "plane 41 4.000000"},
        {{"XRPlaneSubsystem", "add_PlaneRemoved", "OnPlane"},
         [&](XRSubsystem& native) { RaiseXRKindEvent(native, "InvokePlaneRemovedEvent", {Argument::Pointer(&plane)}); },
         "plane 41 4.000000"},
        {{"XRReferencePointSubsystem", "add_ReferencePointUpdated", "OnPoint"},
         [&](XRSubsystem& native) {
             // Records are passed by pointer and the enum as an int, in the order point, previous
             // state, previous pose. In "point 8 1 from 2 at 1.500000" 8 is the second half of the
             // id, 1 the tracking state, 2 the previous state and 1.5 the pose's x.
             RaiseXRKindEvent(native, "InvokeReferencePointUpdatedEvent",
                              {Argument::Pointer(&point), Argument::Int(kTrackingStateUnavailable), Argument::Pointer(&previousPose)});
         },
         "point 8 1 from 2 at 1.500000"},
        {{"XRSessionSubsystem", "add_TrackingStateChanged", "OnSession"},
         [](XRSubsystem& native) { RaiseXRKindEvent(native, "InvokeTrackingStateChangedEvent", {Argument::Int(2)}); },
         "session 2"},
        {{"XRGestureSubsystem", "add_NavigationChanged", "OnNavigation"},
         [&](XRSubsystem& native) { RaiseXRKindEvent(native, "InvokeNavigationChanged", {Argument::Pointer(&navigation)}); },
         "navigation 3 9"},
    };
    for (const RaisedCase& raised : cases)
    {
        SCOPED_TRACE(raised.event.adder);
        // Emptied for each case, so that the exact comparison below also catches a handler that
        // runs twice or an event that reaches the wrong one.
        gSeen.clear();
        gRaisedBy = nullptr;
        const std::string managedClass = "QuarnEngine.Experimental.XR." + std::string(raised.event.className);
        NativeInstance native(managedClass.c_str());
        KavexObject* wrapper = Attach(native, raised.event);
        raised.raise(native);
        EXPECT_EQ(gSeen, (std::vector<std::string>{raised.seen}));
        // The handler must get the very wrapper that Attach made, not merely an object of the same
        // class.
        EXPECT_EQ(gRaisedBy, wrapper);
        // Detaches the wrapper while the native object still exists; it is destroyed at the end of
        // this pass through the loop.
        native.SetManagedWrapper(nullptr, true);
    }
}

TEST_F(XRKindEventScriptTest, AParameterlessEventReachesItsHandlerAndAnInstanceWithoutWrapperRaisesNothing)
{
    NativeInstance native("QuarnEngine.Experimental.XR.XRExperienceSubsystem");
    // The returned wrapper is not needed, because this handler receives no subsystem to compare it
    // with.
    Attach(native, {"XRExperienceSubsystem", "add_boundaryChanged", "OnBoundary"});
    RaiseXRKindEvent(native, "InvokeBoundaryChanged");
    EXPECT_EQ(gSeen, (std::vector<std::string>{"boundary"}));
    native.SetManagedWrapper(nullptr, true);
    // With the wrapper detached the raise has to return quietly. The list is left uncleared on
    // purpose: still a single "boundary" shows that the second raise added nothing.
    RaiseXRKindEvent(native, "InvokeBoundaryChanged");
    EXPECT_EQ(gSeen, (std::vector<std::string>{"boundary"}));
}
} // namespace
} // namespace XRKindEventTests
