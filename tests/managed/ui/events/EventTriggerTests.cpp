// The event trigger: a new entry's defaults, the entries one event runs and
// their order, the list made on the first event, and a callback that raises.
#include <gtest/gtest.h>
#include "managed/ui/events/EventExecution.h"
#include "managed/ui/events/EventTrigger.h"
#include "tests/managed/ui/controls/ControlTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

// Triggers are filled with entries whose callbacks write to UIEventLog, then sent events through
// EventExecution or by calling a handler method directly. The log shows which entries ran and in
// what order.
class EventTriggerTest : public ControlTest
{
protected:
    UI::EventTrigger* NewTrigger()
    {
        ::GameObject* object = NewPlacedRect("Trigger", nullptr, Vector2f(20.0f, 20.0f));
        auto* trigger = AddScript<UI::EventTrigger>(*object, UI::kUIImage, "QuarnEngine.EventSystems", "EventTrigger");
        // The object is activated once the trigger is on it, so the trigger is enabled with its
        // object. This does not make the entry list, which a later test relies on.
        object->Activate();
        return trigger;
    }
    // An entry of the type whose callback logs "TAG record" (a tag starting with '!' raises too).
    static ValueLogger* AddEntry(UI::EventTrigger* trigger, int32_t type, const char* tag)
    {
        UI::EventTriggerEntry* entry = NewEntry();
        entry->eventID = type;
        // A new trigger has no list yet; get_triggers makes it, so the entry can be added straight
        // away.
        trigger->get_triggers()->Add(entry);
        // The logger is returned so that a test can change what the callback does after it is
        // wired up.
        return LogValues<UI::BaseEventData*>(entry->callback, tag, "OnRecord");
    }
    static UI::EventTriggerEntry* NewEntry()
    {
        auto* entry = static_cast<UI::EventTriggerEntry*>(KavexObjectNew(gKavexClassSlot<UI::EventTriggerEntry>));
        entry->ctor();
        return entry;
    }
    bool Click(UI::EventTrigger* trigger)
    {
        // Goes through Execute and not OnPointerClick, since it is Execute that catches and logs
        // what a callback raises.
        return UI::EventExecution::Execute(GameObjectOfComponent(trigger), Pointer(QuarnEngine::Vector2(0.0f, 0.0f)),
                                           UI::EventExecution::pointerClickHandler);
    }
};

TEST_F(EventTriggerTest, ANewEntryIsAClickEntryWithACallbackWithoutListeners)
{
    UI::EventTriggerEntry* entry = NewEntry();
    EXPECT_EQ(entry->eventID, UI::kTriggerPointerClick);
    ASSERT_NE(entry->callback, nullptr);
    // With no listeners the null record is not looked at, so invoking is harmless and logs
    // nothing.
    entry->callback->Invoke(nullptr);
    EXPECT_TRUE(UIEventLog().empty());
}

TEST_F(EventTriggerTest, AnEventRunsTheEntriesOfItsTypeInListOrder)
{
    UI::EventTrigger* trigger = NewTrigger();
    AddEntry(trigger, UI::kTriggerPointerClick, "first");
    // The entry of another type sits between the two click entries: it must be skipped without
    // ending the walk.
    AddEntry(trigger, UI::kTriggerPointerDown, "down");
    AddEntry(trigger, UI::kTriggerPointerClick, "second");
    EXPECT_TRUE(Click(trigger));
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"first record", "second record"}));

    UIEventLog().clear();
    trigger->OnPointerDown(Pointer(QuarnEngine::Vector2(0.0f, 0.0f)));
    // No entry has the submit type, so this call adds nothing; the only line comes from
    // OnPointerDown.
    trigger->OnSubmit(Pointer(QuarnEngine::Vector2(0.0f, 0.0f)));
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"down record"}));
    // Both getters give the same list object, not a copy, so entries added through one are seen
    // through the other.
    EXPECT_EQ(trigger->get_delegates(), trigger->get_triggers());
}

TEST_F(EventTriggerTest, ATriggerWithoutEntriesMakesItsEmptyListOnTheFirstEvent)
{
    UI::EventTrigger* trigger = NewTrigger();
    ASSERT_EQ(trigger->m_Delegates, nullptr);
    // The click counts as handled because the trigger takes the event, even with no entry to run.
    EXPECT_TRUE(Click(trigger));
    ASSERT_NE(trigger->m_Delegates, nullptr);
    EXPECT_EQ(trigger->m_Delegates->get_Count(), 0);
    EXPECT_TRUE(UIEventLog().empty());
}

TEST_F(EventTriggerTest, ARaisingOrListShorteningCallbackEndsTheDeliveryAndTheDeliveryLogsIt)
{
    // Two ways for the first callback to cut the delivery short: raising itself, or emptying the
    // list so that the trigger's own step to the next entry goes out of range.
    const struct
    {
        const char* what;
        bool clearsList;
        const char* logged;
    } cases[] = {
        {"raises", false, "callback failed"},
        {"shortens the list", true, "out of range"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        UIEventLog().clear();
        UI::EventTrigger* trigger = NewTrigger();
        // The leading '!' makes the logger raise after it has written its line, so the tag shows
        // up in the log in both cases.
        ValueLogger* first = AddEntry(trigger, UI::kTriggerPointerClick, c.clearsList ? "clearing" : "!raising");
        AddEntry(trigger, UI::kTriggerPointerClick, "later");
        if (c.clearsList)
            KavexGCWriteBarrier(&first->m_ClearsList, reinterpret_cast<UI::ObjectList*>(trigger->get_triggers()));
        ScopedLogCapture log;
        // The return value stays true: an error inside the trigger is logged by the delivery and
        // does not count as unhandled.
        EXPECT_TRUE(Click(trigger));
        EXPECT_EQ(log.CountContaining(c.logged), 1u);
        // The entry "later" has the same type and would have run next, so its absence shows that
        // the delivery ended.
        EXPECT_EQ(UIEventLog(), (std::vector<std::string>{c.clearsList ? "clearing record" : "!raising record"}));
    }
}
} // namespace UITests
