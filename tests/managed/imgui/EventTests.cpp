// QuarnEngine.Event from script code: events from key strings, equality and
// hashing as map keys, Use on passes that are not meant to be used, and the
// master event made current for a display.
#include "Modules/IMGUI/GUIState.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/imgui/IMGUIScriptTestSupport.h"

namespace IMGUIScriptTests
{
namespace
{
using namespace QuarnEngine;

// Drives Event through managed calls and direct C++ calls, and compares the script object with the
// native event behind its m_Ptr. Keyboard is the common source of key events: it calls the managed
// KeyboardEvent, expects no exception and returns the event. Log captures are opened just before
// the call under test, so their counts cover that call and what follows it.
class EventScriptTest : public IMGUIScriptTest
{
protected:
    static Event* Keyboard(const char* key)
    {
        const ManagedCallResult result = CallManaged(Method<Event>("KeyboardEvent", 1), nullptr, {key ? KavexStringNew(key) : nullptr});
        EXPECT_EQ(result.exception, "") << key;
        return static_cast<Event*>(result.value);
    }
};

TEST_F(EventScriptTest, KeyStringsGiveKeyDownEventsWithTheirKeyCharacterAndModifiers)
{
    constexpr int32_t kAllFour = kModifierShift | kModifierControl | kModifierAlt | kModifierCommand;
    // The prefixes # ^ & % stand for Shift, Control, Alt and Command. The name after them is
    // matched without regard to case, so "A" gives 97 with u'a' and no Shift, and "^LEFT" finds
    // the same key as "left". An arrow name adds FunctionKey by itself, while "pageup" does not.
    // An empty or null string still gives a KeyDown event, with nothing set.
    const struct
    {
        const char* key;
        int32_t keyCode;
        char16_t character;
        int32_t modifiers;
    } cases[] = {
        {"", 0, 0, 0},
        {nullptr, 0, 0, 0},
        {"#a", 97, 0, kModifierShift},             // a modifier clears the character
        {"a", 97, u'a', 0},
        {"A", 97, u'a', 0},
        {"#^&%left", 276, 0, kAllFour | kModifierFunctionKey},
        {"^LEFT", 276, 0, kModifierControl | kModifierFunctionKey},
        {"[5]", 261, u'5', 0},
        {"equals", 272, u'=', 0},
        {"%return", 13, u'\n', kModifierCommand}, // the row clears FunctionKey
        {"tab", 9, 0, 0},
        {"space", 32, u' ', 0},
        {"pageup", 280, 0, 0},                     // a key code's own name
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key ? c.key : "(null)");
        Event* event = Keyboard(c.key);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->get_type(), kEventKeyDown);
        EXPECT_EQ(event->get_keyCode(), c.keyCode);
        EXPECT_EQ(event->get_character(), c.character);
        EXPECT_EQ(event->get_modifiers(), c.modifiers);
    }
}

TEST_F(EventScriptTest, AnUnknownKeyNameLogsAnErrorAndKeepsNoKeyCode)
{
    ScopedLogCapture capture;
    Event* event = Keyboard("#nosuchkey");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->get_keyCode(), 0);
    // The prefix is read before the name is looked up, so Shift stays although no key was found.
    EXPECT_EQ(event->get_modifiers(), kModifierShift);
    ASSERT_EQ(capture.Count(), 1u);
    // The message quotes the whole string with its prefix, not just the unknown name.
    EXPECT_NE(capture.Entry(0).message.find("#nosuchkey"), std::string::npos) << capture.Entry(0).message;
}

TEST_F(EventScriptTest, EventsDifferingOnlyInCapsLockAreEqualAndHashAlikeWhileRepaintsEqualOnlyThemselves)
{
    Event* a = Keyboard("a");
    Event* capsA = Keyboard("a");
    // The event had no modifiers, so CapsLock is now the one difference between the two.
    capsA->set_modifiers(kModifierCapsLock);
    EXPECT_TRUE(a->Equals(capsA));
    // Events that compare equal must hash alike, or a map keyed by events would miss them.
    EXPECT_EQ(a->GetHashCode(), capsA->GetHashCode());
    EXPECT_FALSE(a->Equals(Keyboard("#a")));
    EXPECT_FALSE(a->Equals(Keyboard("b")));
    EXPECT_FALSE(a->Equals(nullptr));
    EXPECT_FALSE(a->Equals(NewGUIContent())) << "another class";

    // Two Repaint events with the same contents are still unequal: for this type only identity
    // counts.
    Event* repaint = NewEvent();
    repaint->set_type(kEventRepaint);
    Event* other = NewEvent();
    other->set_type(kEventRepaint);
    EXPECT_FALSE(repaint->Equals(other));
    EXPECT_TRUE(repaint->Equals(repaint));
    EXPECT_EQ(Utf8(repaint->ToString()), "Repaint");
    EXPECT_NE(Utf8(a->ToString()).find("KeyCode:97"), std::string::npos) << Utf8(a->ToString());
}

TEST_F(EventScriptTest, UseOnALayoutEventWarnsOnceAndStillUsesIt)
{
    Event* event = NewEvent();
    event->set_type(kEventLayout);
    ScopedLogCapture capture;
    EXPECT_EQ(CallManaged(Method<Event>("Use", 0), event).exception, "");
    // The warning does not stop the call: the event becomes Used all the same.
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_EQ(event->get_rawType(), kEventUsed);

    // The same event is given a new type, since the first Use left it Used. The capture is still
    // open, so a count that stays at 1 means nothing was added.
    event->set_type(kEventMouseDown);
    EXPECT_EQ(CallManaged(Method<Event>("Use", 0), event).exception, "");
    EXPECT_EQ(capture.Count(), 1u) << "other types are used without a word";
    EXPECT_EQ(event->get_rawType(), kEventUsed);
}

TEST_F(EventScriptTest, TheMasterEventIsMadeOnceAndBecomesCurrentWithItsDisplay)
{
    Event::Internal_MakeMasterEventCurrent(3);
    Event* master = Current();
    ASSERT_NE(master, nullptr);
    // The display's GUI state holds the native event, not the script object, so it is compared
    // with m_Ptr.
    EXPECT_EQ(IMGUI::GetGUIStateForDisplay(3)->currentEvent, master->m_Ptr);
    EXPECT_EQ(static_cast<InputEvent*>(master->m_Ptr)->displayIndex, 3);

    // Asking for another display must reuse the same script object and only change its display
    // index, here from 3 to 5.
    Event::Internal_MakeMasterEventCurrent(5);
    EXPECT_EQ(Current(), master) << "one master event for every pass";
    EXPECT_EQ(static_cast<InputEvent*>(master->m_Ptr)->displayIndex, 5);
    EXPECT_EQ(IMGUI::GetGUIStateForDisplay(5)->currentEvent, master->m_Ptr);
}
} // namespace
} // namespace IMGUIScriptTests
