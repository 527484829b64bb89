/*
 * Starts a script domain for the test, clears the GUI statics and records what script calls draw,
 * so a test can read back names, rectangles and selection ends. Static registration puts the
 * engine's internal calls in place first and then lays two recording wrappers over them; the
 * wrappers append to file-level lists and pass the call on to the native binding. The lists and
 * the fake clock's tick count are globals that outlive a fixture, so setup empties the lists and
 * removes the clock. A pass opens the GUI state, fills the event and then opens the clipping, and
 * it is closed in the opposite order.
 */
#include "tests/managed/imgui/IMGUIScriptTestSupport.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingScriptableObjects.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Modules/IMGUI/ScriptBindings/GUIStyleDrawBindings.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "managed/imgui/GUILayoutUtility.h"
#include "managed/imgui/GUIText.h"
#include "managed/text/TextRenderingModuleTypes.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/BuiltinGUISkin.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace IMGUIScriptTests
{
namespace
{
using namespace QuarnEngine;
using LayoutCacheMap = System::Collections::Generic::Dictionary<int32_t, KavexObject*>;

void RegisterIMGUITestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gIMGUITestInternalCallsStaticInit(&RegisterIMGUITestInternalCalls, nullptr, 10);

std::vector<DrawnStyle> gDrawnStyles;

// The fake time is this start plus the milliseconds times 10000, so 250 ms gives the start plus
// 2,500,000 ticks.
constexpr uint64_t kClockStartTicks = 637000000000000000ull;
constexpr uint64_t kTicksPerMillisecond = 10000;
uint64_t gClockTicks = 0;

System::DateTime FakeClock()
{
    return System::DateTime{gClockTicks};
}

void DrawAndRecord(ScriptingObjectPtr self, const Rectf& position, ScriptingObjectPtr content, int32_t controlID, bool on)
{
    // The record is made before the native call and holds the position as the script passed it,
    // with no clipping applied.
    gDrawnStyles.push_back({GUIUtf8Of(reinterpret_cast<QuarnEngine::GUIStyle*>(self)->get_name()),
                            Rect(position.x, position.y, position.width, position.height)});
    GUIStyleBindings::Internal_Draw2_Injected(self, position, content, controlID, on);
}

std::vector<DrawnSelection> gDrawnSelections;

void DrawSelectionAndRecord(ScriptingObjectPtr self, const Rectf& position, ScriptingObjectPtr content, bool isHover, bool isActive, bool on,
                            bool hasKeyboardFocus, bool drawSelectionAsComposition, int32_t first, int32_t last,
                            const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor)
{
    // The two ends are kept as passed and not sorted: a cursor at 3 with the selection at 1 is
    // recorded as first 3, last 1.
    gDrawnSelections.push_back(
        {GUIUtf8Of(reinterpret_cast<QuarnEngine::GUIContent*>(content)->get_text()), first, last, drawSelectionAsComposition});
    GUIStyleBindings::Internal_DrawWithTextSelection_Injected(self, position, content, isHover, isActive, on, hasKeyboardFocus,
                                                              drawSelectionAsComposition, first, last, cursorColor, selectionColor);
}

void RegisterDrawRecorder(void*)
{
    // The cast to a plain pointer drops the function's type, so the compiler can't check the
    // match: the parameters of both recorders must stay the same as those of the bindings they
    // stand in front of.
    RegisterInternalCall("QuarnEngine.GUIStyle::Internal_Draw2_Injected", reinterpret_cast<const void*>(&DrawAndRecord));
    RegisterInternalCall("QuarnEngine.GUIStyle::Internal_DrawWithTextSelection_Injected",
                         reinterpret_cast<const void*>(&DrawSelectionAndRecord));
}
// After the engine's own calls: the recorder draws as the native style does.
StaticInitCleanupEntry gDrawRecorderStaticInit(&RegisterDrawRecorder, nullptr, 11);

// The managed statics a test may leave behind, back to their start.
void ClearStaticReference(KavexClass* klass, const char* name)
{
    // The field is looked up by its managed name at run time, so a renamed static shows up as a
    // failed assertion here and not as a build error. Storing null creates no reference, which is
    // why the write below goes without the barrier used for real objects.
    KavexField* field = KavexClassGetFieldFromName(klass, name);
    ASSERT_NE(field, nullptr) << name;
    *static_cast<KavexObject**>(KavexFieldGetStaticAddress(field)) = nullptr;
}

LayoutCacheMap* LayoutCaches(const char* name)
{
    // The static's address holds a reference to the dictionary, hence the double pointer and the
    // dereference. The class's statics must already exist, which ResetLayoutCaches sees to first.
    return *static_cast<LayoutCacheMap**>(KavexFieldGetStaticAddress(KavexClassGetFieldFromName(gKavexClassSlot<GUILayoutUtility>, name)));
}

// No owner's or window's tree left from another test, and a fresh working copy.
void ResetLayoutCaches()
{
    GUILayoutUtility::get_current(); // the statics are made with the class
    // The two dictionaries are emptied in place, while the working copy below is replaced by a new
    // object.
    LayoutCaches("s_OwnerLayouts")->Clear();
    LayoutCaches("s_WindowLayouts")->Clear();
    // Allocation and construction are two steps here, so ctor must run before the object is
    // published in the static.
    auto* fresh = static_cast<OwnerLayoutCache*>(KavexObjectNew(gKavexClassSlot<OwnerLayoutCache>));
    fresh->ctor();
    // The barrier call does the store itself and tells the collector about the new reference;
    // there is no separate assignment.
    KavexGCWriteBarrier(static_cast<OwnerLayoutCache**>(KavexFieldGetStaticAddress(
                            KavexClassGetFieldFromName(gKavexClassSlot<GUILayoutUtility>, "s_Current"))),
                        fresh);
}
} // namespace

OwnerLayoutCache* IMGUIScriptTest::StoredLayout(int32_t id, bool isWindow)
{
    // Starts as null so that an id without a stored tree comes back as null.
    KavexObject* cache = nullptr;
    LayoutCaches(isWindow ? "s_WindowLayouts" : "s_OwnerLayouts")->TryGetValue(id, KavexOut<KavexObject*>{&cache});
    return static_cast<OwnerLayoutCache*>(cache);
}

const std::vector<DrawnStyle>& IMGUIScriptTest::DrawnStyles()
{
    // This is the live list, not a copy: a later draw may move its elements and ClearDrawnStyles
    // removes them, so don't hold a reference to an element across either.
    return gDrawnStyles;
}

void IMGUIScriptTest::SetFakeGUIClock(uint64_t milliseconds)
{
    // The time is absolute, counted from the fixed start: calling with 100 and then 250 leaves the
    // clock at 250 ms, not 350.
    gClockTicks = kClockStartTicks + milliseconds * kTicksPerMillisecond;
    SetGUIClock(&FakeClock);
}

void IMGUIScriptTest::ClearDrawnStyles()
{
    gDrawnStyles.clear();
    gDrawnSelections.clear();
}

const std::vector<DrawnSelection>& IMGUIScriptTest::DrawnSelections()
{
    return gDrawnSelections;
}

int32_t IMGUIScriptTest::StoredLayoutCount(bool isWindow)
{
    return LayoutCaches(isWindow ? "s_WindowLayouts" : "s_OwnerLayouts")->get_Count();
}

void IMGUIScriptTest::SetUp()
{
    // The domain has to exist before the object model and the manager are set up on it; a failure
    // here leaves this method at once.
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    ObjectModelTest::SetUp();
    m_Manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                                           {"QuarnEngine.CoreModule.dll", 2},
                                           {kTextRenderingModuleImage, 2},
                                           {kIMGUIModuleImage, 2},
                                           {"IMGUIScriptTests.dll", 0}});
    // The modules start after the manager has its images, text before GUI, and TearDown shuts them
    // down the other way round.
    TextRenderingModuleStartup();
    IMGUIModuleStartup();
    // From here on, GUI state that an earlier test may have changed is put back. The class statics
    // can be reached only now that the manager has started.
    SetGUIHotTextField(-1);
    SetGUIScrollControlID(0);
    SetGUIClock(nullptr);
    GUISkin::CleanupRoots();
    ClearStaticReference(gKavexClassSlot<GUIControlStateCache>, "s_StateCache");
    ClearStaticReference(gKavexClassSlot<GUI>, "s_Skin");
    ResetLayoutCaches();
    // Comes last, so that the lists a test sees hold no draws from the setup.
    ClearDrawnStyles();
}

void IMGUIScriptTest::TearDown()
{
    // Closes a pass the test left open while the GUI module is still running; without an open pass
    // it does nothing.
    EndPass();
    IMGUIModuleShutdown();
    TextRenderingModuleShutdown();
    SetGUIClock(nullptr);
    GUISkin::CleanupRoots();
    // m_Files stays empty unless the test installed the default skin, so other tests skip the
    // reset of the built-in resources.
    if (m_Files)
        ResetBuiltinResourcesForTests();
    ObjectModelTest::TearDown();
    // Released after the object model is torn down, so the file manager outlives the objects made
    // through it.
    m_Files.reset();
}

void IMGUIScriptTest::BeginPass(int32_t type, Vector2 mouse)
{
    // Ending any open pass first lets a test call BeginPass once per event without pairing it with
    // EndPass.
    EndPass();
    State().BeginOnGUI(m_ControlIDs);
    m_InPass = true;
    // The order matters: the master event is made current, then given its type and mouse position,
    // and the clip state then begins from that filled event.
    Event::Internal_MakeMasterEventCurrent(0);
    SetEvent(type, mouse);
    State().clipState.BeginOnGUI(NativeEvent());
}

void IMGUIScriptTest::SetEvent(int32_t type, Vector2 mouse)
{
    InputEvent& event = NativeEvent();
    event.type = type;
    event.mousePosition = Vector2f(mouse.x, mouse.y);
    // Modifiers, key and character are cleared so that nothing from the previous event carries
    // over; a test that needs them sets them afterwards.
    event.modifiers = 0;
    event.keyCode = 0;
    event.character = 0;
}

void IMGUIScriptTest::EndPass()
{
    // Makes a second call harmless, which BeginPass and TearDown rely on.
    if (!m_InPass)
        return;
    State().clipState.EndOnGUI(NativeEvent());
    State().EndOnGUI();
    m_InPass = false;
}

IMGUI::GUIState& IMGUIScriptTest::State()
{
    return *IMGUI::GetGUIStateForDisplay(0);
}

InputEvent& IMGUIScriptTest::NativeEvent()
{
    return State().GetEvent();
}

GUISkin* IMGUIScriptTest::InstallDefaultSkin()
{
    return InstallBuiltinGUISkinForTests(*m_Manager, m_Files);
}

GUISkin* IMGUIScriptTest::NewSkin()
{
    ScriptingObjectPtr type = KavexClassGetSystemType(gKavexClassSlot<GUISkin>);
    return reinterpret_cast<GUISkin*>(Scripting::CreateScriptableObjectWithType(type, true));
}

GUILayoutOptions* IMGUIScriptTest::Options(std::initializer_list<GUILayoutOption*> options)
{
    // An empty list gives an array of length zero, not null.
    auto* array = static_cast<GUILayoutOptions*>(KavexArrayNew(gKavexClassSlot<GUILayoutOption>, options.size()));
    size_t i = 0;
    for (GUILayoutOption* option : options)
        KavexGCWriteBarrier(&(*array)[i++], option);
    return array;
}

QuarnEngine::GUIStyle* IMGUIScriptTest::NamedStyle(const char* name)
{
    QuarnEngine::GUIStyle* style = NewGUIStyle();
    style->set_name(KavexStringNew(name));
    return style;
}

GUIContent* IMGUIScriptTest::Content(const char* text, const char* tooltip)
{
    GUIContent* content = NewGUIContent();
    content->set_text(KavexStringNew(text));
    content->set_tooltip(KavexStringNew(tooltip));
    return content;
}

std::string IMGUIScriptTest::Utf8(const KavexString* text)
{
    // A null string gets a text of its own, so a test can tell it from an empty one.
    if (!text)
        return "(null)";
    std::string out;
    for (int32_t i = 0; i < text->m_Length; ++i)
        out += static_cast<char>(text->m_Chars[i]);
    return out;
}
} // namespace IMGUIScriptTests
