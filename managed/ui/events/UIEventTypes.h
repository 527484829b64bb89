#pragma once
// "QuarnEngine.UI.dll": the UI package's base behaviour, event records, the
// handler interfaces and their delivery, raycasters and the event system.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibCollections.h"

namespace QuarnEngine
{
struct Camera;
}

namespace QuarnEngine::UI
{
inline constexpr const char kUIImage[] = "QuarnEngine.UI.dll";

using ObjectList = System::Collections::Generic::List<KavexObject*>;

// The base of every UI component: one do-nothing handler per engine message
// the UI cares about, registered in slot order, and the two queries.
struct UIBehaviour : KavexBehaviour
{
    void ctor();
    void Awake() {}
    void OnEnable() {}
    void Start() {}
    void OnDisable() {}
    void OnDestroy() {}
    // Active and enabled: enabled, and its game object active in the hierarchy.
    // A component whose native object is gone is not active.
    bool IsActive();
    void OnRectTransformDimensionsChange() {}
    void OnBeforeTransformParentChanged() {}
    void OnTransformParentChanged() {}
    void OnDidApplyAnimationProperties() {}
    void OnCanvasGroupChanged() {}
    void OnCanvasHierarchyChanged() {}
    // The native object was destroyed while this reference remains.
    bool IsDestroyed();
};

struct EventSystem;
struct BaseRaycaster;
struct BaseInputModule;

// The root of the event records: a used flag.
struct EventData : KavexObject
{
    bool m_Used;

    void Reset() { m_Used = false; }
    void Use() { m_Used = true; }
    bool get_used() { return m_Used; }
};

// A record bound to one event system.
struct BaseEventData : EventData
{
    EventSystem* m_EventSystem;

    void ctor(EventSystem* eventSystem);
    BaseInputModule* get_currentInputModule();
    GameObject* get_selectedObject();
    void set_selectedObject(GameObject* value);
};

// MoveDirection.
enum MoveDirection : int32_t
{
    kMoveLeft = 0,
    kMoveUp = 1,
    kMoveRight = 2,
    kMoveDown = 3,
    kMoveNone = 4,
};

// A navigation move.
struct AxisEventData : BaseEventData
{
    Vector2 moveVector;
    int32_t moveDir;

    void ctor(EventSystem* eventSystem);
};

// What a raycaster hit under a pointer.
struct RaycastResult
{
    GameObject* m_GameObject;
    BaseRaycaster* module;
    float distance;
    float index; // the result list's length when the hit was appended
    int32_t depth;
    int32_t sortingLayer;
    int32_t sortingOrder;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;
    int32_t displayIndex;

    GameObject* get_gameObject() const { return m_GameObject; }
    void set_gameObject(GameObject* value) { m_GameObject = value; }
    // The raycaster and the hit object are both present.
    bool get_isValid();
    // Everything zero but the up normal; the display index stays.
    void Clear();
    // One labelled line per member; empty when not valid.
    KavexString* ToString() const;
};
using RaycastResultList = System::Collections::Generic::List<RaycastResult>;

// InputButton.
enum InputButton : int32_t
{
    kInputButtonLeft = 0,
    kInputButtonRight = 1,
    kInputButtonMiddle = 2,
};

// One pointer (a finger or a mouse button) and where it is on the screen, in pixels.
struct PointerEventData : BaseEventData
{
    GameObject* pointerEnter;
    GameObject* m_PointerPress;
    GameObject* lastPress;
    GameObject* rawPointerPress;
    GameObject* pointerDrag;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    ObjectList* hovered;
    bool eligibleForClick;
    int32_t m_PointerId;
    Vector2 m_Position;
    Vector2 m_Delta;
    Vector2 m_PressPosition;
    Vector3 worldPosition;
    Vector3 worldNormal;
    float clickTime;
    int32_t clickCount;
    Vector2 scrollDelta;
    bool useDragThreshold;
    bool dragging;
    int32_t button;

    void ctor(EventSystem* eventSystem);
    int32_t get_pointerId() { return m_PointerId; }
    void set_pointerId(int32_t value) { m_PointerId = value; }
    Vector2 get_position() { return m_Position; }
    void set_position(Vector2 value) { m_Position = value; }
    Vector2 get_delta() { return m_Delta; }
    void set_delta(Vector2 value) { m_Delta = value; }
    Vector2 get_pressPosition() { return m_PressPosition; }
    void set_pressPosition(Vector2 value) { m_PressPosition = value; }
    GameObject* get_pointerPress() { return m_PointerPress; }
    // A new value moves the old one to lastPress; the same one changes nothing.
    void set_pointerPress(GameObject* value);
    bool IsPointerMoving();
    bool IsScrolling();
    Camera* get_enterEventCamera();
    Camera* get_pressEventCamera();
    // The pointer's state, then its current and its press raycast.
    KavexString* ToString();
};

// Finds what lies under a pointer: subclasses implement Raycast, appending
// their hits. Enabled raycasters are listed in the registry.
struct BaseRaycaster : UIBehaviour
{
    BaseRaycaster* m_RootRaycaster;

    void ctor();
    void OnEnable();
    void OnDisable();
    void OnCanvasHierarchyChanged();
    void OnTransformParentChanged();
    // The subclass's Raycast (PointerEventData, List<RaycastResult>), dispatched virtually.
    void Raycast(PointerEventData* eventData, RaycastResultList* results);
    // The subclass's camera; none when it has none (or declares none).
    Camera* EventCamera();
    int32_t get_priority() { return 0; }
    int32_t get_sortOrderPriority() { return INT32_MIN; }
    int32_t get_renderOrderPriority() { return INT32_MIN; }
    // The virtual properties, dispatched to the subclass.
    int32_t SortOrderPriority();
    int32_t RenderOrderPriority();
    // The top-most raycaster among this object and its active ancestors, cached.
    BaseRaycaster* get_rootRaycaster();
    // The object's name, the camera and the two priorities.
    KavexString* ToString();
};

// The enabled raycasters, in the order they were enabled.
struct RaycasterRegistry : KavexObject
{
    static void AddRaycaster(BaseRaycaster* raycaster);
    static void RemoveRaycasters(BaseRaycaster* raycaster);
    static ObjectList* GetRaycasters();
};

struct BaseInput;

// The base of the input modules an event system ticks: the input source, the
// cached event records and the shared steps of the concrete modules. The
// per-frame steps are virtual and do nothing (or answer the default) here.
struct BaseInputModule : UIBehaviour
{
    RaycastResultList* m_RaycastResultCache;
    AxisEventData* m_AxisEventData;
    EventSystem* m_EventSystem;
    BaseEventData* m_BaseEventData;
    BaseInput* m_InputOverride;
    BaseInput* m_DefaultInput;

    void ctor();
    void OnEnable();
    void OnDisable();
    void Process() {}
    // The cached move record, reset and filled; the same object on every call.
    AxisEventData* GetAxisEventData(float x, float y, float moveDeadZone);
    // The cached record, reset; the same object on every call.
    BaseEventData* GetBaseEventData();
    bool IsPointerOverGameObject(int32_t) { return false; }
    bool ShouldActivateModule();
    void DeactivateModule() {}
    void ActivateModule() {}
    void UpdateModule() {}
    bool IsModuleSupported() { return true; }
    // The override when set; else the object's first component of exactly
    // BaseInput (a subclass's is not taken), else one added to the object.
    BaseInput* get_input();
    BaseInput* get_inputOverride() { return m_InputOverride; }
    void set_inputOverride(BaseInput* value);
    EventSystem* get_eventSystem() { return m_EventSystem; }
    // The first result whose game object is present; an all-zero one when none is.
    static RaycastResult FindFirstRaycast(RaycastResultList* candidates);
    static int32_t DetermineMoveDirection(float x, float y, float deadZone);
    // The nearest object that is an ancestor-or-self of both; none when they do not meet.
    static GameObject* FindCommonRoot(GameObject* g1, GameObject* g2);
    // Exit to the old target's chain below the common root, enter to the new
    // one's; a none target exits every hovered object.
    void HandlePointerExitAndEnter(PointerEventData* currentPointerData, GameObject* newEnterTarget);
    static int32_t DetermineMoveDirection(float x, float y) { return DetermineMoveDirection(x, y, 0.6f); }
};

// Drives the UI input; the first enabled one is the current one.
struct EventSystem : UIBehaviour
{
    ObjectList* m_SystemInputModules;
    BaseInputModule* m_CurrentInputModule;
    GameObject* m_FirstSelected;
    bool m_SendNavigationEvents;
    int32_t m_DragThreshold;
    GameObject* m_CurrentSelected;
    bool m_HasFocus;
    bool m_SelectionGuard;
    BaseEventData* m_DummyData;

    void ctor();
    void OnEnable();
    void OnDisable();
    void OnApplicationFocus(bool hasFocus) { m_HasFocus = hasFocus; }
    // The per-frame step: only the current system ticks, chooses and processes.
    void Update();
    static EventSystem* get_current();
    // Moves a listed event system to the front; an unlisted one changes nothing.
    static void set_current(EventSystem* value);
    bool get_sendNavigationEvents() { return m_SendNavigationEvents; }
    void set_sendNavigationEvents(bool value) { m_SendNavigationEvents = value; }
    int32_t get_pixelDragThreshold() { return m_DragThreshold; }
    void set_pixelDragThreshold(int32_t value) { m_DragThreshold = value; }
    BaseInputModule* get_currentInputModule() { return m_CurrentInputModule; }
    GameObject* get_firstSelectedGameObject() { return m_FirstSelected; }
    void set_firstSelectedGameObject(GameObject* value);
    GameObject* get_currentSelectedGameObject() { return m_CurrentSelected; }
    GameObject* get_lastSelectedGameObject() { return nullptr; }
    bool get_isFocused() { return m_HasFocus; }
    bool get_alreadySelecting() { return m_SelectionGuard; }
    BaseEventData* get_baseEventDataCache();
    // Refills the module list with this object's live, active input modules.
    void UpdateModules();
    void SetSelectedGameObject(GameObject* selected, BaseEventData* pointer);
    void SetSelectedGameObject(GameObject* selected);
    // Clears the results, fills them with the hits of every active raycaster in
    // registry order and sorts them front-most first.
    void RaycastAll(PointerEventData* eventData, RaycastResultList* results);
    // The sort of RaycastAll, front-most first.
    static void SortRaycastResults(RaycastResultList* results);
    bool IsPointerOverGameObject(int32_t pointerId);
    // The sort order of two hits: negative puts lhs first.
    static int32_t RaycastComparer(RaycastResult lhs, RaycastResult rhs);
    // The selection, then the current module's own text.
    KavexString* ToString();
};

// The handler interfaces: a marker and one interface per event.
struct IEventSystemHandler : KavexObject {};
struct IPointerEnterHandler : IEventSystemHandler {};
struct IPointerExitHandler : IEventSystemHandler {};
struct IPointerDownHandler : IEventSystemHandler {};
struct IPointerUpHandler : IEventSystemHandler {};
struct IPointerClickHandler : IEventSystemHandler {};
struct IInitializePotentialDragHandler : IEventSystemHandler {};
struct IBeginDragHandler : IEventSystemHandler {};
struct IDragHandler : IEventSystemHandler {};
struct IEndDragHandler : IEventSystemHandler {};
struct IDropHandler : IEventSystemHandler {};
struct IScrollHandler : IEventSystemHandler {};
struct IUpdateSelectedHandler : IEventSystemHandler {};
struct ISelectHandler : IEventSystemHandler {};
struct IDeselectHandler : IEventSystemHandler {};
struct IMoveHandler : IEventSystemHandler {};
struct ISubmitHandler : IEventSystemHandler {};
struct ICancelHandler : IEventSystemHandler {};
} // namespace QuarnEngine::UI
