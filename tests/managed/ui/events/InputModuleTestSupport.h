#pragma once
// The input-module tests' classes: a handler that logs the pointer events it
// gets, an input source fed by the test, and a concrete pointer module.
#include <string>
#include "managed/ui/events/BaseInput.h"
#include "managed/ui/events/PointerInputModule.h"
#include "tests/managed/ui/UITestSupport.h"

namespace UITests
{
// Logs "enter T", "exit T", "up T", "begin-drag T", "drag T" under its tag.
struct PointerLogger : QuarnEngine::KavexBehaviour
{
    KavexString* m_Tag;

    void OnPointerEnter(QuarnEngine::UI::PointerEventData*);
    void OnPointerExit(QuarnEngine::UI::PointerEventData*);
    void OnPointerUp(QuarnEngine::UI::PointerEventData*);
    void OnBeginDrag(QuarnEngine::UI::PointerEventData*);
    void OnDrag(QuarnEngine::UI::PointerEventData*);
};

// The frame's input as the test sets it; button bits are 1 << button.
struct TableInput : QuarnEngine::UI::BaseInput
{
    QuarnEngine::Vector2 m_MousePosition;
    int32_t m_DownBits;
    int32_t m_UpBits;
    int32_t m_TouchCount;

    void ctor() { BaseInput::ctor(); }
    QuarnEngine::Vector2 get_mousePosition() { return m_MousePosition; }
    bool GetMouseButtonDown(int32_t button) { return (m_DownBits >> button) & 1; }
    bool GetMouseButtonUp(int32_t button) { return (m_UpBits >> button) & 1; }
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
    // A game object whose pointer logger carries its name.
    ::GameObject* NewLogged(const char* name, ::GameObject* parent = nullptr)
    {
        ::GameObject* gameObject = NewObject(name, parent);
        auto* logger = AddScript<PointerLogger>(*gameObject, kUITestsImage, "UITests", "PointerLogger");
        KavexGCWriteBarrier(&logger->m_Tag, KavexStringNew(name));
        return gameObject;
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
