// The style calls scripts make with their contents: the ring of four native
// contents, a null content's warning, a missing style, the padding the
// measures add, the fonts and the default skin.
#include <gtest/gtest.h>
#include <string>
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Modules/IMGUI/GUIStyleText.h"
#include "Modules/IMGUI/ScriptBindings/GUIContentConversion.h"
#include "Modules/IMGUI/ScriptBindings/GUIStyleBindings.h"
#include "Modules/IMGUI/ScriptBindings/GUIStyleDrawBindings.h"
#include "Modules/IMGUI/ScriptBindings/GUIUtilityBindings.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace GUIStyleDrawBindingsTests
{
inline constexpr const char kImage[] = "GUIStyleDrawBindingsTests.dll";

// Takes the place of a script's style: the bindings read the native style from its first field.
// The pointer is borrowed from the test's stack.
struct StyleHolder : KavexObject
{
    void* m_Ptr;
};

// Passed where a script would pass its GUIContent, so keep the names and the order of the three
// fields that the conversion reads.
struct ContentHolder : KavexObject
{
    KavexString* m_Text;
    KavexObject* m_Image;
    KavexString* m_Tooltip;
};

// Script code that makes the calls, so that their exceptions reach it.
struct StyleCaller : KavexObject
{
    // The width of 100 does not matter, as the calls through here are made for their exception.
    static float Height(KavexObject* style, KavexObject* content) { return GUIStyleBindings::Internal_CalcHeight(style, content, 100.0f); }
};
} // namespace GUIStyleDrawBindingsTests

KX_CLASS(GUIStyleDrawBindingsTests::kImage, "GUIStyleDrawBindingsTests", "StyleHolder", GUIStyleDrawBindingsTests::StyleHolder, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Ptr", &Self::m_Ptr, kKavexFieldPrivate);
KX_END()

KX_CLASS(GUIStyleDrawBindingsTests::kImage, "GUIStyleDrawBindingsTests", "ContentHolder", GUIStyleDrawBindingsTests::ContentHolder,
         KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Text", &Self::m_Text, kKavexFieldPrivate);
    kx.Field("m_Image", &Self::m_Image, kKavexFieldPrivate);
    kx.Field("m_Tooltip", &Self::m_Tooltip, kKavexFieldPrivate);
KX_END()

KX_CLASS(GUIStyleDrawBindingsTests::kImage, "GUIStyleDrawBindingsTests", "StyleCaller", GUIStyleDrawBindingsTests::StyleCaller, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.StaticMethod<&Self::Height>("Height");
KX_END()

namespace GUIStyleDrawBindingsTests
{
namespace
{
// Adds the text module and a font of known widths to the script domain, because the measures need
// both. Results are read from direct binding calls; the missing-style cases go through
// StyleCaller.
class GUIStyleDrawBindingsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kImage, 0}});
        // The GUI measures with the text module, so text starts first and, in TearDown, stops
        // after the GUI.
        TextRenderingModuleStartup();
        IMGUIModuleStartup();
        image = KavexFindImage(kImage);
        font = MakeFixedTestFont();
    }
    void TearDown() override
    {
        IMGUIModuleShutdown();
        TextRenderingModuleShutdown();
        ObjectModelTest::TearDown();
    }
    KavexObject* New(const char* className)
    {
        return Scripting::NewObject(Scripting::GetClassFromName(image, "GUIStyleDrawBindingsTests", className));
    }
    KavexObject* Style(GUIStyle* native)
    {
        auto* holder = reinterpret_cast<StyleHolder*>(New("StyleHolder"));
        holder->m_Ptr = native;
        return holder;
    }
    // A null text or tooltip stays a null reference and does not become an empty string; the image
    // is left unset.
    KavexObject* Content(const char* text, const char* tooltip = nullptr)
    {
        auto* content = reinterpret_cast<ContentHolder*>(New("ContentHolder"));
        content->m_Text = text ? Scripting::NewString(text) : nullptr;
        content->m_Tooltip = tooltip ? Scripting::NewString(tooltip) : nullptr;
        content->m_Image = nullptr;
        return content;
    }
    ScriptingImagePtr image = nullptr;
    TextRendering::Font* font = nullptr;
};

// Reads the 16-bit units as char16_t so that they compare with u"" literals. The length comes from
// the array, so no terminator is needed.
std::u16string TextOf(const dynamic_array<uint16_t>& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

TEST_F(GUIStyleDrawBindingsTest, FifthContentReusesTheFirstNativeAndANullContentWarns)
{
    // Keeps the addresses and not copies, because the test is about which native record each call
    // hands out.
    IMGUI::GUIContent* natives[5];
    for (int i = 0; i < 5; ++i)
        natives[i] = &IMGUI::ConvertScriptGUIContent(Content(std::to_string(i).c_str(), "tip"));
    // Four records serve in turn: calls 0 to 3 take one each and call 4 returns to the first,
    // whose "0" is overwritten by "4". A reference is therefore good for three further
    // conversions.
    EXPECT_EQ(natives[4], natives[0]);
    for (int i = 1; i < 4; ++i)
        EXPECT_NE(natives[i], natives[0]) << i;
    EXPECT_EQ(TextOf(natives[4]->text), u"4");
    EXPECT_EQ(TextOf(natives[4]->tooltip), u"tip");
    EXPECT_EQ(TextOf(natives[3]->text), u"3") << "the three before the fifth stay as they were";

    // Starts after the five conversions, so the one line counted belongs to the null content.
    ScopedLogCapture capture;
    const IMGUI::GUIContent& none = IMGUI::ConvertScriptGUIContent(nullptr);
    // The answer for null must be empty and not show what an earlier conversion left in a record.
    EXPECT_TRUE(none.text.empty() && none.tooltip.empty() && none.image == 0);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "GUIContent is null. Use GUIContent.none.");
}

TEST_F(GUIStyleDrawBindingsTest, MeasuresAddThePaddingOfRectOffsetTwoAndNeedTheirStyle)
{
    GUIStyle style;
    style.m_Font = font->GetInstanceID();
    KavexObject* self = Style(&style);
    // Writing through the returned pointer changes the native style, so the measures below see 3 +
    // 4 = 7 more in width.
    auto* padding = static_cast<RectOffset*>(GUIStyleBindings::GetRectOffsetPtr(self, 2));
    *padding = RectOffset{3, 4, 1, 2};
    Vector2f size;
    GUIStyleBindings::Internal_CalcSize_Injected(self, Content("ABC"), size);
    EXPECT_EQ(size.x, 30.0f + 7.0f);
    Vector2f limited;
    // Zero limits mean no limits, so the size must equal the free one.
    GUIStyleBindings::Internal_CalcSizeWithConstraints_Injected(self, Content("ABC"), Vector2f(0.0f, 0.0f), limited);
    EXPECT_EQ(limited, size);
    Vector2f range;
    GUIStyleBindings::Internal_CalcMinMaxWidth_Injected(self, Content("ABC"), range);
    // Without word wrap both ends are the full 30 + 7.
    EXPECT_EQ(range, Vector2f(37.0f, 37.0f));
    // This call takes the native style and not its script object, and answers 0 for null where
    // Internal_CalcHeight raises.
    EXPECT_FLOAT_EQ(GUIStyleBindings::Internal_GetLineHeight(&style), 12.0f);
    EXPECT_EQ(GUIStyleBindings::Internal_GetLineHeight(nullptr), 0.0f);

    KavexMethod* height = ManagedMethod(Scripting::GetClassFromName(image, "GUIStyleDrawBindingsTests", "StyleCaller"), "Height", 2);
    EXPECT_EQ(CallManaged(height, nullptr, {Style(nullptr), Content("ABC")}).exception, "ArgumentNullException");
    EXPECT_EQ(CallManaged(height, nullptr, {nullptr, Content("ABC")}).exception, "ArgumentNullException");
}

TEST_F(GUIStyleDrawBindingsTest, FontsAndTheDefaultSkinAnswerNullWhenTheyAreMissing)
{
    GUIStyle style;
    EXPECT_EQ(GUIStyleBindings::get_font(Style(&style)), nullptr);
    style.m_Font = 987654;
    EXPECT_EQ(GUIStyleBindings::get_font(Style(&style)), nullptr) << "an ID that names no font";
    // A default is set first, or the 0 below would prove nothing about the null call.
    IMGUI::SetGUIDefaultFont(font->GetInstanceID());
    GUIStyleBindings::SetDefaultFont(nullptr);
    EXPECT_EQ(IMGUI::GetGUIDefaultFont(), 0);

    ScopedLogCapture capture;
    // The missing skin is logged and answered with null, so callers have to expect it.
    EXPECT_EQ(GUIUtilityBindings::Internal_GetDefaultSkin(0), nullptr);
    bool logged = false;
    for (size_t i = 0; i < capture.Count(); ++i)
        logged |= capture.Entry(i).message == "Failed to find default skin in editor resources!";
    EXPECT_TRUE(logged);
}
} // namespace
} // namespace GUIStyleDrawBindingsTests
