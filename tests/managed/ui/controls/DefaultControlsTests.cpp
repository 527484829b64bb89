// The default controls factory: a replaced creation hook, layers, labels,
// the dropdown's template, and the roots' sizes, anchors and colours.
#include <gtest/gtest.h>
#include <functional>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/RectTransform.h"
#include "tests/managed/ui/controls/DefaultControlsTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;
using Factory = UI::DefaultControlFactory;

// The whole log is compared, so the order counts too: the root is created first, then its
// descendants. An extra, missing or reordered creation fails the test.
TEST_F(DefaultControlsTest, AReplacedHookReceivesEveryCreationWithItsNameAndComponentTypes)
{
    RecordCreations();
    Factory::CreateToggle(UI::DefaultControlResources{});
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"Toggle: RectTransform,Toggle", "Background: RectTransform,CanvasRenderer,Image",
                                                "Checkmark: RectTransform,CanvasRenderer,Image",
                                                "Label: RectTransform,CanvasRenderer,Text"}));
}

// The slider is built complete before it is parented, so the layer has to reach descendants that
// already exist and not just the root.
TEST_F(DefaultControlsTest, ChildrenTakeTheLayerOfTheObjectTheyAreParentedTo)
{
    ::GameObject* parent = NewPlacedRect("Layered", nullptr, Vector2f(10.0f, 10.0f));
    parent->SetLayer(5);
    QuarnEngine::GameObject* root = Factory::CreateSlider(UI::DefaultControlResources{});
    Factory::SetParentAndAlign(root, Managed(parent));
    // Held in a std::function because the lambda calls itself through the captured name, which an
    // auto variable does not allow in its own initialiser.
    std::function<void(::Transform&)> check = [&](::Transform& t) {
        EXPECT_EQ(t.GetGameObject().GetLayer(), 5u) << t.GetGameObject().GetName();
        for (int32_t i = 0; i < t.GetChildrenCount(); ++i)
            check(*t.GetChild(i));
    };
    // Starts at the slider root, so the layer set by hand on the parent is not what gets checked.
    check(*parent->GetTransformPtr()->GetChild(0));
}

TEST_F(DefaultControlsTest, ButtonAndToggleLabelsReadTheirRootsNames)
{
    // Each row pairs a builder with the child name under which it keeps its label, as the two
    // builders use different constants.
    const struct
    {
        QuarnEngine::GameObject* (*build)(UI::DefaultControlResources);
        const char* label;
    } cases[] = {{&Factory::CreateButton, UI::kControlTextName}, {&Factory::CreateToggle, UI::kControlLabelName}};
    for (const auto& c : cases)
    {
        ::GameObject& root = Placed(c.build(UI::DefaultControlResources{}), m_Canvas);
        ::GameObject* label = Child(root, c.label);
        // Stops here when the child is absent, because the component lookup below needs a real
        // object.
        ASSERT_NE(label, nullptr) << root.GetName();
        auto* text = QuarnEngine::GetComponent<UI::Text>(Managed(label));
        EXPECT_EQ(Scripting::ScriptingStringToCoreString(text->get_text()), root.GetName());
    }
}

TEST_F(DefaultControlsTest, TheDropdownsTemplateIsInactiveWithOneCheckedItemAndItShowsTheFirstOption)
{
    ::GameObject& root = Placed(Factory::CreateDropdown(UI::DefaultControlResources{}), m_Canvas);
    auto* dropdown = QuarnEngine::GetComponent<UI::Dropdown>(Managed(&root));
    ::GameObject* templateObject = Child(root, "Template");
    ASSERT_NE(templateObject, nullptr);
    // Checks the object's own flag, so an inactive parent could not make this pass.
    EXPECT_FALSE(templateObject->IsSelfActive());
    EXPECT_EQ(dropdown->get_template(), RectOf(*templateObject));
    ::GameObject* content = Child(*Child(*templateObject, UI::kControlViewportName), UI::kControlContentName);
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->GetTransformPtr()->GetChildrenCount(), 1);
    ::GameObject& item = content->GetTransformPtr()->GetChild(0)->GetGameObject();
    auto* toggle = QuarnEngine::GetComponent<UI::Toggle>(Managed(&item));
    ASSERT_NE(toggle, nullptr);
    // The toggle's graphic is held as the base type, so the image is cast before the two pointers
    // are compared.
    EXPECT_EQ(toggle->graphic, static_cast<UI::Graphic*>(QuarnEngine::GetComponent<UI::Image>(Managed(Child(item, "Item Checkmark")))));
    EXPECT_EQ(dropdown->get_options()->get_Count(), 3);
    // No value has been set here, so the caption shows option 0, the value a new dropdown starts
    // with.
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(dropdown->get_captionText()->get_text()), UI::kControlSampleOptions[0]);
}

TEST_F(DefaultControlsTest, EachBuilderGivesItsRootTheDefaultSizeAnchorsAndColour)
{
    const UI::DefaultControlResources none{};
    // The expected colours come from the factory's own fields, so the test checks which colour a
    // root gets and not its numbers.
    const QuarnEngine::Color selectable = Factory::s_SelectableColor;
    const QuarnEngine::Color panel = Factory::s_PanelColor;
    const QuarnEngine::Color text = Factory::s_TextColor;
    const QuarnEngine::Color white(1.0f, 1.0f, 1.0f, 1.0f);
    // Size is the size delta, which adds to the span between the anchors. The panel's anchors run
    // from 0 to 1 with a delta of 0, so it fills its parent exactly; the other roots have both
    // anchors at 0.5, so a delta of 160 by 30 is their real size.
    const struct
    {
        const char* name;
        // The builders differ in their parameters and the lambdas in type, so std::function gives
        // the rows one signature.
        std::function<QuarnEngine::GameObject*()> build;
        Vector2f size;
        Vector2f anchorMin, anchorMax;
        const QuarnEngine::Color* colour; // of the root's graphic; none when it has none
    } cases[] = {
        {"Panel", [&] { return Factory::CreatePanel(none); }, {0, 0}, {0, 0}, {1, 1}, &panel},
        {"Button", [&] { return Factory::CreateButton(none); }, {160, 30}, {0.5f, 0.5f}, {0.5f, 0.5f}, &selectable},
        {"Text", [] { return Factory::CreateText(); }, {160, 30}, {0.5f, 0.5f}, {0.5f, 0.5f}, &text},
        {"Image", [] { return Factory::CreateImage(); }, {100, 100}, {0.5f, 0.5f}, {0.5f, 0.5f}, &white},
        {"RawImage", [] { return Factory::CreateRawImage(); }, {100, 100}, {0.5f, 0.5f}, {0.5f, 0.5f}, &white},
        {"Slider", [&] { return Factory::CreateSlider(none); }, {160, 20}, {0.5f, 0.5f}, {0.5f, 0.5f}, nullptr},
        {"Scrollbar", [&] { return Factory::CreateScrollbar(none); }, {160, 20}, {0.5f, 0.5f}, {0.5f, 0.5f}, &selectable},
        {"Toggle", [&] { return Factory::CreateToggle(none); }, {160, 20}, {0.5f, 0.5f}, {0.5f, 0.5f}, nullptr},
        {"InputField", [&] { return Factory::CreateInputField(none); }, {160, 30}, {0.5f, 0.5f}, {0.5f, 0.5f}, &selectable},
        {"Dropdown", [&] { return Factory::CreateDropdown(none); }, {160, 30}, {0.5f, 0.5f}, {0.5f, 0.5f}, &selectable},
        {"Scroll View", [&] { return Factory::CreateScrollView(none); }, {200, 200}, {0.5f, 0.5f}, {0.5f, 0.5f}, &panel},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ::GameObject& root = Placed(c.build(), m_Canvas);
        EXPECT_STREQ(root.GetName(), c.name);
        const ::RectTransform& rect = NativeRectOf(root);
        EXPECT_EQ(rect.GetSizeDelta(), c.size);
        EXPECT_EQ(rect.GetAnchorMin(), c.anchorMin);
        EXPECT_EQ(rect.GetAnchorMax(), c.anchorMax);
        auto* graphic = QuarnEngine::GetComponent<UI::Graphic>(Managed(&root));
        // Checks both directions: a slider or toggle root must have no graphic, every other root
        // must have one. As an assertion it also guarantees that the expected colour is not null
        // once a graphic has been found.
        ASSERT_EQ(graphic != nullptr, c.colour != nullptr);
        if (!graphic)
            continue;
        const QuarnEngine::Color colour = graphic->get_color();
        EXPECT_FLOAT_EQ(colour.r, c.colour->r);
        EXPECT_FLOAT_EQ(colour.a, c.colour->a);
    }
}
} // namespace UITests
