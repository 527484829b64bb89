// Stored UI components whose layout differs from the classes' own (fields
// that later versions add) read by field name, and the former names of fields.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferKindId.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "managed/ui/core/GraphicRaycaster.h"
#include "managed/ui/controls/InputField.h"
#include "managed/ui/events/EventTrigger.h"
#include "tests/managed/ui/UITestSupport.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/FormerFieldNames.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

// Builds stored data by hand, as a tree of named, typed fields and a matching run of bytes, and
// reads it into live UI objects through the safe binary reader. The tests describe a root called
// "Base", fill tree and bytes in the same order, pass both to ReadStored and then check the
// object's fields. One test reads no data and instead compares the former names attached to the
// fields with a table. Tree and bytes must be advanced together, since the reader finds values by
// the layout the tree gives.
class UITolerantReadTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // Done after the base set-up and before a test body runs, so the conversions are in place
        // for the first read.
        RegisterSafeBinaryReadConversions();
    }

    // Reads the object's fields against the stored layout; false when the reader left the bytes.
    static bool ReadStored(KavexObject* object, const char* className, StoredTreeBuilder& tree, const StoredBytes& bytes)
    {
        // The reader is used by reference through this object, so the layout has to live until the
        // last call on the reader.
        StoredLayoutReader layout(tree, bytes);
        SafeBinaryRead& reader = layout.Reader();
        // The name and type given here are those the tests open their tree with: "Base" and the
        // class name.
        reader.BeginTransfer("Base", className, nullptr, true);
        RunScriptingObjectCommands(kTransferKindSafeBinaryRead, &reader, object, KavexObjectGetClass(object), nullptr);
        reader.EndTransfer();
        // True says only that the reader stayed within the bytes, not that a stored field found
        // its match. That is why the tests also check the values afterwards.
        return !reader.IsOutOfBounds();
    }
    static void StoreNullReference(StoredTreeBuilder& tree, StoredBytes& bytes, const char* name, const char* type)
    {
        // A reference takes 12 bytes: a 4-byte file ID and an 8-byte path ID. Both are written as
        // zero, which reads back as null, and the two Put calls must keep the widths and order of
        // the leaves.
        tree.Open(name, type).Leaf("m_FileID", "int", 4).Leaf("m_PathID", "SInt64", 8).Close();
        bytes.Put<int32_t>(0).Put<int64_t>(0);
    }
};

TEST_F(UITolerantReadTest, FieldsThatLaterSliderVersionsStoreAreSkipped)
{
    UI::Slider* slider = NewUI<UI::Slider>();
    StoredTreeBuilder tree;
    StoredBytes bytes;
    tree.Open("Base", "Slider");
    // A bool takes one byte and is then padded to four. Align in the tree and Align4 in the bytes
    // belong together: with only one of them, the fields that follow would be read from the wrong
    // offset.
    tree.Leaf("m_Interactable", "bool", 1).Align();
    bytes.Put<uint8_t>(0).Align4();
    StoreNullReference(tree, bytes, "m_FillRect", "PPtr<RectTransform>");
    tree.Leaf("m_MinValue", "float", 4).Leaf("m_MaxValue", "float", 4);
    // Minimum 1 and maximum 5, in the order of the two leaves above.
    bytes.Put(1.0f).Put(5.0f);
    tree.Leaf("m_WholeNumbers", "bool", 1).Align();
    bytes.Put<uint8_t>(1).Align4();
    tree.Leaf("m_Value", "float", 4);
    // The value is whole and lies between 1 and 5, so neither the whole-number setting nor the
    // range changes it.
    bytes.Put(4.0f);
    tree.Close();
    ASSERT_TRUE(ReadStored(slider, "Slider", tree, bytes));
    EXPECT_FALSE(slider->get_interactable());
    EXPECT_EQ(slider->get_minValue(), 1.0f);
    EXPECT_EQ(slider->get_maxValue(), 5.0f);
    EXPECT_EQ(slider->get_value(), 4.0f);
    // (4 - 1) / (5 - 1) = 0.75, which a float holds exactly, so an exact comparison works.
    EXPECT_EQ(slider->get_normalizedValue(), 0.75f);
}

// The names fields were stored under before travel with the fields, for the
// loads that map stored names to current ones.
TEST_F(UITolerantReadTest, RenamedFieldsCarryTheirFormerNames)
{
    using Names = std::vector<std::string>;
    // Each row gives a class, a current field name and the former names expected for it. An empty
    // list is a check too: the field must have no former name. A former name may also be the
    // current name of another field, as m_HighlightedColor is for m_SelectedColor in ColorBlock.
    const struct
    {
        KavexClass* klass;
        const char* field;
        Names former;
    } cases[] = {
        {gKavexClassSlot<UI::Image>, "m_Sprite", {"m_Frame"}},
        {gKavexClassSlot<UI::Button>, "m_OnClick", {"onClick"}},
        {gKavexClassSlot<UI::Slider>, "m_Value", {}},
        {gKavexClassSlot<UI::Graphic>, "m_Material", {"m_Mat"}},
        {gKavexClassSlot<UI::Selectable>, "m_Navigation", {"navigation"}},
        {gKavexClassSlot<UI::Selectable>, "m_Transition", {"transition"}},
        {gKavexClassSlot<UI::Selectable>, "m_Colors", {"colors"}},
        {gKavexClassSlot<UI::Selectable>, "m_SpriteState", {"spriteState"}},
        {gKavexClassSlot<UI::Selectable>, "m_AnimationTriggers", {"animationTriggers"}},
        {gKavexClassSlot<UI::Selectable>, "m_TargetGraphic", {"highlightGraphic", "m_HighlightGraphic"}},
        {gKavexClassSlot<UI::ColorBlock>, "m_NormalColor", {"normalColor"}},
        {gKavexClassSlot<UI::ColorBlock>, "m_HighlightedColor", {"highlightedColor"}},
        {gKavexClassSlot<UI::ColorBlock>, "m_PressedColor", {"pressedColor"}},
        {gKavexClassSlot<UI::ColorBlock>, "m_SelectedColor", {"m_HighlightedColor"}},
        {gKavexClassSlot<UI::ColorBlock>, "m_DisabledColor", {"disabledColor"}},
        {gKavexClassSlot<UI::ColorBlock>, "m_FadeDuration", {"fadeDuration"}},
        {gKavexClassSlot<UI::SpriteState>, "m_SelectedSprite", {"m_HighlightedSprite"}},
        {gKavexClassSlot<UI::AnimationTriggers>, "m_NormalTrigger", {"normalTrigger"}},
        {gKavexClassSlot<UI::AnimationTriggers>, "m_HighlightedTrigger", {"highlightedTrigger"}},
        {gKavexClassSlot<UI::AnimationTriggers>, "m_PressedTrigger", {"pressedTrigger"}},
        {gKavexClassSlot<UI::AnimationTriggers>, "m_SelectedTrigger", {"m_HighlightedTrigger"}},
        {gKavexClassSlot<UI::AnimationTriggers>, "m_DisabledTrigger", {"disabledTrigger"}},
        {gKavexClassSlot<UI::GraphicRaycaster>, "m_IgnoreReversedGraphics", {"ignoreReversedGraphics"}},
        {gKavexClassSlot<UI::GraphicRaycaster>, "m_BlockingObjects", {"blockingObjects"}},
        {gKavexClassSlot<UI::FontData>, "m_Font", {"font"}},
        {gKavexClassSlot<UI::FontData>, "m_FontSize", {"fontSize"}},
        {gKavexClassSlot<UI::FontData>, "m_FontStyle", {"fontStyle"}},
        {gKavexClassSlot<UI::FontData>, "m_Alignment", {"alignment"}},
        {gKavexClassSlot<UI::FontData>, "m_RichText", {"richText"}},
        {gKavexClassSlot<UI::FontData>, "m_BestFit", {}},
        {gKavexClassSlot<UI::Text>, "m_FontData", {}},
        {gKavexClassSlot<UI::EventTrigger>, "m_Delegates", {"delegates"}},
        {gKavexClassSlot<UI::InputField>, "m_InputType", {"inputType"}},
        {gKavexClassSlot<UI::InputField>, "m_AsteriskChar", {"asteriskChar"}},
        {gKavexClassSlot<UI::InputField>, "m_KeyboardType", {"keyboardType"}},
        {gKavexClassSlot<UI::InputField>, "m_HideMobileInput", {"hideMobileInput"}},
        {gKavexClassSlot<UI::InputField>, "m_Validation", {"validation"}},
        {gKavexClassSlot<UI::InputField>, "m_OnEndEdit", {"onSubmit", "m_OnSubmit", "m_EndEdit"}},
        {gKavexClassSlot<UI::InputField>, "m_OnValueChanged", {"onValueChange", "m_OnValueChange"}},
        {gKavexClassSlot<UI::InputField>, "m_OnValidateInput", {"onValidateInput"}},
        {gKavexClassSlot<UI::InputField>, "m_SelectionColor", {"selectionColor"}},
        {gKavexClassSlot<UI::InputField>, "m_Text", {"mValue"}},
        {gKavexClassSlot<UI::InputField>, "m_CharacterLimit", {}},
    };
    for (const auto& c : cases)
    {
        // The rows share the same assertions, so the trace adds the field's name to a failure
        // message.
        SCOPED_TRACE(c.field);
        KavexField* field = KavexClassGetFieldFromName(c.klass, c.field);
        // Ends the whole test at the first missing field, because the attribute check below needs
        // a real field.
        ASSERT_NE(field, nullptr);
        // Compares whole vectors, so order counts as well: m_OnEndEdit must give "onSubmit",
        // "m_OnSubmit" and "m_EndEdit" in that order.
        EXPECT_EQ(FormerFieldNames(c.klass, c.field), c.former);
        EXPECT_TRUE(KavexFieldHasAttribute(field, gKavexClassSlot<QuarnEngine::SerializeField>)) << "a stored private field";
    }
}
} // namespace UITests

namespace UITests
{
// A field stored under its former name is read into it. The fields start at
// a sentinel object, so reading the stored null shows the stored field was used.
TEST_F(UITolerantReadTest, FieldsStoredUnderTheirFormerNamesAreReadByTheTolerantReader)
{
    UI::EventSystem* eventSystem = NewUI<UI::EventSystem>();
    UI::Image* image = NewUI<UI::Image>();
    UI::Button* button = NewUI<UI::Button>();
    // Only its being non-null matters. It is put into fields of other types, such as a sprite or a
    // material, and the read is expected to replace it before anything uses it as one.
    auto* sentinel = reinterpret_cast<QuarnEngine::GameObject*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::GameObject>));
    const struct
    {
        KavexObject* object;
        const char* className;
        const char* formerName;
        const char* type;
        // Points at the field inside the live object, so a row can both set the sentinel and look
        // at the result without knowing the field's type.
        KavexObject** field;
    } cases[] = {
        {eventSystem, "EventSystem", "m_Selected", "PPtr<GameObject>", reinterpret_cast<KavexObject**>(&eventSystem->m_FirstSelected)},
        {image, "Image", "m_Frame", "PPtr<Sprite>", reinterpret_cast<KavexObject**>(&image->m_Sprite)},
        {image, "Image", "m_Mat", "PPtr<Material>", reinterpret_cast<KavexObject**>(&image->m_Material)},
        {button, "Button", "highlightGraphic", "PPtr<KavexBehaviour>", reinterpret_cast<KavexObject**>(&button->m_TargetGraphic)},
        {button, "Button", "m_HighlightGraphic", "PPtr<KavexBehaviour>", reinterpret_cast<KavexObject**>(&button->m_TargetGraphic)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.formerName);
        // Set again for each row, because the last two rows share the button's m_TargetGraphic.
        // Without this the second would find the null left by the first and pass even if its
        // stored name were ignored.
        KavexGCWriteBarrier(c.field, sentinel);
        // A fresh tree and fresh bytes for each row, so the stored object holds just the one field
        // under its former name.
        StoredTreeBuilder tree;
        StoredBytes bytes;
        tree.Open("Base", c.className);
        StoreNullReference(tree, bytes, c.formerName, c.type);
        tree.Close();
        ASSERT_TRUE(ReadStored(c.object, c.className, tree, bytes));
        EXPECT_EQ(*c.field, nullptr);
    }
}

// Font data stored by older versions, under the fields' former names, reads
// into the fields, and the read's repair brings the sizes into their ranges.
TEST_F(UITolerantReadTest, FontDataStoredUnderFormerNamesIsReadAndItsSizesRepaired)
{
    UI::FontData* data = UI::FontData::get_defaultFontData();
    // The font starts as a non-null object, so finding null after the read shows that the stored
    // "font" entry reached m_Font.
    KavexGCWriteBarrier(reinterpret_cast<KavexObject**>(&data->m_Font), KavexObjectNew(gKavexClassSlot<QuarnEngine::Object>));
    StoredTreeBuilder tree;
    StoredBytes bytes;
    tree.Open("Base", "FontData");
    StoreNullReference(tree, bytes, "font", "PPtr<Font>");
    // The four integers pair up in order: size 500, style 2, maximum size 20 and alignment 7.
    // m_MaxSize is stored under its current name among the former ones, so both kinds are matched
    // in one read.
    tree.Leaf("fontSize", "int", 4).Leaf("fontStyle", "int", 4).Leaf("m_MaxSize", "int", 4).Leaf("alignment", "int", 4);
    bytes.Put<int32_t>(500).Put<int32_t>(2).Put<int32_t>(20).Put<int32_t>(7);
    tree.Leaf("richText", "bool", 1).Align();
    bytes.Put<uint8_t>(0).Align4();
    tree.Close();
    ASSERT_TRUE(ReadStored(data, "FontData", tree, bytes));
    EXPECT_EQ(data->m_Font, nullptr);
    // The stored 500 comes back as 300, the top of the range.
    EXPECT_EQ(data->get_fontSize(), 300);
    EXPECT_EQ(data->get_fontStyle(), 2);
    EXPECT_EQ(data->get_alignment(), 7);
    EXPECT_FALSE(data->get_richText());
    // No minimum is stored here, so only its upper bound is checked: it may not exceed the font
    // size.
    EXPECT_LE(data->get_minSize(), 300);
    // The stored maximum of 20 lies below the repaired font size, so it is raised to 300.
    EXPECT_EQ(data->get_maxSize(), 300);
}
} // namespace UITests
