// The state immediate-mode controls share, from script code: the skin and
// its default, the window callback's layout group and skin, the kind hints
// behind control ids, the shared temporary content and the layout options.
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/imgui/GUILayout.h"
#include "managed/imgui/GUILayoutGroup.h"
#include "managed/imgui/GUILayoutUtility.h"
#include "tests/managed/imgui/IMGUIScriptTestSupport.h"

namespace IMGUIScriptTests
{
// Registers a small managed class whose Window method serves as a window's contents, then drives
// the shared GUI state through a fixture built on IMGUIScriptTest. The window test and its
// callback talk through the statics of WindowContents, because the callback's target object is
// made inside Callback and is not handed back. Tests that depend on the current event open it with
// BeginPass first, while those for temporary content and layout options run without one.
inline constexpr char kWindowsImage[] = "IMGUIScriptWindows.dll";

// A window's contents that note the id they ran with and change the skin.
struct WindowContents : KavexObject
{
    // Set to 0 before each window call, so a callback that never ran shows up as 0 instead of the
    // expected 12.
    static inline int32_t s_LastID = 0;
    // Null leaves the skin alone. The window test sets it just before the call and clears it right
    // after, so no later callback changes the skin by accident.
    static inline QuarnEngine::GUISkin* s_SkinToSet = nullptr;
    void Window(int32_t id)
    {
        s_LastID = id;
        if (s_SkinToSet)
            QuarnEngine::GUI::set_skin(s_SkinToSet);
    }
};
} // namespace IMGUIScriptTests

KX_CLASS(IMGUIScriptTests::kWindowsImage, "IMGUIScriptTests", "WindowContents", IMGUIScriptTests::WindowContents, KavexObject)
    kx.Flags(kKavexClassPublic);
    // Callback finds this method by the string "Window" and its single argument, so a rename or a
    // changed parameter list has to be made there too.
    KX_METHOD(Window)
KX_END()

namespace IMGUIScriptTests
{
namespace
{
namespace QE = QuarnEngine;

class GUIStateScriptTest : public IMGUIScriptTest
{
protected:
    QE::WindowCallback* Callback()
    {
        KavexObject* target = KavexObjectNew(gKavexClassSlot<WindowContents>);
        return static_cast<QE::WindowCallback*>(
            CorlibDelegateCreate(gKavexClassSlot<QE::WindowCallback>, target, ManagedMethod(gKavexClassSlot<WindowContents>, "Window", 1)));
    }
};

TEST_F(GUIStateScriptTest, ADestroyedSkinInstallsTheDefaultSkin)
{
    QE::GUISkin* defaultSkin = InstallDefaultSkin();
    BeginPass(QE::kEventRepaint);
    QE::GUISkin* mine = NewSkin();
    QE::GUI::set_skin(mine);
    EXPECT_EQ(QE::GUI::get_skin(), mine);
    // Only the native object goes away here. The script wrapper in mine is still a non-null
    // pointer, so the next set_skin has to notice the lost native side and not just test for null.
    DestroySingleObject(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(mine)));
    QE::GUI::set_skin(mine);
    EXPECT_EQ(QE::GUI::get_skin(), defaultSkin);
    EXPECT_EQ(QE::GUISkin::get_current(), defaultSkin);
}

TEST_F(GUIStateScriptTest, AWindowLaysOutItsOwnTreeMadeInLayoutWithItsStyleAndEveryWindowRestoresTheCallersSkin)
{
    InstallDefaultSkin();
    QE::GUISkin* callerSkin = NewSkin();
    QE::GUISkin* windowSkin = NewSkin();
    QE::GUISkin* skinTheWindowSets = NewSkin();
    QE::GUIStyle* windowStyle = NamedStyle("window");
    // The table pairs both events with forceRect on and off. Only a forced Layout should give the
    // top group the 300 x 200 passed in the call.
    const struct
    {
        int32_t event;
        int32_t forceRect;
        bool layout;
    } cases[] = {{QE::kEventRepaint, 1, false}, {QE::kEventRepaint, 0, false}, {QE::kEventLayout, 1, true}, {QE::kEventLayout, 0, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.event) + " force " + std::to_string(c.forceRect));
        BeginPass(c.event);
        QE::GUI::set_skin(callerSkin);
        WindowContents::s_LastID = 0;
        WindowContents::s_SkinToSet = skinTheWindowSets;
        // The id 12 reaches the callback and is also the key of the window's stored tree. The next
        // number, 99, differs from it on purpose: a tree stored under 99 would not be found by the
        // lookup of 12 below.
        QE::GUI::CallWindowDelegate(Callback(), 12, 99, windowSkin, c.forceRect, 300.0f, 200.0f, windowStyle);
        WindowContents::s_SkinToSet = nullptr;
        EXPECT_EQ(WindowContents::s_LastID, 12);
        // Two skins could leak out of the call: windowSkin, passed as an argument, and the one the
        // callback sets while it runs. Neither may remain afterwards.
        EXPECT_EQ(QE::GUI::get_skin(), callerSkin);

        // The window's own tree: in a Layout event a new one with the
        // window's style and, forced, its size, laid out in its own rect.
        QE::OwnerLayoutCache* window = StoredLayout(12, true);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(QE::GUILayoutUtility::get_current()->m_TopGroup, window->m_TopGroup);
        QE::GUILayoutGroup* top = window->m_TopGroup;
        if (c.layout)
        {
            EXPECT_EQ(top->m_Style, windowStyle);
            EXPECT_EQ(top->m_WindowID, 12);
            EXPECT_EQ(top->rect.m_Width, c.forceRect ? 300.0f : 0.0f) << "a group without size options is laid out 0 wide";
            EXPECT_EQ(top->rect.m_Height, c.forceRect ? 200.0f : 0.0f);
        }
        else
        {
            // The Repaint rows stand before the Layout rows in the table, so no Layout case has
            // yet given this window a tree marked 12. Keep that order when adding cases.
            EXPECT_EQ(top->m_WindowID, -1) << "outside Layout the stored tree is kept";
        }
    }
}

TEST_F(GUIStateScriptTest, TheFiveKindHintsDifferAndKeepAControlsIDFromPassToPass)
{
    const int32_t hints[] = {QE::GUIBoxHash(), QE::GUIButtonHash(), QE::GUIRepeatButtonHash(), QE::GUISliderHash(), QE::GUIScrollviewHash()};
    // Starting j at i + 1 compares each pair once and never a hint with itself: five hints give
    // ten comparisons.
    for (size_t i = 0; i < std::size(hints); ++i)
        for (size_t j = i + 1; j < std::size(hints); ++j)
            EXPECT_NE(hints[i], hints[j]) << i << " " << j;

    int32_t ids[2][2];
    for (int pass = 0; pass < 2; ++pass)
    {
        // Both passes request the box first and the button second. Ids must match between Layout
        // and Repaint, or a control would lose its state between the two events.
        BeginPass(pass == 0 ? QE::kEventLayout : QE::kEventRepaint);
        ids[pass][0] = QE::GUIUtility::GetControlID(QE::GUIBoxHash(), QE::kFocusPassive);
        ids[pass][1] = QE::GUIUtility::GetControlID(QE::GUIButtonHash(), QE::kFocusPassive);
    }
    EXPECT_EQ(ids[0][0], ids[1][0]);
    EXPECT_EQ(ids[0][1], ids[1][1]);
    EXPECT_NE(ids[0][0], ids[0][1]);
    EXPECT_EQ(QE::GUIButtonHash(), hints[1]) << "fixed for the run";
}

TEST_F(GUIStateScriptTest, TempHandsOutOneSharedContentWithTheLastTextAndNoTooltip)
{
    QE::GUIContent* first = QE::GUIContent::Temp(Text("first"));
    // Leaves a tooltip on the shared object so that the next Temp call has something to clear.
    first->set_tooltip(Text("left behind"));
    QE::GUIContent* second = QE::GUIContent::Temp(Text("second"));
    // Both pointers name one object, so code that keeps the result of Temp past the next call
    // reads the newer text.
    EXPECT_EQ(first, second);
    EXPECT_EQ(Utf8(second->get_text()), "second");
    EXPECT_EQ(Utf8(second->get_tooltip()), "");

    QE::GUIContent* alone = QE::NewGUIContent();
    alone->ctorText(Text("alone"));
    // A content built from text alone gets an empty tooltip string, not a null one, so readers
    // need no null test.
    ASSERT_NE(alone->get_tooltip(), nullptr);
    EXPECT_EQ(Utf8(alone->get_tooltip()), "");
    EXPECT_NE(QE::GUIContent::get_none(), second);
}

TEST_F(GUIStateScriptTest, LayoutOptionsKeepTheirKindAndBoxedValue)
{
    QE::GUILayoutOption* width = QE::GUILayout::Width(120.5f);
    EXPECT_EQ(width->type, QE::kLayoutFixedWidth);
    // The class is asserted before unboxing because the cast below reads raw memory and would not
    // notice a boxed integer.
    ASSERT_EQ(KavexObjectGetClass(width->value), gKavexClassSlot<float>);
    EXPECT_EQ(*static_cast<const float*>(KavexObjectUnbox(width->value)), 120.5f);
    QE::GUILayoutOption* height = QE::GUILayout::Height(30.0f);
    EXPECT_EQ(height->type, QE::kLayoutFixedHeight);
    for (int32_t kind : {QE::kLayoutStretchWidth, QE::kLayoutStretchHeight, QE::kLayoutSpacing})
    {
        // The explicit int32_t selects the boxed type. The stretch and spacing kinds carry
        // integers, whereas Width boxes a float.
        QE::GUILayoutOption* option = QE::NewGUILayoutOption(kind, int32_t(1));
        EXPECT_EQ(option->type, kind);
        ASSERT_EQ(KavexObjectGetClass(option->value), gKavexClassSlot<int32_t>) << kind;
        EXPECT_EQ(*static_cast<const int32_t*>(KavexObjectUnbox(option->value)), 1);
    }
}
} // namespace
} // namespace IMGUIScriptTests
