// QuarnEngine.GUISkin and GUISettings from script code: name lookups that
// ignore case, custom styles over built-in ones, the error style, the
// slots' order and renaming, and the cursor flash speed.
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Modules/IMGUI/GUIStyleText.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/imgui/IMGUIScriptTestSupport.h"

namespace IMGUIScriptTests
{
namespace
{
namespace QE = QuarnEngine;

class GUISkinScriptTest : public IMGUIScriptTest
{
protected:
    static QE::GUIStyles* Styles(std::initializer_list<QE::GUIStyle*> styles)
    {
        auto* array = static_cast<QE::GUIStyles*>(KavexArrayNew(gKavexClassSlot<QE::GUIStyle>, styles.size()));
        uintptr_t i = 0;
        for (QE::GUIStyle* style : styles)
            KavexGCWriteBarrier(&(*array)[i++], style);
        return array;
    }
};

TEST_F(GUISkinScriptTest, NameLookupsIgnoreCaseAndCustomStylesWinTheLaterOfTwoFirst)
{
    QE::GUISkin* skin = NewSkin();
    ASSERT_NE(skin, nullptr);
    QE::GUIStyle* builtInButton = skin->get_button();
    ASSERT_NE(builtInButton, nullptr) << "enabling the skin filled its slots";
    EXPECT_EQ(skin->GetStyle(Text("BUTTON")), builtInButton);
    EXPECT_EQ(skin->FindStyle(Text("LaBeL")), skin->get_label());

    QE::GUIStyle* customButton = NamedStyle("Button");
    QE::GUIStyle* firstMine = NamedStyle("mine");
    QE::GUIStyle* secondMine = NamedStyle("MINE");
    skin->set_customStyles(Styles({customButton, nullptr, firstMine, secondMine}));
    EXPECT_EQ(skin->FindStyle(Text("button")), customButton);
    EXPECT_EQ(skin->get_button(), builtInButton) << "the slot keeps its own";
    EXPECT_EQ(skin->FindStyle(Text("Mine")), secondMine);
}

TEST_F(GUISkinScriptTest, AMissingNameWarnsAndGivesTheRedStretchingErrorStyle)
{
    QE::GUISkin* skin = NewSkin();
    ScopedLogCapture capture;
    QE::GUIStyle* error = skin->GetStyle(Text("nosuchstyle"));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_NE(capture.Entry(0).message.find("nosuchstyle"), std::string::npos) << capture.Entry(0).message;
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error, QE::GUISkin::get_error());
    const ::GUIStyle& native = *static_cast<const ::GUIStyle*>(error->m_Ptr);
    EXPECT_TRUE(native.m_StretchHeight);
    EXPECT_EQ(native.m_States[0].m_TextColor, ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(skin->FindStyle(Text("nosuchstyle")), nullptr);
}

TEST_F(GUISkinScriptTest, SettingASlotRebuildsTheCacheAndNamesTheStyleAfterTheSlot)
{
    QE::GUISkin* skin = NewSkin();
    QE::GUIStyle* mine = NamedStyle("mine");
    skin->set_button(mine);
    EXPECT_EQ(skin->FindStyle(Text("button")), mine);
    EXPECT_EQ(Utf8(mine->get_name()), "button");
    EXPECT_EQ(skin->FindStyle(Text("mine")), nullptr);
}

TEST_F(GUISkinScriptTest, TheSlotsAreVisitedWithTheWindowBeforeTheTextStyles)
{
    QE::GUISkin* skin = NewSkin();
    QE::GUIStyles* styles = skin->GetStyles();
    ASSERT_EQ(styles->Length(), 20u);
    std::vector<std::string> names;
    for (uintptr_t i = 0; i < styles->Length(); ++i)
        names.push_back(Utf8((*styles)[i]->get_name()));
    int32_t slot = 0;
    for (const std::string& name : names)
    {
        EXPECT_EQ(name, QE::GUISkinSlotName(QE::kGUISkinSlotOrder[slot])) << slot;
        ++slot;
    }
    EXPECT_EQ(names[4], "window");
    EXPECT_EQ(names[5], "textfield");
}

TEST_F(GUISkinScriptTest, ANewSettingsObjectFlashesAtThePlatformSpeedWhileAStoredZeroStays)
{
    QE::GUISkin* skin = NewSkin();
    QE::GUISettings* settings = skin->get_settings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 2.0f);
    EXPECT_TRUE(settings->get_doubleClickSelectsWord());
    EXPECT_TRUE(settings->get_selectionColor() == QE::Color(0.5f, 0.5f, 1, 1));
    settings->m_CursorFlashSpeed = 0.0f;
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 0.0f);
}

TEST_F(GUISkinScriptTest, MakingASkinCurrentMakesItsFontTheStylesDefault)
{
    TextRendering::Font* font = MakeFixedTestFont();
    QE::GUISkin* skin = NewSkin();
    skin->set_font(reinterpret_cast<QE::Font*>(Scripting::ScriptingWrapperFor(font)));
    skin->MakeCurrent();
    EXPECT_EQ(QE::GUISkin::get_current(), skin);
    EXPECT_EQ(IMGUI::GetGUIDefaultFont(), font->GetInstanceID());
}
} // namespace
} // namespace IMGUIScriptTests
