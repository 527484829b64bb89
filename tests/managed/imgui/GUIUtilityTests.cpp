// QuarnEngine.GUIUtility from script code: the brackets around a pass (the
// reset, the layout calls, the exit test through reflective-call wrappers),
// the display masks of OnGUI methods, control ids and the state cache.
#include "Modules/IMGUI/GUIState.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Modules/IMGUIModuleInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "managed/corlib/CorlibReflection.h"
#include "managed/imgui/GUILayoutGroup.h"
#include "managed/imgui/GUILayoutUtility.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "managed/imgui/TextEditor.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/imgui/IMGUIScriptTestSupport.h"

namespace IMGUIScriptTests
{
// Registers four small managed classes whose OnGUI methods differ in attribute, override and
// static form, then exercises the GUIUtility calls that open, close and abort a GUI pass. Calls
// whose exceptions matter go through CallManaged, which reports the exception by name; others are
// made directly. Much of the result lives in static fields, in the native pass state and in layout
// trees stored by owner id, so tests first put known leftovers there and then check what was
// reset, kept or selected.
inline constexpr char kTargetsImage[] = "IMGUIScriptTests.dll";

struct TargetedGUI : KavexObject
{
    void OnGUI() {}
};
// This OnGUI only hides the base one in C++. The override exists in the managed class table,
// through the virtual flags given at registration.
struct DerivedTargetedGUI : TargetedGUI
{
    void OnGUI() {}
};
struct UntargetedGUI : KavexObject
{
    void OnGUI() {}
};
// Carries the same attribute as TargetedGUI, so a mask of -1 can only come from the method being
// static.
struct StaticTargetedGUI : KavexObject
{
    static void OnGUI() {}
};

// The mask has one bit per display, with bit 0 for the first. Bits 1 and 2 give 2 + 4 = 6.
void SetDisplaysOneAndTwo(KavexObject* attribute)
{
    // The cast is unchecked, so this may be passed only where the attribute being made is a
    // GUITargetAttribute.
    static_cast<QuarnEngine::GUITargetAttribute*>(attribute)->m_DisplayMask = 6;
}
} // namespace IMGUIScriptTests

KX_CLASS(IMGUIScriptTests::kTargetsImage, "IMGUIScriptTests", "TargetedGUI", IMGUIScriptTests::TargetedGUI, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Method<&Self::OnGUI>("OnGUI", kKavexMethodVirtual);
    // No method is named here: the attribute goes to the one registered just before it, so the two
    // lines must stay in this order.
    kx.MethodAttribute<QuarnEngine::GUITargetAttribute>(&IMGUIScriptTests::SetDisplaysOneAndTwo);
KX_END()

KX_CLASS(IMGUIScriptTests::kTargetsImage, "IMGUIScriptTests", "DerivedTargetedGUI", IMGUIScriptTests::DerivedTargetedGUI,
         IMGUIScriptTests::TargetedGUI)
    kx.Flags(kKavexClassPublic);
    // Registered without an attribute on purpose, so the mask of 6 found for this class must come
    // from the base method.
    kx.Method<&Self::OnGUI>("OnGUI", kKavexMethodVirtual);
KX_END()

KX_CLASS(IMGUIScriptTests::kTargetsImage, "IMGUIScriptTests", "UntargetedGUI", IMGUIScriptTests::UntargetedGUI, KavexObject)
    kx.Flags(kKavexClassPublic);
    KX_METHOD(OnGUI)
KX_END()

KX_CLASS(IMGUIScriptTests::kTargetsImage, "IMGUIScriptTests", "StaticTargetedGUI", IMGUIScriptTests::StaticTargetedGUI, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.StaticMethod<&Self::OnGUI>("OnGUI");
    kx.MethodAttribute<QuarnEngine::GUITargetAttribute>(&IMGUIScriptTests::SetDisplaysOneAndTwo);
KX_END()

namespace IMGUIScriptTests
{
namespace
{
using namespace QuarnEngine;

// T has to match the field's real type, because the address is read as it is with no check.
template <class T>
T StaticValue(KavexClass* klass, const char* name)
{
    return *static_cast<const T*>(KavexFieldGetStaticAddress(KavexClassGetFieldFromName(klass, name)));
}

// No constructor runs; only the inner exception is filled in. That is enough for tests that look
// at the class and the inner chain.
KavexException* NewException(KavexClass* klass, KavexException* inner = nullptr)
{
    auto* exception = static_cast<KavexException*>(KavexObjectNew(klass));
    exception->m_InnerException = inner;
    return exception;
}

using GUIUtilityScriptTest = IMGUIScriptTest;

TEST_F(GUIUtilityScriptTest, BeginGUIKeepsModeAndOwnerAndResetsThePassToTheDefaultSkin)
{
    GUISkin* defaultSkin = InstallDefaultSkin();
    ASSERT_NE(defaultSkin, nullptr);
    BeginPass(kEventLayout);
    // A foreign skin, the changed flag and a scroll view state are left behind so that the reset
    // has something visible to undo.
    GUI::set_skin(NewSkin());
    GUI::set_changed(true);
    GUI::get_scrollViewStates()->Add(NewGUIContent());
    ASSERT_EQ(State().changed, 1);

    int32_t skinMode = 7, owner = 42, layout = 1;
    ASSERT_EQ(CallManaged(Method<GUIUtility>("BeginGUI", 3), nullptr, {&skinMode, &owner, &layout}).exception, "");
    EXPECT_EQ(StaticValue<int32_t>(gKavexClassSlot<GUIUtility>, "s_SkinMode"), 7);
    EXPECT_EQ(StaticValue<int32_t>(gKavexClassSlot<GUIUtility>, "s_OwnerInstanceID"), 42);
    EXPECT_EQ(GUI::get_skin(), defaultSkin);
    EXPECT_EQ(GUISkin::get_current(), defaultSkin);
    EXPECT_EQ(State().changed, 0);
    EXPECT_EQ(GUI::get_scrollViewStates()->get_Count(), 0);
    OwnerLayoutCache* stored = StoredLayout(42);
    ASSERT_NE(stored, nullptr) << "a layout pass for the owner";
    // Having a stored tree is not enough: it must also be the current one, or controls would add
    // their entries to another owner's layout.
    EXPECT_EQ(GUILayoutUtility::get_current()->m_TopGroup, stored->m_TopGroup);

    // Uses a fresh owner, since 42 already has a stored tree and could not show that mode 0 makes
    // none.
    GUIUtility::BeginGUI(0, 43, 0);
    EXPECT_EQ(StoredLayout(43), nullptr) << "layout mode 0 starts no layout pass";
}

TEST_F(GUIUtilityScriptTest, WithoutTheBuiltInSkinTheNativeSideLogsAndTheResetRaisesNullReference)
{
    BeginPass(kEventLayout);
    // Has to exist before the call, as it can only collect messages logged during its lifetime.
    ScopedLogCapture capture;
    int32_t skinMode = 0, owner = 1, layout = 0;
    const ManagedCallResult result = CallManaged(Method<GUIUtility>("BeginGUI", 3), nullptr, {&skinMode, &owner, &layout});
    EXPECT_EQ(result.exception, "NullReferenceException");
    bool logged = false;
    // Looks through all entries, so other messages logged along the way do not matter.
    for (size_t i = 0; i < capture.Count(); ++i)
        logged |= capture.Entry(i).message == "Failed to find default skin in editor resources!";
    EXPECT_TRUE(logged);
    EXPECT_EQ(GUIUtility::GetDefaultSkin(), nullptr);
}

TEST_F(GUIUtilityScriptTest, EndGUILaysOutOnlyOnLayoutEventsThenReselectsTheOwnerAndClearsTheTemporaries)
{
    // A 50 x 20 entry in a 300 x 200 screen: laid out to the owner it keeps
    // its width, laid out to the screen the top group takes the screen.
    const struct
    {
        int32_t event;
        int32_t layoutType;
        // A new group's rect is 0 wide, so 0 after the call means that no layout ran.
        float topWidth; // 0: not laid out
    } cases[] = {{kEventLayout, 1, 50}, {kEventLayout, 2, 300}, {kEventLayout, 0, 0}, {kEventRepaint, 1, 0}};
    CreateScreenManager();
    // Layout type 2 takes its width from here, which is why that row expects 300 where type 1
    // keeps the entry's 50.
    GetScreenManager().SetResolution(300, 200);
    *static_cast<int32_t*>(KavexFieldGetStaticAddress(KavexClassGetFieldFromName(gKavexClassSlot<GUIUtility>, "s_OwnerInstanceID"))) = 77;
    GUIContent::get_none(); // the shared contents are made with the class
    // Read once and reused for all cases, because Temp refills this same object instead of making
    // a new one.
    GUIContent* const temporary = StaticValue<GUIContent*>(gKavexClassSlot<GUIContent>, "s_Text");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.layoutType);
        BeginPass(c.event);
        // Makes tree 5 current, so finding tree 77 current afterwards proves that EndGUI switched
        // back.
        GUILayoutUtility::SelectLayoutCache(5, true); // another tree is current
        GUILayoutGroup* top = NewGUILayoutGroup();
        top->Add(NewGUILayoutEntry(50, 50, 20, 20, nullptr, nullptr));
        // A managed reference stored inside another managed object goes through the write barrier,
        // so that the collector learns of it.
        KavexGCWriteBarrier(&GUILayoutUtility::get_current()->m_TopGroup, top);
        ASSERT_EQ(GUIContent::Temp(Text("left over")), temporary);
        int32_t layoutType = c.layoutType;
        EXPECT_EQ(CallManaged(Method<GUIUtility>("EndGUI", 1), nullptr, {&layoutType}).exception, "");
        // Checked through the local pointer, because by now the current tree is the owner's and no
        // longer the one holding this group.
        EXPECT_EQ(top->rect.m_Width, c.topWidth);
        ASSERT_NE(StoredLayout(77), nullptr);
        EXPECT_EQ(GUILayoutUtility::get_current()->m_TopGroup, StoredLayout(77)->m_TopGroup) << "the owner's tree is current again";
        EXPECT_EQ(temporary->m_Text, nullptr) << "the temporary content is cleared";
    }
    DestroyScreenManager();
}

TEST_F(GUIUtilityScriptTest, OnlyTheGUIsOwnExitThroughReflectiveCallWrappersEndsAPassQuietly)
{
    KavexClass* const wrapper = gKavexClassSlot<System::Reflection::TargetInvocationException>;
    KavexClass* const exit = gKavexClassSlot<GUIExitException>;
    KavexClass* const other = KavexClassFromName(KavexGetCorlib(), "System", "InvalidOperationException");
    // The rows cover the ways the search can end: an exit at once, an exit below two wrappers, a
    // different exception bare or wrapped, and a null reached at the start or inside a wrapper.
    // The two null rows must answer false without raising anything.
    const struct
    {
        const char* what;
        KavexException* exception;
        bool quiet;
    } cases[] = {
        {"the exit", NewException(exit), true},
        {"the exit in two wrappers", NewException(wrapper, NewException(wrapper, NewException(exit))), true},
        {"another exception", NewException(other), false},
        {"another in a wrapper", NewException(wrapper, NewException(other)), false},
        {"a wrapper without inner", NewException(wrapper), false},
        {"no exception", nullptr, false},
    };
    for (const auto& c : cases)
    {
        const ManagedCallResult result = CallManaged(Method<GUIUtility>("EndGUIFromException", 1), nullptr, {c.exception});
        EXPECT_EQ(result.exception, "") << c.what;
        EXPECT_EQ(Unboxed<bool>(result), c.quiet) << c.what;
    }
    // With no hook installed the container and event calls answer false.
    EXPECT_FALSE(GUIUtility::EndContainerGUIFromException(NewException(exit)));
    EXPECT_FALSE(GUIUtility::ProcessEvent(1, nullptr));
}

TEST_F(GUIUtilityScriptTest, TheTargetDisplaysOfAnOnGUIAreItsAttributesMaskOrMinusOne)
{
    KavexImage* image = KavexFindImage(kTargetsImage);
    // Goes from a class name to its type object and asks for the named method's mask, the same
    // route for every row below.
    const auto mask = [&](const char* className, const char* method) {
        KavexClass* klass = KavexClassFromName(image, "IMGUIScriptTests", className);
        auto* type = static_cast<KavexTypeObject*>(KavexClassGetSystemType(klass));
        return GUITargetAttribute::GetGUITargetAttrValue(type, KavexStringNew(method));
    };
    EXPECT_EQ(mask("TargetedGUI", "OnGUI"), 6);
    EXPECT_EQ(mask("DerivedTargetedGUI", "OnGUI"), 6) << "inherited from the method it overrides";
    EXPECT_EQ(mask("UntargetedGUI", "OnGUI"), -1);
    EXPECT_EQ(mask("StaticTargetedGUI", "OnGUI"), -1) << "only instance methods are looked up";
    // A method that does not exist gives the same -1 as one without the attribute.
    EXPECT_EQ(mask("TargetedGUI", "Update"), -1);

    // The native side asks through the class table and takes -1 as the first display.
    IMGUIModule* module = GetIMGUIModule();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetGUITargetDisplays(KavexClassFromName(image, "IMGUIScriptTests", "TargetedGUI")), 6u);
    // The -1 turns into 1, the bit of the first display. Taken as unsigned without that step, it
    // would have every bit set and mean all displays.
    EXPECT_EQ(module->GetGUITargetDisplays(KavexClassFromName(image, "IMGUIScriptTests", "UntargetedGUI")), 1u);
}

TEST_F(GUIUtilityScriptTest, ControlIDOverloadsPassHintZeroOrTheZeroRect)
{
    BeginPass(kEventRepaint);
    const Rect rect(1, 2, 3, 4);
    GUIUtility::GetControlID(kFocusKeyboard, rect);
    GUIUtility::GetControlID(5, kFocusKeyboard);
    // Asserted, not just expected, because the lines below index both records.
    ASSERT_EQ(m_ControlIDs.records.size(), 2u);
    EXPECT_EQ(m_ControlIDs.records[0].hint, 0);
    EXPECT_EQ(m_ControlIDs.records[0].rect, Rectf(1, 2, 3, 4));
    EXPECT_EQ(m_ControlIDs.records[1].hint, 5);
    EXPECT_EQ(m_ControlIDs.records[1].rect, Rectf(0, 0, 0, 0));
}

TEST_F(GUIUtilityScriptTest, AControlStateOfAnotherTypeIsReplacedEachTime)
{
    auto* editorType = static_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<TextEditor>));
    auto* scrollType = static_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<ScrollViewState>));
    KavexObject* editor = GUIUtility::GetControlState(editorType, 9);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(GUIUtility::GetControlState(editorType, 9), editor);
    // An id has one state slot, not one per type. Asking for a scroll state under 9 therefore
    // throws the editor out, and the next editor request has to make a new one.
    KavexObject* scroll = GUIUtility::GetControlState(scrollType, 9);
    EXPECT_EQ(KavexObjectGetClass(scroll), gKavexClassSlot<ScrollViewState>);
    KavexObject* again = GUIUtility::GetControlState(editorType, 9);
    EXPECT_NE(again, editor);
    EXPECT_EQ(KavexObjectGetClass(again), gKavexClassSlot<TextEditor>);
    // An object that was only allocated would have a null content here.
    EXPECT_NE(static_cast<TextEditor*>(again)->m_Content, nullptr) << "made with its constructor";
}

TEST_F(GUIUtilityScriptTest, ControlsOutsideAPassRaiseTheArgumentError)
{
    Rect rect(0, 0, 10, 10);
    // No pass is open in this test. GUIStyle is written in full because the native side has a
    // global type of that name, which the using directive above would make ambiguous.
    const ManagedCallResult result = CallManaged(Method<GUI>("Button", 3), nullptr, {&rect, Content("x"), QuarnEngine::GUIStyle::get_none()});
    EXPECT_EQ(result.exception, "ArgumentException");
    EXPECT_EQ(result.message, "You can only call GUI functions from inside OnGUI.");
    // Even a plain getter makes the check, so the skin cannot be read outside a pass either.
    EXPECT_EQ(CallManaged(Method<GUI>("get_skin", 0), nullptr).exception, "ArgumentException");
}
} // namespace
} // namespace IMGUIScriptTests
