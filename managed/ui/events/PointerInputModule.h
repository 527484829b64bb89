#pragma once
// QuarnEngine.EventSystems.PointerInputModule: one pointer record per touch
// finger and per mouse button, filled and raycast each frame; hover, drag
// start and drag. Press and release belong to the concrete modules.
#include "managed/InputLegacyModule/InputLegacyModuleTypes.h"
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine::UI
{
// FramePressState: a button's change in one frame.
enum FramePressState : int32_t
{
    kFramePressed = 0,
    kFrameReleased = 1,
    kFramePressedAndReleased = 2,
    kFrameNotChanged = 3,
};

struct MouseButtonEventData : KavexObject
{
    int32_t buttonState;
    PointerEventData* buttonData;

    bool PressedThisFrame() { return buttonState == kFramePressed || buttonState == kFramePressedAndReleased; }
    bool ReleasedThisFrame() { return buttonState == kFrameReleased || buttonState == kFramePressedAndReleased; }
};

struct ButtonState : KavexObject
{
    int32_t m_Button;
    MouseButtonEventData* m_EventData;

    int32_t get_button() { return m_Button; }
    MouseButtonEventData* get_eventData() { return m_EventData; }
};

// The mouse buttons tracked so far, each with its state this frame.
struct MouseState : KavexObject
{
    ObjectList* m_TrackedButtons;

    void ctor();
    // The button's entry; a new one is appended the first time.
    ButtonState* GetButtonState(int32_t button);
    void SetButtonState(int32_t button, int32_t stateForMouseButton, PointerEventData* data);
    bool AnyPressesThisFrame();
    bool AnyReleasesThisFrame();
};

struct PointerInputModule : BaseInputModule
{
    static constexpr int32_t kMouseLeftId = -1;
    static constexpr int32_t kMouseRightId = -2;
    static constexpr int32_t kMouseMiddleId = -3;

    // The records in the order their pointers appeared; at most one per id.
    ObjectList* m_PointerData;
    MouseState* m_MouseState;

    void ctor();
    // True only when the record was made by this call; an existing one gives false.
    bool GetPointerData(int32_t id, KavexOut<PointerEventData*> data, bool create);
    void RemovePointerData(PointerEventData* data);
    // The existing record of the id; never makes one.
    PointerEventData* GetLastPointerEventData(int32_t id);
    PointerEventData* GetTouchPointerEventData(Touch input, KavexOut<bool> pressed, KavexOut<bool> released);
    MouseState* GetMousePointerEventData();
    MouseState* GetMousePointerEventData(int32_t id);
    static void CopyFromTo(PointerEventData* from, PointerEventData* to);
    int32_t StateForMouseButton(int32_t buttonId);
    static bool ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold);
    void ProcessMove(PointerEventData* pointerEvent);
    void ProcessDrag(PointerEventData* pointerEvent);
    bool IsPointerOverGameObject(int32_t pointerId);
    // Exit to everything hovered, every record dropped, the selection cleared.
    void ClearSelection();
    void DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData* pointerEvent);
    KavexString* ToString();
};
} // namespace QuarnEngine::UI
