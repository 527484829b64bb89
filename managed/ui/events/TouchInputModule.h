#pragma once
// QuarnEngine.EventSystems.TouchInputModule: the older module for touch
// devices, kept so stored scenes that use it still work. It handles touches
// only, or the left mouse button as a fake touch where touch is not supported.
#include "managed/ui/events/PointerInputModule.h"

namespace QuarnEngine::UI
{
struct TouchInputModule : PointerInputModule
{
    Vector2 m_LastMousePosition;
    Vector2 m_MousePosition;
    PointerEventData* m_InputPointerEvent;
    bool m_ForceModuleActive;

    void ctor();
    void UpdateModule();
    bool IsModuleSupported();
    bool ShouldActivateModule();
    void Process();
    void DeactivateModule() { ClearSelection(); }
    // No touch support: the left mouse button stands in for a finger.
    bool UseFakeInput();
    void FakeTouches();
    void ProcessTouchPress(PointerEventData* pointerEvent, bool pressed, bool released);
    bool get_forceModuleActive() { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }
    KavexString* ToString();
};
} // namespace QuarnEngine::UI
