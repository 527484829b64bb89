// The GUI's internal calls as scripts make them: a missing native object,
// indices outside the style's arrays or the displays, an event's type
// filtered by its own display, the keyboard and hot controls, and the state
// asked for while the module is stopped.
#include <gtest/gtest.h>
#include <string>
#include "Modules/IMGUI/GUIEventType.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Modules/IMGUI/ScriptBindings/EventBindings.h"
#include "Modules/IMGUI/ScriptBindings/GUIStyleBindings.h"
#include "Modules/IMGUI/ScriptBindings/GUIUtilityBindings.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace IMGUIBindingsTests
{
// The same name registers the classes below, starts the image in SetUp and finds it there; the
// three must agree.
inline constexpr const char kImage[] = "IMGUIBindingsTests.dll";

// A script object holding a native record in its first field.
struct NativeHolder : KavexObject
{
    // Borrowed: the tests point it at records on their own stack, so a holder is of no use after
    // its test.
    void* m_Ptr;
};

// Script code that makes the calls, so that their exceptions reach it.
struct GUICaller : KavexObject
{
    // The bindings raise their exceptions from inside these calls; the pointer is reduced to a
    // bool because the callers look at the exception alone.
    static bool StatePtr(KavexObject* style, int32_t index) { return GUIStyleBindings::GetStyleStatePtr(style, index) != nullptr; }
    static bool OffsetPtr(KavexObject* style, int32_t index) { return GUIStyleBindings::GetRectOffsetPtr(style, index) != nullptr; }
    static void SetDisplay(KavexObject* event, int32_t index) { EventBindings::set_displayIndex(event, index); }
    static int32_t RawType(KavexObject* event) { return EventBindings::get_rawType(event); }
    static int32_t GuiDepth() { return GUIUtilityBindings::get_guiDepth(); }
};
} // namespace IMGUIBindingsTests

KX_CLASS(IMGUIBindingsTests::kImage, "IMGUIBindingsTests", "NativeHolder", IMGUIBindingsTests::NativeHolder, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Ptr", &Self::m_Ptr, kKavexFieldPrivate);
KX_END()

KX_CLASS(IMGUIBindingsTests::kImage, "IMGUIBindingsTests", "GUICaller", IMGUIBindingsTests::GUICaller, KavexObject)
    kx.Flags(kKavexClassPublic);
    // The names and parameter counts are what ManagedMethod looks up, as in Call's count of 2.
    kx.StaticMethod<&Self::StatePtr>("StatePtr");
    kx.StaticMethod<&Self::OffsetPtr>("OffsetPtr");
    kx.StaticMethod<&Self::SetDisplay>("SetDisplay");
    kx.StaticMethod<&Self::RawType>("RawType");
    kx.StaticMethod<&Self::GuiDepth>("GuiDepth");
KX_END()

namespace IMGUIBindingsTests
{
namespace
{
using namespace IMGUI;

// Runs the module on a started script domain. Plain binding calls serve for results; calls
// expected to raise go through GUICaller by way of Call or CallManaged, which hand back the
// exception's name, empty when none was raised.
class IMGUIBindingsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, though TearDown still runs.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kImage, 0}});
        IMGUIModuleStartup();
        // The lookups need the images loaded above, this test's own among them.
        caller = Scripting::GetClassFromName(KavexFindImage(kImage), "IMGUIBindingsTests", "GUICaller");
        holderClass = Scripting::GetClassFromName(KavexFindImage(kImage), "IMGUIBindingsTests", "NativeHolder");
        ASSERT_NE(caller, nullptr);
    }
    void TearDown() override
    {
        IMGUIModuleShutdown();
        ObjectModelTest::TearDown();
    }
    KavexObject* Holder(void* native)
    {
        auto* holder = reinterpret_cast<NativeHolder*>(Scripting::NewObject(holderClass));
        holder->m_Ptr = native;
        return holder;
    }
    // Serves the two-parameter methods. An object is passed as its own pointer, an int by the
    // address of its value, here the parameter copy, which lives through the call.
    ManagedCallResult Call(const char* method, KavexObject* target, int32_t index)
    {
        return CallManaged(ManagedMethod(caller, method, 2), nullptr, {target, &index});
    }
    ScriptingClassPtr caller = nullptr;
    ScriptingClassPtr holderClass = nullptr;
};

TEST_F(IMGUIBindingsTest, IndicesOutsideTheStylesArraysRaiseArgumentExceptions)
{
    GUIStyle style;
    KavexObject* self = Holder(&style);
    struct Case
    {
        const char* method;
        int32_t index;
        const char* exception;
    };
    // Both sides of each bound: states run from 0 to 7 and rect offsets from 0 to 3, and -1 must
    // not wrap round into a valid index.
    const Case cases[] = {
        {"StatePtr", 0, ""}, {"StatePtr", 7, ""}, {"StatePtr", 8, "ArgumentException"}, {"StatePtr", -1, "ArgumentException"},
        {"OffsetPtr", 3, ""}, {"OffsetPtr", 4, "ArgumentException"}, {"OffsetPtr", -1, "ArgumentException"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.method, self, c.index).exception, c.exception) << c.method << " " << c.index;

    // The pointer leads into the style itself, not to a copy, so scripts write the padding through
    // it.
    EXPECT_EQ(GUIStyleBindings::GetRectOffsetPtr(self, 2), &style.m_Padding);
    // A holder without a record and no holder at all raise the same exception. Index 0 is valid,
    // so the missing record is the cause.
    EXPECT_EQ(Call("StatePtr", Holder(nullptr), 0).exception, "ArgumentNullException");
    EXPECT_EQ(Call("StatePtr", nullptr, 0).exception, "ArgumentNullException");
}

TEST_F(IMGUIBindingsTest, DisplayIndexOutsideTheDisplaysIsRefusedAndKept)
{
    InputEvent event(3);
    KavexObject* self = Holder(&event);
    // 8 is the first index past the displays and 7 the last one accepted. A refused call must
    // leave the event at 3.
    for (const int32_t index : {-1, 8, 100})
    {
        EXPECT_EQ(Call("SetDisplay", self, index).exception, "ArgumentException") << index;
        EXPECT_EQ(event.displayIndex, 3);
    }
    EXPECT_EQ(Call("SetDisplay", self, 7).exception, "");
    EXPECT_EQ(event.displayIndex, 7);
    EXPECT_EQ(CallManaged(ManagedMethod(caller, "RawType", 1), nullptr, {Holder(nullptr)}).exception, "ArgumentNullException");
}

TEST_F(IMGUIBindingsTest, EventTypeFiltersAgainstItsOwnDisplay)
{
    // Display 2 alone is disabled, while the current state is display 0's and stays enabled. If
    // the filter used the current state, the event would come back as a mouse down.
    GetGUIStateForDisplay(2)->enabled = 0;
    InputEvent event(2);
    event.type = kEventMouseDown;
    KavexObject* self = Holder(&event);
    EXPECT_EQ(&GetGUIState(), GetGUIStateForDisplay(0));
    EXPECT_EQ(EventBindings::get_type(self), kEventIgnore);
    EXPECT_EQ(EventBindings::get_rawType(self), kEventMouseDown);
    // Moved to display 0, the same event passes; its stored type was not changed, as the raw type
    // showed.
    event.displayIndex = 0;
    EXPECT_EQ(EventBindings::get_type(self), kEventMouseDown);
}

TEST_F(IMGUIBindingsTest, KeyboardAndHotControlsGoThroughTheState)
{
    GUIUtilityBindings::Internal_SetKeyboardControl(-1);
    EXPECT_EQ(GUIUtilityBindings::Internal_GetKeyboardControl(), 0);
    GUIUtilityBindings::Internal_SetKeyboardControl(12);
    EXPECT_EQ(GUIUtilityBindings::Internal_GetKeyboardControl(), 12);
    GUIUtilityBindings::GUI_GrabMouseControl(9);
    EXPECT_EQ(GUIUtilityBindings::Internal_GetHotControl(), 9);
    EXPECT_TRUE(GUIUtilityBindings::GUI_HasMouseControl(9));
    GUIUtilityBindings::GUI_ReleaseMouseControl();
    EXPECT_EQ(GUIUtilityBindings::Internal_GetHotControl(), 0);
    EXPECT_TRUE(GUIUtilityBindings::GUI_get_usePageScrollbars());
    EXPECT_EQ(GUIUtilityBindings::GUISettings_Internal_GetCursorFlashSpeed(), 2.0f);
}

TEST_F(IMGUIBindingsTest, TheStateBeforeTheModuleStartsIsAnInvalidOperation)
{
    // SetUp has started the module, so the test stops it first. Starting it again shows that the
    // calls recover and leaves TearDown a running module.
    IMGUIModuleShutdown();
    EXPECT_EQ(CallManaged(ManagedMethod(caller, "GuiDepth", 0), nullptr, {}).exception, "InvalidOperationException");
    IMGUIModuleStartup();
    EXPECT_EQ(CallManaged(ManagedMethod(caller, "GuiDepth", 0), nullptr, {}).exception, "");
}

TEST_F(IMGUIBindingsTest, WindowsCompositionAndMaterialsAnswerEmptyWithoutTheirSources)
{
    // Filled with other numbers first, so that the zeros must have been written by the call.
    Rectf window(1, 2, 3, 4);
    GUIUtilityBindings::GUILayoutUtility_Internal_GetWindowRect_Injected(5, window);
    EXPECT_EQ(window, Rectf(0, 0, 0, 0));
    // No window 5 exists; the call has only to return.
    GUIUtilityBindings::GUILayoutUtility_Internal_MoveWindow_Injected(5, Rectf(1, 2, 3, 4));
    EXPECT_EQ(Scripting::GetStringLength(GUIUtilityBindings::get_compositionString()), 0);
    // No shaders are installed: no material to hand out.
    EXPECT_EQ(GUIUtilityBindings::GUI_get_blendMaterial(), nullptr);
    EXPECT_EQ(GUIUtilityBindings::GUI_get_blitMaterial(), nullptr);
}
} // namespace
} // namespace IMGUIBindingsTests
