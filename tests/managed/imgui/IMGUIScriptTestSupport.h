#pragma once
// The immediate-mode GUI's script tests: the core, text and GUI modules on a
// fresh object model with the engine's internal calls, display 0's GUI state
// in a pass of the test's own (the master event current, of the type the
// test sets), a default skin made in memory under the built-in resource's
// place, and calls made as scripts make them so that raised exceptions come
// back by class name.
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>
#include "Modules/IMGUI/GUIState.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Scripting/KavexManager.h"
#include "managed/imgui/Event.h"
#include "managed/imgui/GUI.h"
#include "managed/imgui/GUIContent.h"
#include "managed/imgui/GUILayoutUtility.h"
#include "managed/imgui/GUISkin.h"
#include "managed/imgui/GUIStyle.h"
#include "tests/Support/FakePersistentManager.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace IMGUIScriptTests
{
// A style drawn through a control id, as the native style draws it.
struct DrawnStyle
{
    std::string name;
    QuarnEngine::Rect position;
};

// A text drawn with its cursor and selection.
struct DrawnSelection
{
    std::string text;
    int32_t first;
    int32_t last;
    bool composition;
};

class IMGUIScriptTest : public ObjectModelTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A pass of display 0 with an event of that type at the mouse position.
    void BeginPass(int32_t type, QuarnEngine::Vector2 mouse = QuarnEngine::Vector2(0.0f, 0.0f));
    // The event of the next pass step within the same pass.
    void SetEvent(int32_t type, QuarnEngine::Vector2 mouse = QuarnEngine::Vector2(0.0f, 0.0f));
    void EndPass();
    IMGUI::GUIState& State();
    InputEvent& NativeEvent();
    QuarnEngine::Event* Current() { return QuarnEngine::Event::get_current(); }

    // A skin in the built-in skin's place, found by the native lookup.
    QuarnEngine::GUISkin* InstallDefaultSkin();
    // A skin made as scripts make one.
    QuarnEngine::GUISkin* NewSkin();
    static QuarnEngine::GUIStyle* NamedStyle(const char* name);
    static QuarnEngine::GUIContent* Content(const char* text, const char* tooltip = "");
    static KavexString* Text(const char* text) { return KavexStringNew(text); }
    static std::string Utf8(const KavexString* text);
    // The options as the array that layout calls take.
    static QuarnEngine::GUILayoutOptions* Options(std::initializer_list<QuarnEngine::GUILayoutOption*> options);
    // The layout tree stored for an owner or a window; null when none is.
    static QuarnEngine::OwnerLayoutCache* StoredLayout(int32_t id, bool isWindow = false);
    static int32_t StoredLayoutCount(bool isWindow = false);
    // The styles drawn through a control id since the test began.
    static const std::vector<DrawnStyle>& DrawnStyles();
    static void ClearDrawnStyles();
    static const std::vector<DrawnSelection>& DrawnSelections();
    // The GUI's clock stands at that many milliseconds after a fixed start.
    static void SetFakeGUIClock(uint64_t milliseconds);

    // The managed method of that class, name and parameter count (the nth of them).
    template <class T>
    static KavexMethod* Method(const char* name, int32_t parameterCount, int32_t nth = 0)
    {
        return ManagedMethod(gKavexClassSlot<T>, name, parameterCount, nth);
    }

    KavexManager* m_Manager = nullptr;
    IMGUI::ControlIDList m_ControlIDs;
    bool m_InPass = false;
    std::unique_ptr<FakePersistentManager> m_Files;
};
} // namespace IMGUIScriptTests
