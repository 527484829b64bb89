// Toggles and their groups: what a click, turning one on, the silent
// setter, switching all off and a strict group's start leave on and which
// events fire; the check mark's fade; an unregistered toggle; a destroyed
// one; and a toggle moved to another group.
#include <gtest/gtest.h>
#include <functional>
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "managed/ui/core/ColorTween.h"
#include "managed/ui/events/TweenRunner.h"
#include "tests/managed/ui/controls/ControlTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

// Sets up live groups and toggles, then calls their handlers directly. Results are read from three
// places: get_isOn, the shared UI event log and the alpha on the check mark's canvas renderer.
class ToggleTest : public ControlTest
{
protected:
    UI::ToggleGroup* NewGroup(bool allowSwitchOff)
    {
        ::GameObject* object = NewPlacedRect("Group", nullptr, Vector2f(10.0f, 10.0f));
        auto* group = AddControl<UI::ToggleGroup>(*object, "ToggleGroup");
        // Set before Activate, so the group already has its strict or loose rule when it is
        // enabled.
        group->set_allowSwitchOff(allowSwitchOff);
        object->Activate();
        return group;
    }
    // A toggle with a check-mark image, in the group when given; its events log "NAME true|false".
    UI::Toggle* NewToggle(const char* name, UI::ToggleGroup* group, bool isOn,
                          UI::ToggleTransition transition = UI::kToggleTransitionNone)
    {
        ::GameObject* object = NewPlacedRect(name, nullptr, Vector2f(20.0f, 20.0f), Vector2f(float(30 * m_Toggles++), 0.0f));
        UI::Image* check = NewImage("Checkmark", *object);
        auto* toggle = AddControl<UI::Toggle>(*object, "Toggle");
        // The starting value goes straight into the field. The setter would apply the group's rule
        // and fire an event before the test begins.
        toggle->m_IsOn = KavexBoolean::From(isOn);
        toggle->toggleTransition = transition;
        KavexGCWriteBarrier(&toggle->graphic, static_cast<UI::Graphic*>(check));
        // Stored in the field, not through set_group. The toggle joins the group's list when
        // Activate enables it, so this line has to come first. A null group leaves the toggle on
        // its own.
        KavexGCWriteBarrier(&toggle->m_Group, group);
        object->Activate();
        // Added after activation, so this toggle's own start-up events go unlogged. Toggles made
        // earlier are already listening and could still log, which is why tests clear the log once
        // the setup is done.
        LogValues<bool>(toggle->onValueChanged, name, "OnBool");
        return toggle;
    }
    // One digit per toggle in the order given, so "010" means that only the second is on.
    // Case::initial uses the same form.
    static std::string States(const std::vector<UI::Toggle*>& toggles)
    {
        std::string states;
        for (UI::Toggle* toggle : toggles)
            states += toggle->get_isOn() ? '1' : '0';
        return states;
    }
    // Reads the renderer's colour, not the graphic's own, because snapping and fading show up
    // there.
    static float CheckAlpha(UI::Toggle* toggle) { return toggle->graphic->get_canvasRenderer()->GetColor().a; }

    // Counts the toggles made by the current test and spaces them out: each is 20 wide and starts
    // 30 after the last, so the third is at x = 60 and none overlap. A click at one toggle's
    // middle therefore lies inside that toggle only.
    int32_t m_Toggles = 0;
};

TEST_F(ToggleTest, AGroupKeepsItsTogglesExclusiveAndAStrictOneKeepsOneOn)
{
    using Toggles = std::vector<UI::Toggle*>;
    struct Case
    {
        const char* what;
        bool allowSwitchOff;
        const char* initial; // the second toggle starts on when its digit is 1, and so on
        // Receives the fixture as well, since building pointer and move events needs its helpers.
        std::function<void(ToggleTest&, UI::ToggleGroup*, const Toggles&)> act;
        const char* states;
        // Compared in order, so "B false" before "C true" also checks that the old toggle is
        // switched off before the new one reports.
        std::vector<std::string> log;
    };
    // Calls the handler directly with a pointer at the middle of the toggle's rect; no event
    // system picks the target.
    const auto click = [](ToggleTest& t, UI::Toggle* toggle) {
        toggle->OnPointerClick(t.Pointer(t.PointIn(t.ObjectOf(toggle), 0.5f, 0.5f)));
    };
    // In the first row the strict group keeps B on, yet the click still fires an event with the
    // unchanged value true. With switch-off allowed, the same click really turns B off.
    const Case cases[] = {
        {"clicking the toggle that is on, strict", false, "010",
         [&](ToggleTest& t, UI::ToggleGroup*, const Toggles& ts) { click(t, ts[1]); }, "010", {"B true"}},
        {"clicking the toggle that is on, switch-off allowed", true, "010",
         [&](ToggleTest& t, UI::ToggleGroup*, const Toggles& ts) { click(t, ts[1]); }, "000", {"B false"}},
        {"turning one on", false, "010", [](ToggleTest&, UI::ToggleGroup*, const Toggles& ts) { ts[2]->set_isOn(true); }, "001",
         {"B false", "C true"}},
        {"turning one on silently", false, "010",
         [](ToggleTest&, UI::ToggleGroup*, const Toggles& ts) { ts[0]->SetIsOnWithoutNotify(true); }, "100", {}},
        {"a secondary click", false, "010",
         [](ToggleTest& t, UI::ToggleGroup*, const Toggles& ts) {
             // Differs from the click helper only in its button, so the unchanged state and empty
             // log come from the button check.
             ts[0]->OnPointerClick(t.Pointer(t.PointIn(t.ObjectOf(ts[0]), 0.5f, 0.5f), UI::kInputButtonRight));
         },
         "010", {}},
        {"a submit", false, "010", [](ToggleTest& t, UI::ToggleGroup*, const Toggles& ts) { ts[0]->OnSubmit(t.Move(UI::kMoveNone)); },
         "100", {"B false", "A true"}},
        {"all off in a strict group", false, "010",
         [](ToggleTest&, UI::ToggleGroup* g, const Toggles&) {
             // Succeeds although the group is strict: B goes off and stays off, where a click on
             // it would have left it on.
             g->SetAllTogglesOff();
             EXPECT_FALSE(g->get_allowSwitchOff()) << "the setting is restored";
         },
         "000", {"B false"}},
        {"a strict group's start with all off", false, "000", [](ToggleTest&, UI::ToggleGroup* g, const Toggles&) { g->Start(); },
         "100", {"A true"}},
        {"a start with switch-off allowed", true, "000", [](ToggleTest&, UI::ToggleGroup* g, const Toggles&) { g->Start(); }, "000",
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UI::ToggleGroup* group = NewGroup(c.allowSwitchOff);
        const char* names[] = {"A", "B", "C"};
        Toggles toggles;
        // Building "000" in a strict group turns nothing on by itself; that waits for Start, which
        // the row calls from act.
        for (int32_t i = 0; i < 3; ++i)
            toggles.push_back(NewToggle(names[i], group, c.initial[i] == '1'));
        // Drops whatever the setup logged, so the comparison below sees only the events of act.
        UIEventLog().clear();
        c.act(*this, group, toggles);
        EXPECT_EQ(States(toggles), c.states);
        EXPECT_EQ(TakeUIEventLog(), c.log);
        // The check marks show the values.
        for (UI::Toggle* toggle : toggles)
            EXPECT_EQ(CheckAlpha(toggle), toggle->get_isOn() ? 1.0f : 0.0f);
    }
}

TEST_F(ToggleTest, AFadingCheckMarkTakesATenthOfASecondOfUnscaledTimeWhileNoneAndEnablingSnap)
{
    UI::Toggle* snapping = NewToggle("Snapping", nullptr, false);
    // NewToggle's default transition is none, so the alpha must be full as soon as the setter
    // returns, with no frame in between.
    snapping->set_isOn(true);
    EXPECT_EQ(CheckAlpha(snapping), 1.0f);

    UI::Toggle* fading = NewToggle("Fading", nullptr, true, UI::kToggleTransitionFade);
    EXPECT_EQ(CheckAlpha(fading), 1.0f) << "enabling snaps";
    fading->set_isOn(false);
    // The runner keeps its running coroutine under a general type, so casts are needed to reach
    // the tween. The test inspects the tween's settings and lets no time pass.
    auto* coroutine = reinterpret_cast<UI::TweenCoroutine*>(fading->graphic->m_ColorTweenRunner->m_Tween);
    ASSERT_NE(coroutine, nullptr) << "a fade is running";
    auto* tween = reinterpret_cast<UI::ColorTween*>(coroutine->m_TweenInfo);
    EXPECT_FLOAT_EQ(tween->get_duration(), 0.1f);
    EXPECT_TRUE(tween->get_ignoreTimeScale());
    EXPECT_EQ(tween->m_TweenMode, UI::kColorTweenAlpha);
    EXPECT_EQ(tween->m_TargetColor.a, 0.0f);

    // The value changes silently while the toggle is disabled and after a fade towards 0 was
    // started. Enabling must show the new value at once, not the fade's target.
    SetEnabled(fading, false);
    fading->SetIsOnWithoutNotify(true);
    SetEnabled(fading, true);
    EXPECT_EQ(CheckAlpha(fading), 1.0f) << "enabling snaps";
}

TEST_F(ToggleTest, AnUnregisteredToggleIsRefusedBeforeAnyOtherChanges)
{
    UI::ToggleGroup* group = NewGroup(false);
    UI::Toggle* member = NewToggle("Member", group, true);
    UI::Toggle* stranger = NewToggle("Stranger", nullptr, true);
    UIEventLog().clear();
    // A reference argument is passed as the object pointer itself, a value argument as a pointer
    // to the value; hence stranger directly but the address of send.
    void* arguments[] = {stranger, nullptr};
    bool send = true;
    arguments[1] = &send;
    KavexObject* exception = nullptr;
    // Invoked through the runtime so that the managed exception arrives in the out parameter and
    // can be examined here.
    KavexRuntimeInvoke(QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<UI::ToggleGroup>, "NotifyToggleOn", 2), group, arguments,
                       &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), "ArgumentException");
    // The membership check has to come before the loop that turns the others off, or Member would
    // be off by now.
    EXPECT_TRUE(member->get_isOn());
    EXPECT_TRUE(TakeUIEventLog().empty());
}

TEST_F(ToggleTest, DestroyingTheToggleThatIsOnLetsAStrictGroupTurnItsFirstOn)
{
    UI::ToggleGroup* group = NewGroup(false);
    UI::Toggle* first = NewToggle("First", group, false);
    UI::Toggle* doomed = NewToggle("Doomed", group, true);
    UIEventLog().clear();
    DestroyObjectChecked(static_cast<::Object*>(doomed->m_CachedPtr), false);
    // With Doomed gone nothing in the strict group is on, so First is switched on, and with a
    // notification.
    EXPECT_TRUE(first->get_isOn());
    EXPECT_EQ(TakeUIEventLog(), std::vector<std::string>{"First true"});
    EXPECT_EQ(group->m_Toggles->m_Size, 1);
}

TEST_F(ToggleTest, AToggleMovedToAnotherGroupLeavesTheOldOne)
{
    UI::ToggleGroup* oldGroup = NewGroup(true);
    UI::ToggleGroup* newGroup = NewGroup(true);
    UI::Toggle* stays = NewToggle("Stays", oldGroup, true);
    UI::Toggle* moves = NewToggle("Moves", oldGroup, false);
    // Both lists must be right as soon as the setter returns; nothing is activated again in
    // between.
    moves->set_group(newGroup);
    EXPECT_EQ(oldGroup->m_Toggles->m_Size, 1);
    EXPECT_EQ(newGroup->m_Toggles->m_Size, 1);
    moves->set_isOn(true);
    EXPECT_TRUE(stays->get_isOn()) << "the old group's toggles are no longer turned off by it";

    // Only the group's toggles that are on, read as the enumerator moves.
    System::Collections::IEnumerator* active = oldGroup->ActiveToggles();
    // The enumerator was made while Stays was on. Switching it off before the first MoveNext shows
    // that the filter runs during the walk; a list gathered up front would still yield Stays.
    stays->SetIsOnWithoutNotify(false);
    KavexObject* exception = nullptr;
    KavexObject* moved = KavexRuntimeInvoke(
        QuarnEngine::CoreFindDeclaredMethod(KavexObjectGetClass(active), "MoveNext", 0), active, nullptr, &exception);
    EXPECT_FALSE(*static_cast<const bool*>(KavexObjectUnbox(moved)));
}
} // namespace UITests
