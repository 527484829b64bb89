// Selectables and buttons: the look each pointer sequence leaves, what turns
// a control off, the three transitions, the static list, navigation, and
// which clicks and submits run a button's event.
#include <string>
#include <vector>
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/CoreModule/CoreSpriteTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Input/TimeManager.h"
#include "tests/managed/ui/core/GraphicTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;
using QuarnEngine::Color;

// A click listener that logs "click T" and may disable its button.
struct ClickProbe : KavexObject
{
    // Both fields hold managed references. AddClickProbe stores them through the write barrier,
    // and the class registration at the end of the file lists them.
    KavexString* m_Tag;
    UI::Button* m_ButtonToDisable;

    // AddClickProbe looks this method up by its name and its count of 0 parameters, so a rename
    // has to be made there and in the registration as well. The entry is logged before the button
    // is disabled, so the probe's own call shows in either case.
    void OnClick()
    {
        UIEventLog().push_back("click " + std::string(Scripting::ScriptingStringToCoreString(m_Tag).c_str()));
        // The native behaviour behind the managed button is disabled, in the middle of the event's
        // run. A null button means the probe just logs.
        if (m_ButtonToDisable)
            static_cast<::Behaviour*>(Scripting::GetCachedPtrFromScriptingWrapper(m_ButtonToDisable))->SetEnabled(false);
    }
};

// The fixture gives each test a canvas, an event system and buttons whose five states have
// different shades of grey. Tests call the pointer, submit and navigation methods directly, then
// read the look from the canvas renderer's red channel, the selection from the event system and
// the clicks from the shared log. Fades are instant, so no frames need to pass before a look is
// checked.
class SelectableTest : public GraphicTest
{
protected:
    void SetUp() override
    {
        GraphicTest::SetUp();
        // Time is state shared between tests, so it is reset both here and in the teardown.
        ResetTimeManagerForTests();
        m_Canvas = NewCanvas("Canvas");
        ::GameObject* systemObject = NewRectObject("EventSystem", nullptr, 0.0f, 0.0f);
        systemObject->Activate();
        // Pointer data is constructed with this event system, and the selections that controls
        // make are read back from it.
        m_System = AddScript<UI::EventSystem>(*systemObject, UI::kUIImage, "QuarnEngine.UI", "EventSystem");
    }
    void TearDown() override
    {
        // These lists, counts and logs are static and outlive a test's objects. Left filled, they
        // would give the next test old event systems, old controls to navigate to, and a wrong
        // length for the list of selectables.
        ClearStaticList(gKavexClassSlot<UI::EventSystem>, "s_EventSystems");
        // Setting the count to 0 empties the list without touching the array behind it.
        UI::Selectable::s_SelectableCount = 0;
        UI::Selectable::s_IsDirty = false;
        AnimatorTriggerLog().clear();
        AnimatorBoundPlayables().clear();
        ResetTimeManagerForTests();
        GraphicTest::TearDown();
    }

    // A button with an image under the parent (the canvas when none), its
    // state colours distinct and its fade instant.
    UI::Button* NewButton(const char* name, ::GameObject* parent = nullptr, float x = 0.0f, float y = 0.0f, bool active = true)
    {
        // The object is activated at the very end, after the position and the colours are set, so
        // that the first look the button takes already uses them.
        UI::Image* image = NewImage(name, parent ? *parent : ObjectOf(m_Canvas), 20.0f, 20.0f, false);
        ::GameObject& object = ObjectOf(image);
        object.GetTransformPtr()->SetLocalPosition(Vector3f(x, y, 0.0f));
        auto* button = AddScript<UI::Button>(object, UI::kUIImage, "QuarnEngine.UI", "Button");
        UI::ColorBlock colors = UI::ColorBlock::get_defaultColorBlock();
        // The shades go down by 0.2, so one channel tells the state: 1 is normal, 0.8 highlighted,
        // 0.6 pressed, 0.4 selected and 0.2 disabled. The expected tints in the tests below are
        // these numbers.
        colors.m_NormalColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
        colors.m_HighlightedColor = Color(0.8f, 0.8f, 0.8f, 1.0f);
        colors.m_PressedColor = Color(0.6f, 0.6f, 0.6f, 1.0f);
        colors.m_SelectedColor = Color(0.4f, 0.4f, 0.4f, 1.0f);
        colors.m_DisabledColor = Color(0.2f, 0.2f, 0.2f, 1.0f);
        // With a multiplier of 1 the renderer gets the state colour unscaled, and with a fade of 0
        // it gets it at once.
        colors.m_ColorMultiplier = 1.0f;
        colors.m_FadeDuration = 0.0f;
        button->m_Colors = colors;
        if (active)
            object.Activate();
        return button;
    }

    // A colour transition tints the canvas renderer, so the tint is read there and not from the
    // graphic's own colour.
    static float Tint(UI::Selectable* selectable) { return selectable->m_TargetGraphic->get_canvasRenderer()->GetColor().r; }

    UI::PointerEventData* Pointer(int32_t button = UI::kInputButtonLeft)
    {
        auto* data = static_cast<UI::PointerEventData*>(KavexObjectNew(gKavexClassSlot<UI::PointerEventData>));
        // The object is allocated first and its constructor called by hand, which ties the data to
        // the fixture's event system. The button is set afterwards.
        data->ctor(m_System);
        data->button = button;
        return data;
    }

    void AddClickProbe(UI::Button* button, const char* tag, UI::Button* toDisable = nullptr)
    {
        auto* probe = static_cast<ClickProbe*>(KavexObjectNew(gKavexClassSlot<ClickProbe>));
        // The handle keeps the probe reachable for the collector while the allocations that
        // follow, for the tag and the delegate, take place.
        KavexGCHandleNew(probe, false);
        KavexGCWriteBarrier(&probe->m_Tag, KavexStringNew(tag));
        KavexGCWriteBarrier(&probe->m_ButtonToDisable, toDisable);
        // The delegate binds the probe as its target, so that one method serves many listeners and
        // the tag tells them apart in the log.
        auto* call = reinterpret_cast<QuarnEngine::Events::QuarnActionOf<>*>(CorlibDelegateCreate(
            gKavexClassSlot<QuarnEngine::Events::QuarnActionOf<>>, probe,
            QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<ClickProbe>, "OnClick", 0)));
        button->get_onClick()->AddListener(call);
    }

    QuarnEngine::Canvas* m_Canvas = nullptr;
    UI::EventSystem* m_System = nullptr;
};

TEST_F(SelectableTest, APressSelectsUnlessNavigationIsNoneSoTheReleaseShowsSelectedOrHighlighted)
{
    struct Case
    {
        int32_t mode;
        float pressed, released;
    };
    // While pressed, both buttons show 0.6. With navigation off the press selects nothing, so the
    // release falls back to highlighted, 0.8, as the pointer has not left. With automatic
    // navigation the press selects the button, and selected, 0.4, wins over highlighted.
    for (const Case& c : {Case{UI::kNavigationNone, 0.6f, 0.8f}, Case{UI::kNavigationAutomatic, 0.6f, 0.4f}})
    {
        SCOPED_TRACE(c.mode);
        UI::Button* button = NewButton("Button");
        // The mode has to be set before the press, which is when it decides about selecting.
        button->m_Navigation.m_Mode = c.mode;
        button->OnPointerEnter(Pointer());
        EXPECT_FLOAT_EQ(Tint(button), 0.8f);
        button->OnPointerDown(Pointer());
        EXPECT_FLOAT_EQ(Tint(button), c.pressed);
        button->OnPointerUp(Pointer());
        EXPECT_FLOAT_EQ(Tint(button), c.released);
    }
}

TEST_F(SelectableTest, InteractableOffOrARefusingCanvasGroupDisablesTheControlAndClearsItsSelection)
{
    UI::Button* button = NewButton("Button");
    // The button is selected first so that turning it off has a selection to clear.
    button->Select();
    ASSERT_EQ(m_System->get_currentSelectedGameObject(), Managed(&ObjectOf(button)));
    button->set_interactable(false);
    EXPECT_EQ(m_System->get_currentSelectedGameObject(), nullptr);
    EXPECT_FLOAT_EQ(Tint(button), 0.2f);

    struct Case
    {
        const char* name;
        GroupAnswers outer, inner;
        bool interactable;
    };
    // Groups are asked from the control outwards. A refusal further out counts unless a nearer
    // group ignores its parents, which ends the search before the refusal is reached.
    const Case cases[] = {
        {"no refusal", {}, {}, true},
        {"a refusing outer group", {true, false, false}, {}, false},
        {"a nearer group ignoring its parents", {true, false, false}, {true, true, true}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ::GameObject* outer = NewRectObject("Outer", &ObjectOf(m_Canvas), 100.0f, 100.0f);
        // The answers are kept by the group's native pointer, so the component must be added
        // before its answer can be stored.
        GroupAnswersByGroup()[AddEngineComponent<QuarnEngine::CanvasGroup>(*outer)->m_CachedPtr] = c.outer;
        ::GameObject* inner = NewRectObject("Inner", outer, 100.0f, 100.0f);
        GroupAnswersByGroup()[AddEngineComponent<QuarnEngine::CanvasGroup>(*inner)->m_CachedPtr] = c.inner;
        outer->Activate();
        inner->Activate();
        UI::Button* control = NewButton("Control", inner);
        // The message is sent by hand, so that the control reads its groups again and takes the
        // matching look.
        control->OnCanvasGroupChanged();
        EXPECT_EQ(control->IsInteractable(), c.interactable);
        EXPECT_FLOAT_EQ(Tint(control), c.interactable ? 1.0f : 0.2f);
    }
}

TEST_F(SelectableTest, SpriteSwapSetsTheOverrideSpriteAndTheAnimationResetsTheFiveTriggersBeforeSettingOne)
{
    UI::Button* swapping = NewButton("Swapping");
    // The sprite is a bare managed object, as the test compares just its identity and draws
    // nothing.
    auto* pressed = static_cast<QuarnEngine::Sprite*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::Sprite>));
    swapping->m_SpriteState.m_PressedSprite = pressed;
    swapping->set_transition(UI::kTransitionSpriteSwap);
    swapping->OnPointerDown(Pointer());
    EXPECT_EQ(swapping->get_image()->m_OverrideSprite, pressed);
    // Deactivating clears the state at once, so the pressed sprite does not stay on the image of a
    // hidden button.
    ObjectOf(swapping).Deactivate(0);
    EXPECT_EQ(swapping->get_image()->m_OverrideSprite, nullptr);

    UI::Button* animated = NewButton("Animated");
    auto* animator = AddEngineComponent<QuarnEngine::Animator>(ObjectOf(animated));
    animated->set_transition(UI::kTransitionAnimation);
    animated->OnPointerEnter(Pointer());
    EXPECT_EQ(AnimatorTriggerLog(), std::vector<std::string>{}) << "no bound playables";
    // From here on the animator counts as having something bound. The enter before it logged
    // nothing, so the log checked below starts with the exit.
    AnimatorBoundPlayables()[animator->m_CachedPtr] = true;
    animated->OnPointerExit(Pointer());
    // Triggers stay set until a transition uses them, so all five are reset first. Otherwise one
    // left from an earlier state could fire along with the new one.
    EXPECT_EQ(AnimatorTriggerLog(), (std::vector<std::string>{"reset Normal", "reset Highlighted", "reset Pressed",
                                                               "reset Selected", "reset Disabled", "set Normal"}));
}

TEST_F(SelectableTest, TheListHoldsAControlReenabledInOneFrameOnceAndNavigationFindsTheNearerControlAhead)
{
    UI::Button* centre = NewButton("Centre");
    UI::Button* nearRight = NewButton("NearRight", nullptr, 40.0f, 0.0f);
    UI::Button* farRight = NewButton("FarRight", nullptr, 80.0f, 0.0f);
    NewButton("Left", nullptr, -40.0f, 0.0f);
    // Both changes fall in one frame. A control added again without its old entry being removed
    // would make the length 5 for four buttons.
    SetEnabled(nearRight, false);
    SetEnabled(nearRight, true);
    EXPECT_EQ(UI::Selectable::get_allSelectablesArray()->m_Length, 4u);

    // The button at 40 wins over the one at 80. Seen from 40 the centre lies behind, so the next
    // one found is at 80.
    EXPECT_EQ(centre->FindSelectableOnRight(), nearRight);
    EXPECT_EQ(nearRight->FindSelectableOnRight(), farRight);
    EXPECT_EQ(farRight->FindSelectableOnRight(), nullptr) << "nothing lies ahead";

    centre->m_Navigation.m_Mode = UI::kNavigationHorizontal;
    EXPECT_EQ(centre->FindSelectableOnUp(), nullptr);
    EXPECT_EQ(centre->FindSelectableOnDown(), nullptr);
    // The first member after the mode is the neighbour for up. It is returned although it lies to
    // the right, and right gives null although a button is there, so explicit mode does no
    // searching.
    centre->m_Navigation = UI::Navigation{UI::kNavigationExplicit, farRight, nullptr, nullptr, nullptr};
    EXPECT_EQ(centre->FindSelectableOnUp(), farRight);
    EXPECT_EQ(centre->FindSelectableOnRight(), nullptr);
}

TEST_F(SelectableTest, OnlyAPrimaryClickOrSubmitOnAnActiveInteractableButtonRunsEveryListener)
{
    // A null prepare leaves the button as built. The pointer button matters for click rows only,
    // since a submit ignores it here.
    struct Case
    {
        const char* name;
        void (*prepare)(SelectableTest&, UI::Button*);
        bool submit;
        int32_t pointerButton;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"primary click", nullptr, false, UI::kInputButtonLeft, {"click a", "click b"}},
        {"secondary click", nullptr, false, UI::kInputButtonRight, {}},
        {"submit", nullptr, true, UI::kInputButtonLeft, {"click a", "click b"}},
        {"not interactable", [](SelectableTest&, UI::Button* b) { b->set_interactable(false); }, false, UI::kInputButtonLeft, {}},
        {"not interactable, submit", [](SelectableTest&, UI::Button* b) { b->set_interactable(false); }, true,
         UI::kInputButtonLeft, {}},
        {"inactive", [](SelectableTest& t, UI::Button* b) { t.ObjectOf(b).Deactivate(0); }, true, UI::kInputButtonLeft, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UI::Button* button = NewButton("Button");
        // Two listeners show that the whole list runs, in the order of adding.
        AddClickProbe(button, "a");
        AddClickProbe(button, "b");
        if (c.prepare)
            c.prepare(*this, button);
        // The log is emptied after the preparation, which also drops the entries of the row
        // before.
        UIEventLog().clear();
        if (c.submit)
            button->OnSubmit(Pointer());
        else
            button->OnPointerClick(Pointer(c.pointerButton));
        EXPECT_EQ(UIEventLog(), c.log);
    }
}

TEST_F(SelectableTest, AListenerThatDisablesItsButtonLetsTheOthersRunAndAnInstantSubmitFeedbackEndsAtOnce)
{
    UI::Button* button = NewButton("Button");
    // The disabling listener has to come first, since the one after it shows that the run goes on.
    AddClickProbe(button, "a", button);
    AddClickProbe(button, "b");
    UIEventLog().clear();
    button->OnSubmit(Pointer());
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"click a", "click b"}));
    // The listeners run before the pressed look would be shown, and by then the button is
    // disabled. Disabling the component resets the tint to 1, unlike turning interactable off,
    // which gives 0.2.
    EXPECT_FLOAT_EQ(Tint(button), 1.0f) << "no pressed feedback on a disabled button";

    UI::Button* other = NewButton("Other");
    other->set_interactable(true);
    // An active button does show its pressed look on submit, and goes back once the fade time is
    // over. A fade of 0 ends that within the call, so no frame is run before the check.
    other->OnSubmit(Pointer());
    EXPECT_FLOAT_EQ(Tint(other), 1.0f) << "with fade 0 the button is back in its normal look";
}
} // namespace UITests

using namespace UITests;

// The registration gives the probe the class slot and the method name that AddClickProbe uses for
// allocating it and for binding its delegate.
KX_CLASS(kUITestsImage, "UITests", "ClickProbe", ClickProbe, KavexObject)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(m_Tag)
    KX_FIELD(m_ButtonToDisable)
    KX_METHOD(OnClick)
KX_END()
