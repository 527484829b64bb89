#pragma once
// "Game.dll": the touch hub, the single source of finger input of the touch
// components. The first enabled hub reads the engine's touches (or the mouse
// with an optional simulated second finger) once a frame, keeps one Finger per
// finger id, decides taps and swipes on release and raises six class-wide
// events. Fingers and their recorded movement are pooled: steady input
// allocates nothing.
//
// Positions are screen pixels with the origin at the bottom left; scaled
// values are pixels as they would measure on a screen of the reference dpi.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibCollections.h"

namespace QuarnEngine
{
struct Camera;
struct Texture;
namespace UI
{
struct EventSystem;
struct PointerEventData;
struct RaycastResult;
} // namespace UI
} // namespace QuarnEngine

namespace Game
{
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using TouchObjectList = System::Collections::Generic::List<KavexObject*>;
using TouchRaycastResults = System::Collections::Generic::List<QuarnEngine::UI::RaycastResult>;

inline constexpr float kDegreesPerRadian = 57.29578f;
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kPi = 3.1415927f;

struct Finger;

// One recorded position of a finger, at the finger's age when recorded.
struct FingerSnapshot : KavexObject
{
    float Age;
    Vector2 ScreenPosition;

    // A pooled snapshot, or a new one when the pool is empty.
    static FingerSnapshot* Pop();
    // The position at targetAge, interpolated between the records around it;
    // false (position unchanged) for a missing or empty list.
    static bool TryGetScreenPosition(TouchObjectList* snapshots, Vector2& position, float targetAge);
    // The last index whose age is at or before targetAge (0 when none is; -1
    // for a missing list).
    static int32_t GetLowerIndex(TouchObjectList* snapshots, float targetAge);
    Vector3 GetWorldPosition(float distance, QuarnEngine::Camera* camera);
};

struct Finger : KavexObject
{
    int32_t Index;
    float Age; // held time while active; time since release while pooled
    KavexBoolean Set;
    KavexBoolean LastSet;
    KavexBoolean Tap;
    int32_t TapCount;
    KavexBoolean Swipe;
    Vector2 StartScreenPosition;
    Vector2 LastScreenPosition;
    Vector2 ScreenPosition;
    KavexBoolean StartedOverGui;
    TouchObjectList* Snapshots; // FingerSnapshot, oldest first

    static Finger* New(int32_t index);

    bool IsActive();
    float SnapshotDuration();
    bool IsOverGui();
    bool Down() { return static_cast<bool>(Set) && !static_cast<bool>(LastSet); }
    bool Up() { return static_cast<bool>(LastSet) && !static_cast<bool>(Set); }
    Vector2 LastSnapshotScreenDelta();
    Vector2 LastSnapshotScaledDelta();
    Vector2 ScreenDelta() { return ScreenPosition - LastScreenPosition; }
    Vector2 ScaledDelta();
    Vector2 SwipeScreenDelta() { return ScreenPosition - StartScreenPosition; }
    Vector2 SwipeScaledDelta();
    QuarnEngine::Ray GetRay(QuarnEngine::Camera* camera);
    QuarnEngine::Ray GetStartRay(QuarnEngine::Camera* camera);
    Vector2 GetSnapshotScreenPosition(float targetAge);
    Vector2 GetSnapshotScreenDelta(float seconds);
    Vector2 GetSnapshotScaledDelta(float seconds);
    Vector3 GetSnapshotWorldPosition(float targetAge, float distance, QuarnEngine::Camera* camera);
    // The angle from the screen's up direction, growing clockwise.
    float GetRadians(Vector2 point);
    float GetDegrees(Vector2 point) { return GetRadians(point) * kDegreesPerRadian; }
    float GetLastRadians(Vector2 point);
    float GetLastDegrees(Vector2 point) { return GetLastRadians(point) * kDegreesPerRadian; }
    // The wrapped change of the angle about the points, positive counter-clockwise.
    float GetDeltaRadians(Vector2 point, Vector2 lastPoint);
    float GetDeltaRadians(Vector2 point) { return GetDeltaRadians(point, point); }
    float GetDeltaDegrees(Vector2 point, Vector2 lastPoint) { return GetDeltaRadians(point, lastPoint) * kDegreesPerRadian; }
    float GetDeltaDegrees(Vector2 point) { return GetDeltaDegrees(point, point); }
    float GetScreenDistance(Vector2 point);
    float GetScaledDistance(Vector2 point);
    float GetLastScreenDistance(Vector2 point);
    float GetLastScaledDistance(Vector2 point);
    Vector3 GetStartWorldPosition(float distance, QuarnEngine::Camera* camera);
    Vector3 GetLastWorldPosition(float distance, QuarnEngine::Camera* camera);
    Vector3 GetWorldPosition(float distance, QuarnEngine::Camera* camera);
    Vector3 GetWorldDelta(float lastDistance, float distance, QuarnEngine::Camera* camera);
    Vector3 GetWorldDelta(float distance, QuarnEngine::Camera* camera) { return GetWorldDelta(distance, distance, camera); }

    void RecordSnapshot();
    // -1: all to the pool; 0: nothing; n: the oldest n, when at least n are held.
    void ClearSnapshots(int32_t count);
};

struct FingerRelayEvent;
struct SignalRelayEvent;

// Marks an object that a selector can pick: remembers the finger that
// selected it (until that finger is lifted) and raises select and deselect
// events. Enabled selectables are listed class-wide in enabling order.
struct TouchSelectable : QuarnEngine::KavexBehaviour
{
    KavexBoolean HideWhileHeld;
    Finger* SelectingFinger;
    FingerRelayEvent* OnSelect;
    FingerRelayEvent* OnSelectUp;
    SignalRelayEvent* OnDeselect;
    KavexBoolean IsSelectedRaw;

    void ctor();
    // Selected, unless hidden while the selecting finger is still recorded.
    bool IsSelected();
    void Select() { Select(nullptr); }
    // Also when already selected: the finger is replaced and OnSelect raised again.
    void Select(Finger* finger);
    void Deselect();
    void Register();
    void Unregister();
    void ForgetReleasedFinger();

    static TouchObjectList* Instances();
};

// A handler of a class-wide finger event: the component and its function.
struct FingerHandler : KavexObject
{
    KavexObject* target;
    intptr_t function; // void (*)(KavexObject* target, KavexObject* argument)
};

// A class-wide multicast callback: handlers in the order they were added.
struct FingerEvent : KavexObject
{
    TouchObjectList* handlers;

    using Function = void (*)(KavexObject* target, KavexObject* argument);
    static FingerEvent* New();
    void Add(KavexObject* target, Function function);
    void Remove(KavexObject* target, Function function);
    bool HasHandlers() { return handlers->m_Size > 0; }
    void Raise(KavexObject* argument);
};

// Adds or removes a component's member handler: the handler is a member
// function of the component taking the event's argument type.
template <class T, class A, void (T::*Method)(A*)>
void FingerEventCall(KavexObject* target, KavexObject* argument)
{
    (static_cast<T*>(target)->*Method)(static_cast<A*>(argument));
}

struct TouchHub : QuarnEngine::KavexBehaviour
{
    float TapThreshold;
    float SwipeThreshold;
    int32_t ReferenceDpi;
    int32_t GuiLayers;
    KavexBoolean RecordFingers;
    float RecordThreshold;
    float RecordLimit;
    KavexBoolean SimulateMultiFingers;
    int32_t PinchTwistKey;
    int32_t MultiDragKey;
    QuarnEngine::Texture* FingerTexture;

    static constexpr int32_t kMouseButtonCount = 7;
    static constexpr int32_t kDefaultGuiLayers = -5; // all but the built-in "Ignore Raycast" layer

    void ctor();
    void AddInstance();
    void RemoveInstance();
    void UpdateFingers();
    void DrawSimulatedFingers();

    void BeginFingers();
    void PollFingers();
    void AddFinger(int32_t index, Vector2 position);
    void UpdateTaps();
    void RaiseEvents();

    // The class-wide lists and events, made on first use.
    static TouchObjectList* Instances();
    static TouchObjectList* Fingers();
    static TouchObjectList* InactiveFingers();
    static FingerEvent* OnFingerDown();
    static FingerEvent* OnFingerSet();
    static FingerEvent* OnFingerUp();
    static FingerEvent* OnFingerTap();
    static FingerEvent* OnFingerSwipe();
    static FingerEvent* OnGesture(); // argument: the list of fingers
    static TouchRaycastResults* RaycastResults();
    static TouchObjectList* FilteredFingers();

    static TouchHub* Instance();
    static float CurrentTapThreshold();
    static float CurrentSwipeThreshold();
    static int32_t CurrentReferenceDpi();
    static int32_t CurrentGuiLayers();
    static float ScalingFactor();
    static bool AnyMouseButtonSet();
    static bool AnyFingerOverImgui();
    static bool PointOverGui(Vector2 screenPoint);
    static TouchRaycastResults* RaycastGui(Vector2 screenPoint);
    static TouchRaycastResults* RaycastGuiAll(int32_t layerMask, Vector2 screenPoint);
    // The shared FilteredFingers, or null when the required count is not met.
    static TouchObjectList* GetActiveFingers(bool ignoreStartedOverGui, int32_t requiredFingerCount,
                                             TouchSelectable* requiredSelectable);
    static QuarnEngine::Camera* GetCamera(QuarnEngine::Camera* camera, QuarnEngine::GameObject* owner);
    static float GetDampenFactor(float speed, float deltaTime);

    static Finger* FindFinger(int32_t index);
    static int32_t FindInactiveFinger(int32_t index);
};

// A list of objects made with room for that many.
TouchObjectList* NewTouchObjectList(int32_t capacity);
// The first index of the object in the list, -1 when absent or without a list.
int32_t IndexInList(TouchObjectList* list, KavexObject* item);
// Removes the first occurrence; false when there was none.
bool RemoveFromList(TouchObjectList* list, KavexObject* item);

// The finger at an index of a list of fingers.
inline Finger* FingerAt(TouchObjectList* list, int32_t index)
{
    return static_cast<Finger*>((*list->m_Items)[index]);
}
} // namespace Game
