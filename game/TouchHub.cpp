/*
 * Turns touches, or the mouse when there are none, into Finger objects that last across frames,
 * and reports them through class-wide events. Each frame, BeginFingers retires released fingers
 * and clears flags, PollFingers marks those still down, UpdateTaps judges the releases and
 * RaiseEvents calls the handlers; each step reads what the earlier ones left. The finger lists are
 * shared by all hubs, so one hub alone does this work. Retired fingers wait in a second list and
 * are reused by index, which lets taps add up.
 */
#include "game/TouchHub.h"
#include <cmath>
#include "game/GameController.h"
#include "game/TouchCalls.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTexture.h"
#include "managed/imgui/GUI.h"
#include "managed/InputLegacyModule/InputLegacyModuleTypes.h"
#include "managed/ui/events/UIEventTypes.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
namespace
{
constexpr int32_t kFingerListCapacity = 10;
constexpr int32_t kTouchPhaseEnded = 3;

// The class-wide state, in declared order; made once on first use.
TouchObjectList* gInstances = nullptr;
TouchObjectList* gFingers = nullptr;
TouchObjectList* gInactiveFingers = nullptr;
FingerEvent* gOnFingerDown = nullptr;
FingerEvent* gOnFingerSet = nullptr;
FingerEvent* gOnFingerUp = nullptr;
FingerEvent* gOnFingerTap = nullptr;
FingerEvent* gOnFingerSwipe = nullptr;
FingerEvent* gOnGesture = nullptr;
TouchRaycastResults* gRaycastResults = nullptr;
TouchObjectList* gFilteredFingers = nullptr;
QuarnEngine::UI::PointerEventData* gCachedPointerData = nullptr;
QuarnEngine::UI::EventSystem* gCachedEventSystem = nullptr;

template <class L>
L* NewListOf(int32_t capacity)
{
    // No constructor is called here, so the item array is put in place by hand; the list then has
    // storage before its first Add. The element type is read from the array itself.
    auto* list = static_cast<L*>(KavexObjectNew(gKavexClassSlot<L>));
    using Item = std::remove_reference_t<decltype((*list->m_Items)[0])>;
    KavexGCWriteBarrier(&list->m_Items, KavexArrayNew(System::Collections::Generic::ElementClassOf<Item>(), capacity));
    return list;
}

template <class T, class Make>
T* Made(T** slot, Make make)
{
    // The maker runs only while the slot is empty, so later calls return the same object. The
    // write barrier does the store, as the collector has to learn of the new reference.
    if (!*slot) [[unlikely]]
        KavexGCWriteBarrier(slot, make());
    return *slot;
}

TouchObjectList* MadeFingerList(TouchObjectList** slot)
{
    return Made(slot, [] { return NewTouchObjectList(kFingerListCapacity); });
}

FingerEvent* MadeEvent(FingerEvent** slot)
{
    return Made(slot, [] { return FingerEvent::New(); });
}

bool Removed(TouchObjectList* list, KavexObject* item)
{
    // Items are compared by identity. The loop may run forwards because it stops at the first
    // removal; an absent item leaves the list as it was.
    for (int32_t i = 0; i < list->m_Size; ++i)
    {
        if ((*list->m_Items)[i] == item)
        {
            list->RemoveAt(i);
            return true;
        }
    }
    return false;
}
} // namespace

TouchObjectList* NewTouchObjectList(int32_t capacity)
{
    return NewListOf<TouchObjectList>(capacity);
}

// ---- Class-wide events ----
FingerEvent* FingerEvent::New()
{
    auto* event = static_cast<FingerEvent*>(KavexObjectNew(gKavexClassSlot<FingerEvent>));
    // The handler list exists from the start, so Add, Remove and Raise use it without a null test.
    KavexGCWriteBarrier(&event->handlers, NewTouchObjectList(4));
    return event;
}

// The pair is not checked for duplicates: added twice, it is called twice and has to be removed
// twice.
void FingerEvent::Add(KavexObject* target, Function function)
{
    auto* handler = static_cast<FingerHandler*>(KavexObjectNew(gKavexClassSlot<FingerHandler>));
    KavexGCWriteBarrier(&handler->target, target);
    handler->function = reinterpret_cast<intptr_t>(function);
    handlers->Add(handler);
}

void FingerEvent::Remove(KavexObject* target, Function function)
{
    // Searches from the newest entry and takes out one match. Target and function must both be
    // equal; an unknown pair changes nothing.
    for (int32_t i = handlers->m_Size - 1; i >= 0; --i)
    {
        auto* handler = static_cast<FingerHandler*>((*handlers->m_Items)[i]);
        if (handler->target == target && handler->function == reinterpret_cast<intptr_t>(function))
        {
            handlers->RemoveAt(i);
            return;
        }
    }
}

void FingerEvent::Raise(KavexObject* argument)
{
    // The count is read on each pass: a handler may add or remove handlers.
    for (int32_t i = 0; i < handlers->m_Size; ++i)
    {
        auto* handler = static_cast<FingerHandler*>((*handlers->m_Items)[i]);
        // The stored target goes in as the first argument, so one function can serve many objects.
        reinterpret_cast<Function>(handler->function)(handler->target, argument);
    }
}

// ---- Class-wide state ----
TouchObjectList* TouchHub::Instances() { return MadeFingerList(&gInstances); }
// These accessors make their object on first use, so a caller may subscribe or ask for fingers
// before a hub exists.
TouchObjectList* TouchHub::Fingers() { return MadeFingerList(&gFingers); }
TouchObjectList* TouchHub::InactiveFingers() { return MadeFingerList(&gInactiveFingers); }
TouchObjectList* TouchHub::FilteredFingers() { return MadeFingerList(&gFilteredFingers); }
FingerEvent* TouchHub::OnFingerDown() { return MadeEvent(&gOnFingerDown); }
FingerEvent* TouchHub::OnFingerSet() { return MadeEvent(&gOnFingerSet); }
FingerEvent* TouchHub::OnFingerUp() { return MadeEvent(&gOnFingerUp); }
FingerEvent* TouchHub::OnFingerTap() { return MadeEvent(&gOnFingerTap); }
FingerEvent* TouchHub::OnFingerSwipe() { return MadeEvent(&gOnFingerSwipe); }
FingerEvent* TouchHub::OnGesture() { return MadeEvent(&gOnGesture); }

TouchRaycastResults* TouchHub::RaycastResults()
{
    return Made(&gRaycastResults, [] { return NewListOf<TouchRaycastResults>(kFingerListCapacity); });
}

// ---- Engine messages ----
void TouchHub::ctor()
{
    // The tap, swipe, dpi and layer defaults are used again in the Current... queries below when
    // there is no hub, so change both places together.
    TapThreshold = 0.5f;
    SwipeThreshold = 50.0f;
    ReferenceDpi = 200;
    GuiLayers = kDefaultGuiLayers;
    RecordFingers = KavexBoolean::From(true);
    RecordThreshold = 5.0f;
    RecordLimit = 10.0f;
    SimulateMultiFingers = KavexBoolean::From(true);
    PinchTwistKey = 306; // left ctrl
    MultiDragKey = 308;  // left alt
}

void TouchHub::AddInstance()
{
    // The order of enabling decides who leads: the first entry is the working hub. When it is
    // disabled the next one takes over, with the same shared fingers.
    Instances()->Add(this);
}

void TouchHub::RemoveInstance()
{
    Removed(Instances(), this);
}

void TouchHub::UpdateFingers()
{
    // A second hub doing the same in one frame would copy Set into LastSet again, and a finger
    // that has just gone down would already look held.
    if (Instance() != this)
        return;
    BeginFingers();
    PollFingers();
    UpdateTaps();
    RaiseEvents();
}

void TouchHub::DrawSimulatedFingers()
{
    TouchObjectList* fingers = Fingers();
    // With no real touches, two fingers can come only from the mouse simulation, so a plain click
    // draws nothing.
    if (!IsAlive(FingerTexture) || QuarnEngine::Input::get_touchCount() != 0 || fingers->m_Size < 2)
        return;
    auto* texture = static_cast<QuarnEngine::TextureApi*>(FingerTexture);
    const float width = float(texture->get_width());
    const float height = float(texture->get_height());
    const float screenHeight = float(ScreenHeight());
    for (int32_t i = fingers->m_Size - 1; i >= 0; --i)
    {
        Finger* finger = FingerAt(fingers, i);
        if (finger->Up())
            continue;
        // GUI coordinates have their origin at the top left.
        const Vector2 centre(finger->ScreenPosition.x, screenHeight - finger->ScreenPosition.y);
        QuarnEngine::GUI::DrawTexture(QuarnEngine::Rect(centre.x - width * 0.5f, centre.y - height * 0.5f, width, height),
                                      FingerTexture);
    }
}

// ---- The frame's steps ----
void TouchHub::BeginFingers()
{
    const float deltaTime = UnscaledDeltaTime();
    TouchObjectList* inactive = InactiveFingers();
    // This runs before released fingers join the list, so they start waiting at age 0. Age has two
    // meanings: time held for a finger in use, time since release for a waiting one.
    for (int32_t i = inactive->m_Size - 1; i >= 0; --i)
        FingerAt(inactive, i)->Age += deltaTime;

    TouchObjectList* fingers = Fingers();
    // Going backwards lets RemoveAt close the gap without the loop passing over a finger.
    for (int32_t i = fingers->m_Size - 1; i >= 0; --i)
    {
        Finger* finger = FingerAt(fingers, i);
        if (finger->Up())
        {
            fingers->RemoveAt(i);
            inactive->Add(finger);
            finger->Age = 0.0f;
            finger->ClearSnapshots(-1);
        }
        else
        {
            // The old state must be saved before Set is cleared; the pair tells a fresh press from
            // a held finger and a release. PollFingers sets Set again for fingers still down.
            finger->LastSet = finger->Set;
            finger->LastScreenPosition = finger->ScreenPosition;
            finger->Set = finger->Tap = finger->Swipe = KavexBoolean::From(false);
        }
    }
}

void TouchHub::PollFingers()
{
    using QuarnEngine::Input;
    const int32_t touchCount = Input::get_touchCount();
    if (touchCount > 0)
    {
        for (int32_t i = 0; i < touchCount; ++i)
        {
            const QuarnEngine::Touch touch = Input::GetTouch(i);
            // Ended and cancelled touches are left out: this frame is their finger's up frame.
            if (touch.get_phase() < kTouchPhaseEnded)
                AddFinger(touch.get_fingerId(), touch.get_position());
        }
        // The mouse is ignored while there are touches, even ended ones. It would use index 0,
        // which a touch may have as well.
        return;
    }
    if (!AnyMouseButtonSet())
        return;
    const Vector3 mouse3 = Input::get_mousePosition();
    const Vector2 mouse(mouse3.x, mouse3.y);
    const int32_t width = ScreenWidth();
    const int32_t height = ScreenHeight();
    // The upper edges are outside: at a width of 800, x may be 0 up to just below 800. Leaving the
    // screen with the button held adds no finger, so the finger counts as released.
    if (mouse.x < 0.0f || mouse.x >= float(width) || mouse.y < 0.0f || mouse.y >= float(height))
        return;
    AddFinger(0, mouse);
    if (!static_cast<bool>(SimulateMultiFingers))
        return;
    if (Input::GetKey(PinchTwistKey))
    {
        const Vector2 centre(float(width) * 0.5f, float(height) * 0.5f);
        // The second finger is the mouse mirrored through the centre. On 800 by 600, a mouse at
        // (500, 350) gives (300, 250), so dragging pinches or twists. The other key puts both
        // fingers on one point, and this key wins when both are held.
        AddFinger(1, centre - (mouse - centre));
    }
    else if (Input::GetKey(MultiDragKey))
        AddFinger(1, mouse);
}

// Fingers released in the previous frame have already left this list, so a new press with the same
// index is looked for among the waiting ones.
Finger* TouchHub::FindFinger(int32_t index)
{
    TouchObjectList* fingers = Fingers();
    for (int32_t i = fingers->m_Size - 1; i >= 0; --i)
    {
        if (FingerAt(fingers, i)->Index == index)
            return FingerAt(fingers, i);
    }
    return nullptr;
}

int32_t TouchHub::FindInactiveFinger(int32_t index)
{
    TouchObjectList* inactive = InactiveFingers();
    for (int32_t i = inactive->m_Size - 1; i >= 0; --i)
    {
        // The position is returned, not the finger, because AddFinger needs it to take the entry
        // out.
        if (FingerAt(inactive, i)->Index == index)
            return i;
    }
    return -1;
}

void TouchHub::AddFinger(int32_t index, Vector2 position)
{
    Finger* finger = FindFinger(index);
    if (!finger)
    {
        const int32_t pooled = FindInactiveFinger(index);
        if (pooled < 0)
            finger = Finger::New(index);
        else
        {
            TouchObjectList* inactive = InactiveFingers();
            finger = FingerAt(inactive, pooled);
            // A finger must be in one list at a time; left here as well, its Age would be raised
            // by both uses.
            inactive->RemoveAt(pooled);
            // A pause longer than a tap ends the series of taps.
            if (finger->Age > TapThreshold)
                finger->TapCount = 0;
            finger->Swipe = finger->Tap = finger->Set = finger->LastSet = KavexBoolean::From(false);
            finger->Age = 0.0f;
        }
        // Start, last and current position begin equal, so a reused finger shows no jump from
        // where it was last lifted. The GUI test is made once per press, here, and its answer
        // stays while the finger moves.
        finger->StartScreenPosition = finger->LastScreenPosition = finger->ScreenPosition = position;
        finger->StartedOverGui = KavexBoolean::From(finger->IsOverGui());
        Fingers()->Add(finger);
    }
    finger->Set = KavexBoolean::From(true);
    finger->ScreenPosition = position;

    if (!static_cast<bool>(RecordFingers))
        return;
    // Old snapshots are cut by age: with a limit of 10 and a finger held for 12 s, the cut is at
    // age 2. A limit of 0 or less turns this off.
    if (RecordLimit > 0.0f && finger->SnapshotDuration() > RecordLimit)
        finger->ClearSnapshots(FingerSnapshot::GetLowerIndex(finger->Snapshots, finger->Age - RecordLimit));
    TouchObjectList* snapshots = finger->Snapshots;
    // The distance is taken from the newest snapshot, not from the last frame, so slow moves add
    // up: at 2 units a frame and a threshold of 5, the third frame records. An empty list records
    // at once.
    if (RecordThreshold > 0.0f && snapshots->m_Size > 0)
    {
        auto* newest = static_cast<FingerSnapshot*>((*snapshots->m_Items)[snapshots->m_Size - 1]);
        if (Vector2::Distance(finger->ScreenPosition, newest->ScreenPosition) < RecordThreshold)
            return;
    }
    finger->RecordSnapshot();
}

// Must run after PollFingers, which settles who is released, and before RaiseEvents, which reads
// Tap and Swipe. Age is not raised in the frames of the press and the release.
void TouchHub::UpdateTaps()
{
    const float deltaTime = UnscaledDeltaTime();
    TouchObjectList* fingers = Fingers();
    for (int32_t i = fingers->m_Size - 1; i >= 0; --i)
    {
        Finger* finger = FingerAt(fingers, i);
        if (finger->Up())
        {
            if (finger->Age <= TapThreshold)
            {
                // A short press is a tap or a swipe, not both. With the default of 50 and a scale
                // of 0.5, 90 pixels count as 45 and tap, while 110 count as 55 and swipe. A swipe
                // or a long hold also ends the series of taps.
                if (finger->SwipeScreenDelta().get_magnitude() * ScalingFactor() < SwipeThreshold)
                {
                    finger->Tap = KavexBoolean::From(true);
                    ++finger->TapCount;
                }
                else
                {
                    finger->TapCount = 0;
                    finger->Swipe = KavexBoolean::From(true);
                }
            }
            else
                finger->TapCount = 0;
        }
        else if (!finger->Down())
            finger->Age += deltaTime;
    }
}

void TouchHub::RaiseEvents()
{
    // An empty list ends the step here, so gesture handlers are not called on idle frames.
    TouchObjectList* fingers = Fingers();
    if (fingers->m_Size == 0)
        return;
    // Released fingers of this frame are still listed.
    for (int32_t i = 0; i < fingers->m_Size; ++i)
    {
        Finger* finger = FingerAt(fingers, i);
        if (finger->Down())
            OnFingerDown()->Raise(finger);
        if (static_cast<bool>(finger->Set))
            OnFingerSet()->Raise(finger);
        if (finger->Up())
            OnFingerUp()->Raise(finger);
        if (static_cast<bool>(finger->Tap))
            OnFingerTap()->Raise(finger);
        if (static_cast<bool>(finger->Swipe))
            OnFingerSwipe()->Raise(finger);
    }
    FingerEvent* gesture = OnGesture();
    if (!gesture->HasHandlers())
        return;
    // Gesture handlers get the shared filtered list, after the single-finger events.
    // GetActiveFingers refills that same list, so a handler that calls it loses the contents it
    // was given.
    TouchObjectList* filtered = FilteredFingers();
    filtered->Clear();
    for (int32_t i = 0; i < fingers->m_Size; ++i)
        filtered->Add(FingerAt(fingers, i));
    gesture->Raise(filtered);
}

// ---- Static queries ----
TouchHub* TouchHub::Instance()
{
    TouchObjectList* instances = Instances();
    return instances->m_Size > 0 ? static_cast<TouchHub*>((*instances->m_Items)[0]) : nullptr;
}

float TouchHub::CurrentTapThreshold()
{
    TouchHub* hub = Instance();
    return hub ? hub->TapThreshold : 0.5f;
}

float TouchHub::CurrentSwipeThreshold()
{
    TouchHub* hub = Instance();
    return hub ? hub->SwipeThreshold : 50.0f;
}

int32_t TouchHub::CurrentReferenceDpi()
{
    TouchHub* hub = Instance();
    return hub ? hub->ReferenceDpi : 200;
}

int32_t TouchHub::CurrentGuiLayers()
{
    TouchHub* hub = Instance();
    return hub ? hub->GuiLayers : kDefaultGuiLayers;
}

float TouchHub::ScalingFactor()
{
    const float dpi = ScreenDpi();
    // A screen that reports no dpi is left unscaled, which also avoids dividing by zero. With a
    // reference of 200, a screen of 800 dpi gives 0.5 and one of 50 dpi gives 2.
    if (dpi <= 0.0f)
        return 1.0f;
    // The square root of the dpi ratio: lengths, not areas, scale.
    return std::sqrt(float(CurrentReferenceDpi())) / std::sqrt(dpi);
}

bool TouchHub::AnyMouseButtonSet()
{
    for (int32_t button = 0; button < kMouseButtonCount; ++button)
    {
        if (QuarnEngine::Input::GetMouseButton(button))
            return true;
    }
    return false;
}

bool TouchHub::AnyFingerOverImgui()
{
    if (QuarnEngine::GUIUtility::get_hotControl() > 0)
        return true;
    TouchObjectList* fingers = Fingers();
    for (int32_t i = 0; i < fingers->m_Size; ++i)
    {
        // What counts is where the press began, not where the finger is now.
        if (static_cast<bool>(FingerAt(fingers, i)->StartedOverGui))
            return true;
    }
    return false;
}

bool TouchHub::PointOverGui(Vector2 screenPoint)
{
    return RaycastGui(screenPoint)->m_Size > 0;
}

TouchRaycastResults* TouchHub::RaycastGui(Vector2 screenPoint)
{
    return RaycastGuiAll(CurrentGuiLayers(), screenPoint);
}

// Returns one shared list that the next hit test overwrites, so read it at once. With no event
// system the list is empty, and PointOverGui answers false.
TouchRaycastResults* TouchHub::RaycastGuiAll(int32_t layerMask, Vector2 screenPoint)
{
    using namespace QuarnEngine::UI;
    TouchRaycastResults* results = RaycastResults();
    results->Clear();
    EventSystem* current = EventSystem::get_current();
    if (!current)
        return results;
    // One pointer record for all hit tests, remade only for another event system.
    if (current != gCachedEventSystem)
    {
        KavexGCWriteBarrier(&gCachedEventSystem, current);
        if (gCachedPointerData)
            gCachedPointerData->Reset();
        else
        {
            auto* data = static_cast<PointerEventData*>(KavexObjectNew(gKavexClassSlot<PointerEventData>));
            data->ctor(current);
            KavexGCWriteBarrier(&gCachedPointerData, data);
        }
    }
    // The pointer record exists by now: the cached event system starts as null, so the first live
    // one went through the branch above.
    gCachedPointerData->set_position(screenPoint);
    current->RaycastAll(gCachedPointerData, results);
    for (int32_t i = results->m_Size - 1; i >= 0; --i)
    {
        QuarnEngine::GameObject* hit = (*results->m_Items)[i].get_gameObject();
        // The layer number picks one bit of the mask: layer 5 is bit value 32, so a mask of 32
        // keeps it and drops layer 0.
        if ((layerMask & (1 << LayerOf(hit))) == 0)
            results->RemoveAt(i);
    }
    return results;
}

// The result is the shared filtered list, valid until the next call or gesture event. A finger
// that selects the given object is returned alone, even if it started over the GUI.
TouchObjectList* TouchHub::GetActiveFingers(bool ignoreStartedOverGui, int32_t requiredFingerCount,
                                            TouchSelectable* requiredSelectable)
{
    TouchObjectList* filtered = FilteredFingers();
    filtered->Clear();
    if (IsAlive(requiredSelectable) && requiredSelectable->SelectingFinger)
    {
        // The selecting finger alone; the count is not checked.
        filtered->Add(requiredSelectable->SelectingFinger);
        return filtered;
    }
    TouchObjectList* fingers = Fingers();
    for (int32_t i = 0; i < fingers->m_Size; ++i)
    {
        Finger* finger = FingerAt(fingers, i);
        if (!ignoreStartedOverGui || !static_cast<bool>(finger->StartedOverGui))
            filtered->Add(finger);
    }
    // A wrong number gives null, not an empty list: asking for 2 with 3 fingers down returns null.
    // A count of 0 or less accepts any number, so the list may then be empty.
    if (requiredFingerCount > 0 && filtered->m_Size != requiredFingerCount)
        return nullptr;
    return filtered;
}

QuarnEngine::Camera* TouchHub::GetCamera(QuarnEngine::Camera* camera, QuarnEngine::GameObject* owner)
{
    // Tries the given camera, then one on the owner, then the main one. IsAlive is used because a
    // destroyed camera is still a non-null pointer; for the same reason a dead main camera is
    // returned as null.
    if (IsAlive(camera))
        return camera;
    if (IsAlive(owner))
    {
        if (QuarnEngine::Camera* own = QuarnEngine::GetComponent<QuarnEngine::Camera>(owner); IsAlive(own))
            return own;
    }
    QuarnEngine::Camera* main = QuarnEngine::Camera::get_main();
    return IsAlive(main) ? main : nullptr;
}

float TouchHub::GetDampenFactor(float speed, float deltaTime)
{
    if (!IsPlaying())
        return 1.0f;
    // The share of the remaining way to cover in this step, independent of the frame rate. At
    // speed 10 one step of 0.1 s covers about 0.632, and two of 0.05 s cover 0.393 each of what is
    // left, again 0.632 together. Outside play the factor is 1, so the target is reached at once.
    return 1.0f - std::exp(-speed * deltaTime);
}
} // namespace Game

using namespace Game;

KX_CLASS(kGameImage, "Game", "FingerHandler", FingerHandler, KavexObject)
    KX_FIELD(target)
    KX_FIELD(function)
KX_END()

KX_CLASS(kGameImage, "Game", "FingerEvent", FingerEvent, KavexObject)
    KX_FIELD(handlers)
KX_END()

KX_CLASS(kGameImage, "Game", "TouchHub", TouchHub, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(TapThreshold)
    KX_FIELD(SwipeThreshold)
    KX_FIELD(ReferenceDpi)
    KX_FIELD(GuiLayers)
    KX_FIELD(RecordFingers)
    KX_FIELD(RecordThreshold)
    KX_FIELD(RecordLimit)
    KX_FIELD(SimulateMultiFingers)
    KX_FIELD(PinchTwistKey)
    KX_FIELD(MultiDragKey)
    KX_FIELD(FingerTexture)
    kx.StaticField("Instances", &gInstances);
    // The managed names are tied to the variables above by address. A field can still be null when
    // read this way, until its accessor has been called once.
    kx.StaticField("Fingers", &gFingers);
    kx.StaticField("InactiveFingers", &gInactiveFingers);
    kx.StaticField("OnFingerDown", &gOnFingerDown);
    kx.StaticField("OnFingerSet", &gOnFingerSet);
    kx.StaticField("OnFingerUp", &gOnFingerUp);
    kx.StaticField("OnFingerTap", &gOnFingerTap);
    kx.StaticField("OnFingerSwipe", &gOnFingerSwipe);
    kx.StaticField("OnGesture", &gOnGesture);
    kx.StaticField("RaycastResults", &gRaycastResults);
    kx.StaticField("FilteredFingers", &gFilteredFingers);
    kx.StaticField("CachedPointerData", &gCachedPointerData);
    kx.StaticField("CachedEventSystem", &gCachedEventSystem);
    kx.Method<&Self::ctor>(".ctor");
    // The quoted names are the messages the engine sends; the C++ names may change freely, these
    // may not.
    kx.Method<&Self::AddInstance>("OnEnable");
    kx.Method<&Self::RemoveInstance>("OnDisable");
    kx.Method<&Self::UpdateFingers>("Update");
    kx.Method<&Self::DrawSimulatedFingers>("OnGUI");
KX_END()
