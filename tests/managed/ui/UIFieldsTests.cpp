// The UI components' serialized fields: the defaults of a new component, and
// what the script-field transfer stores and reads back (and what it leaves out).
#include <gtest/gtest.h>
#include "managed/CoreModule/CoreSpriteTypes.h"
#include "managed/CoreModule/CoreEventTypes.h"
#include "Runtime/Containers/CoreString.h"
#include "managed/ui/controls/InputField.h"
#include "managed/ui/events/EventTrigger.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "tests/managed/ui/UITestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

// A null string gives "<null>" and an empty one gives "", so a test that expects "" also proves
// that the string object exists.
std::string UIFieldText(const KavexString* text)
{
    return text ? std::string(Scripting::ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(const_cast<KavexString*>(text))).c_str())
                : std::string("<null>");
}

// Adds a round trip through the binary transfer. The copy starts as a new component with its
// defaults, so a field that was not stored shows its default afterwards. Tests must therefore
// write values that differ from the defaults, or a lost field would go unnoticed.
class UIFieldsTest : public UITest
{
protected:
    // Written by the script-field transfer, read into a new instance of the class.
    template <class T>
    static T* RoundTrip(T* written)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        {
            // The writer lives in its own block, so it has completed and is gone before the reader
            // takes the buffer's address and size.
            BinaryWriteTransfer transfer(0, bytes);
            TransferScriptingObject(transfer, written, KavexObjectGetClass(written), nullptr);
            transfer.CompleteWriting();
        }
        T* read = NewUI<T>();
        BinaryReadTransfer transfer(0, bytes.data(), bytes.size());
        TransferScriptingObject(transfer, read, KavexObjectGetClass(read), nullptr);
        // A non-fatal check: the copy is still returned, and the caller's own checks then show
        // which fields are wrong.
        EXPECT_FALSE(transfer.HasFailed());
        return read;
    }
};

TEST_F(UIFieldsTest, NewComponentsHoldTheDefaultsScenesLeaveOut)
{
    UI::Image* image = NewUI<UI::Image>();
    EXPECT_EQ(image->get_color().r, 1.0f);
    EXPECT_EQ(image->get_color().a, 1.0f);
    EXPECT_TRUE(image->get_raycastTarget());
    EXPECT_EQ(image->get_sprite(), nullptr);
    // The image's sprite is stored as a sprite reference under its old name.
    const KavexField* spriteField = KavexClassGetFieldFromName(gKavexClassSlot<UI::Image>, "m_Sprite");
    ASSERT_NE(spriteField, nullptr);
    // Comparing class pointers checks the declared type of the field, which matters here because
    // the value itself is null and tells nothing about it.
    EXPECT_EQ(KavexTypeGetClass(KavexFieldGetType(spriteField)), gKavexClassSlot<QuarnEngine::Sprite>);
    EXPECT_EQ(UIFieldText(NewUI<UI::Text>()->get_text()), "");
    UI::Slider* slider = NewUI<UI::Slider>();
    EXPECT_TRUE(slider->get_interactable());
    EXPECT_EQ(slider->get_minValue(), 0.0f);
    EXPECT_EQ(slider->get_maxValue(), 1.0f);
    EXPECT_EQ(slider->get_value(), 0.0f);
    UI::ScrollRect* scroll = NewUI<UI::ScrollRect>();
    EXPECT_TRUE(scroll->get_horizontal());
    EXPECT_TRUE(scroll->get_vertical());
    EXPECT_EQ(scroll->get_content(), nullptr);
    UI::Button* button = NewUI<UI::Button>();
    ASSERT_NE(button->get_onClick(), nullptr);
    ASSERT_NE(button->get_onClick()->m_PersistentCalls, nullptr) << "an empty event, ready to store listeners";
    EXPECT_NE(NewUI<UI::Button>()->get_onClick(), button->get_onClick()) << "each button has its own event";
}

TEST_F(UIFieldsTest, SerializedFieldsComeBackAndRunTimeStateStaysOut)
{
    UI::Image* image = NewUI<UI::Image>();
    image->set_color(QuarnEngine::Color(0.25f, 0.5f, 0.75f, 0.5f));
    image->set_raycastTarget(false);
    UI::Image* imageBack = RoundTrip(image);
    EXPECT_EQ(imageBack->get_color().g, 0.5f);
    EXPECT_EQ(imageBack->get_color().a, 0.5f);
    EXPECT_FALSE(imageBack->get_raycastTarget());
    EXPECT_FALSE(imageBack->m_VertsDirty) << "dirtiness is not stored";

    UI::Text* text = NewUI<UI::Text>();
    text->set_text(KavexStringNew("Money: 1200"));
    EXPECT_EQ(UIFieldText(RoundTrip(text)->get_text()), "Money: 1200");

    UI::Slider* slider = NewUI<UI::Slider>();
    // The range is widened before the value is set. Under the default 0..1 the slider would clamp
    // 3.5 to 1, and the round trip would then test the wrong number.
    slider->set_minValue(-2.0f);
    slider->set_maxValue(8.0f);
    slider->set_value(3.5f);
    slider->set_interactable(false);
    UI::Slider* sliderBack = RoundTrip(slider);
    EXPECT_EQ(sliderBack->get_minValue(), -2.0f);
    EXPECT_EQ(sliderBack->get_maxValue(), 8.0f);
    EXPECT_EQ(sliderBack->get_value(), 3.5f);
    EXPECT_FALSE(sliderBack->get_interactable());

    UI::ScrollRect* scroll = NewUI<UI::ScrollRect>();
    scroll->set_horizontal(false);
    // Both parts are non-zero, so a stored velocity could not be mistaken for the zero a new
    // component starts with.
    scroll->set_velocity(QuarnEngine::Vector2(40.0f, -3.0f));
    UI::ScrollRect* scrollBack = RoundTrip(scroll);
    EXPECT_FALSE(scrollBack->get_horizontal());
    EXPECT_TRUE(scrollBack->get_vertical());
    EXPECT_EQ(scrollBack->get_velocity().x, 0.0f) << "the velocity is run-time state";

    // The click event stores its persistent listeners, not its runtime ones.
    UI::Button* button = NewUI<UI::Button>();
    auto* stored = static_cast<QuarnEngine::Events::StoredListener*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::Events::StoredListener>));
    // References put into managed objects go through the write barrier so that the garbage
    // collector learns of them. The mode and call state below are plain values and are assigned
    // directly.
    KavexGCWriteBarrier(&stored->m_MethodName, KavexStringNew("Resume"));
    stored->m_Mode = QuarnEngine::Events::kModeNoArgument;
    stored->m_CallState = QuarnEngine::Events::kStatePlayerOnly;
    button->get_onClick()->m_PersistentCalls->m_Calls->Add(stored);
    UI::Button* buttonBack = RoundTrip(button);
    ASSERT_NE(buttonBack->get_onClick(), nullptr);
    const auto* calls = buttonBack->get_onClick()->m_PersistentCalls->m_Calls;
    // The size is asserted before the first item is read, as the backing array is indexed directly
    // here.
    ASSERT_EQ(calls->m_Size, 1);
    EXPECT_EQ(UIFieldText((*calls->m_Items)[0]->m_MethodName), "Resume");
    EXPECT_EQ((*calls->m_Items)[0]->m_CallState, QuarnEngine::Events::kStatePlayerOnly);
}

TEST_F(UIFieldsTest, AnInputFieldsSettingsAndATriggersEntriesComeBack)
{
    UI::InputField* field = NewUI<UI::InputField>();
    // Only the content type is set by the test. The password input type and the integer validation
    // expected below follow from choosing the pin type.
    field->set_contentType(UI::kContentPin);
    field->set_characterLimit(6);
    field->SetTextWithoutNotify(KavexStringNew("1234"));
    // Set to a position other than 0, so that the 0 expected in the copy shows the anchor was left
    // out of the stored data.
    field->m_AnchorPos = 3;
    UI::InputField* fieldBack = RoundTrip(field);
    EXPECT_EQ(fieldBack->get_contentType(), UI::kContentPin);
    EXPECT_EQ(fieldBack->get_inputType(), UI::kInputPassword);
    EXPECT_EQ(fieldBack->get_validation(), UI::kValidationInteger);
    EXPECT_EQ(fieldBack->get_characterLimit(), 6);
    EXPECT_EQ(UIFieldText(fieldBack->get_text()), "1234");
    EXPECT_EQ(fieldBack->m_AnchorPos, 0) << "the selection is run-time state";

    UI::EventTrigger* trigger = NewUI<UI::EventTrigger>();
    auto* entry = static_cast<UI::EventTriggerEntry*>(KavexObjectNew(gKavexClassSlot<UI::EventTriggerEntry>));
    // KavexObjectNew only allocates the entry, so its constructor is called by hand before the
    // entry is filled and added.
    entry->ctor();
    entry->eventID = UI::kTriggerSubmit;
    trigger->get_triggers()->Add(entry);
    UI::EventTrigger* triggerBack = RoundTrip(trigger);
    // The field is read directly, not through get_triggers, so the check sees what the transfer
    // itself left there.
    ASSERT_NE(triggerBack->m_Delegates, nullptr);
    ASSERT_EQ(triggerBack->m_Delegates->get_Count(), 1);
    EXPECT_EQ(triggerBack->m_Delegates->get_Item(0)->eventID, UI::kTriggerSubmit);
    EXPECT_NE(triggerBack->m_Delegates->get_Item(0)->callback, nullptr);
}
} // namespace UITests
