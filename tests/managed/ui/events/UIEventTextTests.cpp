// The diagnostic texts of the event system, the records and the raycasters,
// each reached through its virtual ToString where it has one.
#include <gtest/gtest.h>
#include <string>
#include "managed/corlib/CorlibText.h"
#include "managed/ui/events/UIEventTypes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/managed/ui/UITestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

namespace
{
// Keeps a null string apart from an empty one, since the tests expect an invalid result to give ""
// and not null.
std::string Text(KavexString* text)
{
    return text ? std::string(Scripting::ScriptingStringToCoreString(text).c_str()) : std::string("(null)");
}

// For objects, whose ToString is found through the runtime. A RaycastResult is a plain value, so
// its ToString is called directly and passed to Text.
std::string TextOf(KavexObject* object)
{
    return Text(CorlibToString(object));
}
} // namespace

// Builds objects with known values and compares their texts whole, so a changed label, order or
// line break fails. Texts that contain another object's text are built from that object's own
// ToString, so the inner format is spelled out in one test and the outer ones check just where it
// is placed.
class UIEventTextTest : public UITest
{
protected:
    PrioritizedRaycaster* AddCaster(const char* name)
    {
        auto* raycaster = AddScript<PrioritizedRaycaster>(*NewObject(name), kUITestsImage, "UITests", "PrioritizedRaycaster");
        // The two priorities differ in value and sign, so a text that swapped them would not
        // match.
        raycaster->m_SortOrder = 3;
        raycaster->m_RenderOrder = -2;
        return raycaster;
    }
};

TEST_F(UIEventTextTest, ARaycasterNamesItsObjectCameraAndPriorities)
{
    // The caster has no camera: its label stays, with nothing after it.
    EXPECT_EQ(TextOf(AddCaster("Caster")), "Name: Caster\neventCamera: \nsortOrderPriority: 3\nrenderOrderPriority: -2");
}

// A result is valid when it has both an object and a raycaster, so the text stays empty after the
// object alone is set. The numbers chosen are all different, so a member printed under the wrong
// label would show.
TEST_F(UIEventTextTest, AResultListsItsMembersWhenValidAndNothingOtherwise)
{
    UI::RaycastResult result{};
    EXPECT_EQ(Text(result.ToString()), "");
    result.m_GameObject = Managed(NewObject("Hit"));
    EXPECT_EQ(Text(result.ToString()), "") << "no raycaster";
    result.module = AddCaster("Caster");
    result.distance = 1.5f;
    result.index = 2.0f;
    result.depth = 4;
    result.worldNormal = QuarnEngine::Vector3(0.0f, 1.0f, 0.0f);
    result.worldPosition = QuarnEngine::Vector3(1.0f, 2.0f, 3.0f);
    result.screenPosition = QuarnEngine::Vector2(10.0f, 20.0f);
    result.sortingLayer = 5;
    result.sortingOrder = -6;
    const std::string moduleText = TextOf(result.module);
    // Plain floats drop needless decimals (1.5, and 2 for 2.0), while vectors are written with
    // two. The module's priorities, 3 and -2, are read from the caster; the sorting values, 5 and
    // -6, are the result's own.
    EXPECT_EQ(Text(result.ToString()), "Name: Hit (QuarnEngine.GameObject)\nmodule: " + moduleText +
                                           "\ndistance: 1.5\nindex: 2\ndepth: 4\nworldNormal: (0.00, 1.00, 0.00)\n"
                                           "worldPosition: (1.00, 2.00, 3.00)\nscreenPosition: (10.00, 20.00)\n"
                                           "module.sortOrderPriority: 3\nmodule.renderOrderPriority: -2\n"
                                           "sortingLayer: 5\nsortingOrder: -6");
}

TEST_F(UIEventTextTest, APointerListsItsStateThenBothRaycasts)
{
    auto* data = static_cast<UI::PointerEventData*>(KavexObjectNew(gKavexClassSlot<UI::PointerEventData>));
    // Built without an event system. The drag threshold flag is not set below, so the True in the
    // text comes from construction.
    data->ctor(nullptr);
    data->set_position(QuarnEngine::Vector2(3.0f, 4.0f));
    data->eligibleForClick = true;
    QuarnEngine::GameObject* press = Managed(NewObject("Press"));
    data->set_pointerPress(press);
    data->pointerPressRaycast.m_GameObject = press;
    data->pointerPressRaycast.module = AddCaster("Caster");
    // The current raycast was left unset and prints as an empty line between the two headings,
    // while the press raycast has an object and a module and prints in full.
    EXPECT_EQ(TextOf(data), "Position: (3.00, 4.00)\ndelta: (0.00, 0.00)\neligibleForClick: True\npointerEnter: \n"
                            "pointerPress: Press (QuarnEngine.GameObject)\nlastPointerPress: \npointerDrag: \nUse Drag Threshold: True\n"
                            "Current Raycast:\n\nPress Raycast:\n" + Text(data->pointerPressRaycast.ToString()));
    // The expected text above contains this same string, so if it were empty the comparison would
    // pass without any press raycast being listed.
    EXPECT_NE(Text(data->pointerPressRaycast.ToString()), "");
}

TEST_F(UIEventTextTest, AnEventSystemNamesItsSelectionThenItsModule)
{
    ::GameObject* owner = NewObject("Events");
    auto* system = AddScript<UI::EventSystem>(*owner, UI::kUIImage, "QuarnEngine.UI", "EventSystem");
    // No frame has run yet, so the system has no current module and says so.
    EXPECT_EQ(TextOf(system), "Selected: \n\n\nNo module");
    auto* module = AddScript<ScriptedInputModule>(*owner, kUITestsImage, "UITests", "ScriptedInputModule");
    KavexGCWriteBarrier(&module->m_Tag, KavexStringNew("M"));
    // Both flags are needed for the system to take the module: it must be supported and must ask
    // to be activated.
    module->m_Supported = true;
    module->m_WantsToActivate = true;
    QuarnEngine::GameObject* selected = Managed(NewObject("Chosen"));
    // Makes the new module known to the system; the Update after it then chooses the module as the
    // current one.
    system->UpdateModules();
    system->Update();
    system->SetSelectedGameObject(selected);
    // Without a current module the text would end in "No module", so the comparison below depends
    // on this.
    ASSERT_EQ(system->get_currentInputModule(), module);
    EXPECT_EQ(TextOf(system), "Selected: " + TextOf(selected) + "\n\n\n" + TextOf(module));
}
} // namespace UITests
