#pragma once
// QuarnEngine.EventSystems.StandaloneInputModule: the module in normal use.
// Each frame it updates the selection, turns touches (or, without touches,
// the mouse) into hover, press, click, drag, drop and scroll events, then
// the navigation axes and the submit and cancel buttons into move, submit
// and cancel events, with a repeat delay and rate for held directions.
#include "managed/ui/events/PointerInputModule.h"

namespace QuarnEngine::UI
{
struct StandaloneInputModule : PointerInputModule
{
    float m_PrevActionTime;
    Vector2 m_LastMoveVector;
    int32_t m_ConsecutiveMoveCount;
    Vector2 m_LastMousePosition;
    Vector2 m_MousePosition;
    GameObject* m_CurrentFocusedGameObject;
    PointerEventData* m_InputPointerEvent;
    KavexString* m_HorizontalAxis;
    KavexString* m_VerticalAxis;
    KavexString* m_SubmitButton;
    KavexString* m_CancelButton;
    float m_InputActionsPerSecond;
    float m_RepeatDelay;
    bool m_ForceModuleActive;

    void ctor();
    void UpdateModule();
    bool IsModuleSupported();
    bool ShouldActivateModule();
    void ActivateModule();
    void DeactivateModule();
    void Process();
    bool ProcessTouchEvents();
    void ProcessTouchPress(PointerEventData* pointerEvent, bool pressed, bool released);
    void ProcessMouseEvent(int32_t id);
    void ProcessMousePress(MouseButtonEventData* data);
    void ReleaseMouse(PointerEventData* pointerEvent, GameObject* currentOverGo);
    bool SendUpdateEventToSelectedObject();
    bool SendMoveEventToSelectedObject();
    bool SendSubmitEventToSelectedObject();
    Vector2 GetRawMoveVector();
    // Desktop families only: elsewhere losing focus changes nothing.
    static bool ShouldIgnoreEventsOnNoFocus();
    GameObject* GetCurrentFocusedGameObject() { return m_CurrentFocusedGameObject; }
    bool get_forceModuleActive() { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }
    float get_inputActionsPerSecond() { return m_InputActionsPerSecond; }
    void set_inputActionsPerSecond(float value) { m_InputActionsPerSecond = value; }
    float get_repeatDelay() { return m_RepeatDelay; }
    void set_repeatDelay(float value) { m_RepeatDelay = value; }
};
} // namespace QuarnEngine::UI
