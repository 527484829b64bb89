#pragma once
// The input-module tests' classes: a handler that logs the pointer events it
// gets, an input source fed by the test, and a concrete pointer module.
#include <string>
#include "managed/ui/events/BaseInput.h"
#include "managed/ui/events/PointerInputModule.h"
#include "tests/managed/ui/UITestSupport.h"

namespace UITests
{
// Logs "enter T", "exit T", "down T", "up T", "click T N" (N the click count) under its tag.
struct PointerLogger : QuarnEngine::KavexBehaviour
{
    KavexString* m_Tag;

    void OnPointerEnter(QuarnEngine::UI::PointerEventData*);
    void OnPointerExit(QuarnEngine::UI::PointerEventData*);
    void OnPointerDown(QuarnEngine::UI::PointerEventData*);
    void OnPointerUp(QuarnEngine::UI::PointerEventData*);
    void OnPointerClick(QuarnEngine::UI::PointerEventData*);
};

// Logs "init-drag T", "begin-drag T", "drag T", "end-drag T".
struct DragLogger : QuarnEngine::KavexBehaviour
{
    KavexString* m_Tag;

    void OnInitializePotentialDrag(QuarnEngine::UI::PointerEventData*);
    void OnBeginDrag(QuarnEngine::UI::PointerEventData*);
    void OnDrag(QuarnEngine::UI::PointerEventData*);
    void OnEndDrag(QuarnEngine::UI::PointerEventData*);
};

// Logs "drop T".
struct DropLogger : QuarnEngine::KavexBehaviour
{
    KavexString* m_Tag;

    void OnDrop(QuarnEngine::UI::PointerEventData*);
};

// Logs "move D" (D the direction) with the time of the move; uses the
// update-selected record when told to.
struct NavigationLogger : QuarnEngine::KavexBehaviour
{
    bool m_UseUpdate;

    void OnMove(QuarnEngine::UI::AxisEventData* eventData);
    void OnUpdateSelected(QuarnEngine::UI::BaseEventData* eventData);
};

// Hits the object the test puts under the pointer, if any.
struct ScriptedRaycaster : QuarnEngine::UI::BaseRaycaster
{
    QuarnEngine::GameObject* m_Target;

    void Raycast(QuarnEngine::UI::PointerEventData* eventData, QuarnEngine::UI::RaycastResultList* results);
};

// The frame's input as the test sets it; button bits are 1 << button.
struct TableInput : QuarnEngine::UI::BaseInput
{
    QuarnEngine::Vector2 m_MousePosition;
    int32_t m_DownBits;
    int32_t m_UpBits;
    int32_t m_HeldBits;
    int32_t m_TouchCount;
    bool m_MousePresent;
    bool m_TouchSupported;
    float m_Horizontal;
    QuarnEngine::Touch m_Touches[4];

    void ctor() { BaseInput::ctor(); }
    bool get_mousePresent() { return m_MousePresent; }
    bool get_touchSupported() { return m_TouchSupported; }
    QuarnEngine::Touch GetTouch(int32_t index) { return m_Touches[index]; }
    // The horizontal axis is m_Horizontal; the others rest; no button goes down.
    float GetAxisRaw(KavexString* axisName);
    bool GetButtonDown(KavexString*) { return false; }
    QuarnEngine::Vector2 get_mousePosition() { return m_MousePosition; }
    bool GetMouseButtonDown(int32_t button) { return (m_DownBits >> button) & 1; }
    bool GetMouseButtonUp(int32_t button) { return (m_UpBits >> button) & 1; }
    bool GetMouseButton(int32_t button) { return (m_HeldBits >> button) & 1; }
    int32_t get_touchCount() { return m_TouchCount; }
};

struct TestPointerModule : QuarnEngine::UI::PointerInputModule
{
    void ctor() { PointerInputModule::ctor(); }
    void Process() {}
};

class InputModuleTest : public UITest
{
protected:
    enum LoggedEvents
    {
        kLogPointer = 1,
        kLogDrag = 2,
        kLogDrop = 4,
    };
    // A game object whose loggers carry its name.
    ::GameObject* NewLogged(const char* name, ::GameObject* parent = nullptr, int32_t events = kLogPointer | kLogDrag)
    {
        ::GameObject* gameObject = NewObject(name, parent);
        if (events & kLogPointer)
            AddLogger<PointerLogger>(*gameObject, "PointerLogger", name);
        if (events & kLogDrag)
            AddLogger<DragLogger>(*gameObject, "DragLogger", name);
        if (events & kLogDrop)
            AddLogger<DropLogger>(*gameObject, "DropLogger", name);
        return gameObject;
    }
    template <class T>
    void AddLogger(::GameObject& gameObject, const char* className, const char* tag)
    {
        T* logger = AddScript<T>(gameObject, kUITestsImage, "UITests", className);
        KavexGCWriteBarrier(&logger->m_Tag, KavexStringNew(tag));
    }
    TestPointerModule* AddModule(::GameObject& owner)
    {
        return AddScript<TestPointerModule>(owner, kUITestsImage, "UITests", "TestPointerModule");
    }
    TableInput* AddTableInput(::GameObject& owner)
    {
        return AddScript<TableInput>(owner, kUITestsImage, "UITests", "TableInput");
    }
    static QuarnEngine::UI::PointerEventData* NewPointer()
    {
        auto* data = static_cast<QuarnEngine::UI::PointerEventData*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::UI::PointerEventData>));
        data->ctor(nullptr);
        return data;
    }
};
} // namespace UITests
