#pragma once
// "QuarnEngine.UI.dll": the UI package's base behaviour, event records,
// raycasters and event system. State only so far: nothing here drives input
// yet; scenes that hold these components load, and code can ask the current
// event system what its raycasters report under a point.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibCollections.h"

namespace QuarnEngine::UI
{
inline constexpr const char kUIImage[] = "QuarnEngine.UI.dll";

// The base of every UI component.
struct UIBehaviour : KavexBehaviour
{
    void ctor();
    // Active and enabled: enabled, and its game object active in the hierarchy.
    // A component whose native object is gone is not active.
    bool IsActive();
    // The native object was destroyed while this reference remains.
    bool IsDestroyed();
};

struct EventSystem;
struct BaseRaycaster;

// The root of the event records: a used flag.
struct EventData : KavexObject
{
    bool m_Used;

    void Reset() { m_Used = false; }
    void Use() { m_Used = true; }
    bool get_used() { return m_Used; }
};

struct BaseEventData : EventData
{
    EventSystem* m_EventSystem;

    void ctor(EventSystem* eventSystem);
};

// One pointer (a finger or a mouse button) and where it is on the screen, in pixels.
struct PointerEventData : BaseEventData
{
    int32_t m_PointerId;
    Vector2 m_Position;
    Vector2 m_Delta;
    Vector2 m_PressPosition;

    void ctor(EventSystem* eventSystem);
    int32_t get_pointerId() { return m_PointerId; }
    void set_pointerId(int32_t value) { m_PointerId = value; }
    Vector2 get_position() { return m_Position; }
    void set_position(Vector2 value) { m_Position = value; }
    Vector2 get_delta() { return m_Delta; }
    void set_delta(Vector2 value) { m_Delta = value; }
    Vector2 get_pressPosition() { return m_PressPosition; }
    void set_pressPosition(Vector2 value) { m_PressPosition = value; }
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
};
using RaycastResultList = System::Collections::Generic::List<RaycastResult>;

// Finds what lies under a pointer: subclasses implement Raycast, appending
// their hits. Enabled raycasters are listed in the registry.
struct BaseRaycaster : UIBehaviour
{
    void ctor();
    void OnEnable();
    void OnDisable();
    // The subclass's Raycast (PointerEventData, List<RaycastResult>), dispatched virtually.
    void Raycast(PointerEventData* eventData, RaycastResultList* results);
};

// The enabled raycasters, in the order they were enabled.
struct RaycasterRegistry : KavexObject
{
    static void AddRaycaster(BaseRaycaster* raycaster);
    static void RemoveRaycasters(BaseRaycaster* raycaster);
    static System::Collections::Generic::List<KavexObject*>* GetRaycasters();
};

// Drives the UI input; the first enabled one is the current one.
struct EventSystem : UIBehaviour
{
    void ctor();
    void OnEnable();
    void OnDisable();
    static EventSystem* get_current();
    // Moves a listed event system to the front; an unlisted one changes nothing.
    static void set_current(EventSystem* value);
    // Clears the results, fills them with the hits of every active raycaster in
    // registry order and sorts them front-most first.
    void RaycastAll(PointerEventData* eventData, RaycastResultList* results);
    // The sort order of two hits: negative puts lhs first.
    static int32_t RaycastComparer(RaycastResult lhs, RaycastResult rhs);
};

// The handler interfaces the event system delivers drags through.
struct IEventSystemHandler : KavexObject {};
struct IBeginDragHandler : IEventSystemHandler {};
struct IDragHandler : IEventSystemHandler {};
struct IEndDragHandler : IEventSystemHandler {};
} // namespace QuarnEngine::UI
