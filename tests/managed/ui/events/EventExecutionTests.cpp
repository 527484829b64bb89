// Delivery of UI events to the handlers of one object and up its parents.
#include <gtest/gtest.h>
#include "managed/ui/events/EventExecution.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "tests/managed/ui/UITestSupport.h"
#include "tests/Support/LogCapture.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;
namespace Execution = UI::EventExecution;

// Delivery is tested from both ends: the return value of the Execution call, and the lines the
// handlers push to the shared UIEventLog. That log gathers over a whole test, so a test with
// several steps clears it between them.
class EventExecutionTest : public UITest
{
protected:
    UI::PointerEventData* NewPointer()
    {
        auto* data = static_cast<UI::PointerEventData*>(KavexObjectNew(gKavexClassSlot<UI::PointerEventData>));
        data->ctor(nullptr);
        return data;
    }
    static void SetEnabled(LoggingHandler* handler, bool enabled)
    {
        // The enabled flag belongs to the native behaviour, so it is reached through the pointer
        // cached in the managed wrapper.
        static_cast<KavexBehaviour*>(Scripting::GetCachedPtrFromScriptingWrapper(handler))->SetEnabled(enabled);
    }
};

TEST_F(EventExecutionTest, ExecuteCallsEveryActiveHandlerAndLogsWhatOneThrows)
{
    ::GameObject* target = NewObject("Target");
    // The handler that throws comes first, so that "click last" in the log proves the exception
    // did not end the delivery.
    AddHandler(*target, "first")->m_Throws = true;
    SetEnabled(AddHandler(*target, "disabled"), false);
    AddHandler(*target, "last");
    ScopedLogCapture log;
    // The result is true although one handler threw and one was disabled.
    EXPECT_TRUE(Execution::Execute(Managed(target), NewPointer(), Execution::pointerClickHandler));
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"click first", "click last"}));
    EXPECT_EQ(log.CountContaining("handler failed"), 1u);

    UIEventLog().clear();
    ::GameObject* inactive = NewObject("Inactive", nullptr, false);
    AddHandler(*inactive, "hidden");
    // An inactive object has a handler but gets no event; it gives the same false as a null
    // target.
    EXPECT_FALSE(Execution::Execute(Managed(inactive), NewPointer(), Execution::pointerClickHandler));
    EXPECT_FALSE(Execution::Execute(nullptr, NewPointer(), Execution::pointerClickHandler));
    EXPECT_TRUE(UIEventLog().empty());
}

TEST_F(EventExecutionTest, AnEnabledBehaviourAndAnyOtherComponentOfTheInterfaceAreSentTo)
{
    ::GameObject* target = NewObject("Target");
    LoggingHandler* enabled = AddHandler(*target, "enabled");
    LoggingHandler* disabled = AddHandler(*target, "disabled");
    SetEnabled(disabled, false);
    // This component is allocated but not attached to an object. With no enabled state to ask
    // about, the interface alone decides whether it is sent to.
    auto* component = static_cast<ComponentClickHandler*>(KavexObjectNew(gKavexClassSlot<ComponentClickHandler>));
    const struct
    {
        const char* name;
        QuarnEngine::Component* component;
        KavexClass* interfaceClass;
        bool sent;
    } cases[] = {
        {"enabled behaviour", enabled, gKavexClassSlot<UI::IPointerClickHandler>, true},
        {"disabled behaviour", disabled, gKavexClassSlot<UI::IPointerClickHandler>, false},
        {"plain component", component, gKavexClassSlot<UI::IPointerClickHandler>, true},
        {"plain component, other interface", component, gKavexClassSlot<UI::ISelectHandler>, false},
        {"none", nullptr, gKavexClassSlot<UI::IPointerClickHandler>, false},
    };
    // One function answers for the whole table, including the null component, which must give
    // false rather than fail.
    for (const auto& c : cases)
        EXPECT_EQ(Execution::ShouldSendToComponent(c.component, c.interfaceClass), c.sent) << c.name;
}

TEST_F(EventExecutionTest, AFunctorGivenTheWrongRecordLogsAnArgumentErrorNamingBothTypes)
{
    ::GameObject* target = NewObject("Target");
    AddHandler(*target, "only");
    auto* plain = static_cast<UI::BaseEventData*>(KavexObjectNew(gKavexClassSlot<UI::BaseEventData>));
    plain->ctor(nullptr);
    ScopedLogCapture log;
    // Still true: the object had a handler to send to. The type check fails inside the functor, so
    // the handler itself is not reached and the event log stays empty.
    EXPECT_TRUE(Execution::Execute(Managed(target), plain, Execution::pointerClickHandler));
    EXPECT_TRUE(UIEventLog().empty());
    // Both names are expected once; the first is the type that was passed, the second the type the
    // click functor needs.
    EXPECT_EQ(log.CountContaining("BaseEventData"), 1u);
    EXPECT_EQ(log.CountContaining("PointerEventData"), 1u);
}

TEST_F(EventExecutionTest, HierarchyDeliveryStopsAtTheFirstAncestorThatHandlesEvenWhenAHandlerNestsAnother)
{
    ::GameObject* grandparent = NewObject("Grandparent");
    AddHandler(*grandparent, "grandparent");
    ::GameObject* parent = NewObject("Parent", grandparent);
    LoggingHandler* parentHandler = AddHandler(*parent, "parent");
    ::GameObject* child = NewObject("Child", parent);

    // The child has no handler, so the walk climbs one level and returns the parent. The
    // grandparent could handle the click too, but its line must not appear.
    EXPECT_EQ(Execution::ExecuteHierarchy(Managed(child), NewPointer(), Execution::pointerClickHandler), Managed(parent));
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"click parent"}));
    // GetEventHandler looks up the same ancestor without delivering anything.
    EXPECT_EQ(Execution::GetEventHandler(Managed(child), gKavexClassSlot<UI::IPointerClickHandler>), Managed(parent));
    EXPECT_EQ(Execution::GetEventHandler(nullptr, gKavexClassSlot<UI::IPointerClickHandler>), nullptr);

    // The parent's handler delivers again from its own object: the outer walk keeps its chain.
    UIEventLog().clear();
    // A depth of 1 lets the handler start one more delivery from inside the first. If the two
    // walks shared one chain without care, the outer one could lose its place; here it still
    // returns the parent and the grandparent stays silent.
    parentHandler->m_NestedHierarchyDepth = 1;
    EXPECT_EQ(Execution::ExecuteHierarchy(Managed(child), NewPointer(), Execution::pointerClickHandler), Managed(parent));
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"click parent", "click parent"}));
}

TEST_F(EventExecutionTest, SteadyDeliveryAllocatesNoManagedMemory)
{
    ::GameObject* root = NewObject("Root");
    AddHandler(*root, "root");
    ::GameObject* leaf = NewObject("Leaf", NewObject("Middle", root));
    // One record is used for all deliveries, so that its own allocation falls outside the measured
    // part.
    UI::PointerEventData* data = NewPointer();
    // These warm-up rounds let whatever is created on first use come into being before the count
    // is taken.
    for (int32_t i = 0; i < 3; ++i)
        Execution::ExecuteHierarchy(Managed(leaf), data, Execution::pointerClickHandler);
    const uint64_t before = KavexGCGetThreadAllocationCount();
    for (int32_t i = 0; i < 20; ++i)
        Execution::ExecuteHierarchy(Managed(leaf), data, Execution::pointerClickHandler);
    // Twenty walks from Leaf over Middle to Root, each with a handler call at the end, must leave
    // the thread's allocation count unchanged.
    EXPECT_EQ(KavexGCGetThreadAllocationCount() - before, 0u);
}
} // namespace UITests
