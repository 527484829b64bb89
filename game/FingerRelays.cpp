/*
 * Passes finger events from the hub on to events that each component carries, after filtering
 * them. The single-event relays all work alike: they add one handler to a hub event, check the GUI
 * filters and their own conditions, and invoke their own event. FingerHoldDetector listens to
 * down, set and up together and keeps a state per finger to find out when a hold starts, lasts and
 * ends; besides its own events it feeds class-wide ones shared by all detectors. MultiTapRelay has
 * no handlers and instead polls the active fingers, counting taps from how their number changes
 * between calls.
 */
#include "game/FingerRelays.h"
#include <cmath>
#include "game/GameController.h"
#include "game/TouchCalls.h"
#include "managed/CoreModule/CoreMathf.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
namespace
{
// The three class-wide hold events stay null until first asked for, so code goes through the
// accessors and not through these variables.
Game::FingerEvent* gOnFingerHeldDown = nullptr;
Game::FingerEvent* gOnFingerHeldSet = nullptr;
Game::FingerEvent* gOnFingerHeldUp = nullptr;
// The detectors currently subscribed, in the order they were added. The order matters: only the
// one at index 0 raises the class-wide events.
TouchObjectList* gHoldDetectors = nullptr;

// Takes the address of the variable so that the new event can be stored there through the write
// barrier; later calls return the same object.
Game::FingerEvent* MadeHoldEvent(Game::FingerEvent** slot)
{
    if (!*slot) [[unlikely]]
        KavexGCWriteBarrier(slot, Game::FingerEvent::New());
    return *slot;
}

// The relays must call this as Game::Subscribe, because inside their own Subscribe method the
// member name hides this template.
template <class T, void (T::*Method)(Finger*)>
void Subscribe(Game::FingerEvent* event, T* relay)
{
    event->Add(relay, &FingerEventCall<T, Finger, Method>);
}

template <class T, void (T::*Method)(Finger*)>
void Unsubscribe(Game::FingerEvent* event, T* relay)
{
    // Builds the same target and function pair as Subscribe, so the template arguments must match
    // on both sides.
    event->Remove(relay, &FingerEventCall<T, Finger, Method>);
}

bool Flag(KavexBoolean value)
{
    return static_cast<bool>(value);
}
} // namespace

// The first filter asks where the finger is now, the second where its touch began; a finger that
// began on the GUI and slid off fails only the second. IsOverGui is called only when its filter is
// on.
bool FingerRelayFilters::Pass(Finger* finger, bool ignoreIfOverGui, bool ignoreIfStartedOverGui)
{
    if (ignoreIfOverGui && finger->IsOverGui())
        return false;
    return !(ignoreIfStartedOverGui && Flag(finger->StartedOverGui));
}

// ---- Single-event relays ----
void FingerDownRelay::Subscribe() { Game::Subscribe<FingerDownRelay, &FingerDownRelay::FingerDown>(TouchHub::OnFingerDown(), this); }
void FingerDownRelay::Unsubscribe() { Game::Unsubscribe<FingerDownRelay, &FingerDownRelay::FingerDown>(TouchHub::OnFingerDown(), this); }
void FingerDownRelay::FingerDown(Finger* finger)
{
    // The started-over filter is passed as false, as this relay has no such option; only the
    // current position counts.
    if (FingerRelayFilters::Pass(finger, Flag(IgnoreIfOverGui), false))
        InvokeRelayEvent(OnFingerDown, finger);
}

void FingerSetRelay::Subscribe() { Game::Subscribe<FingerSetRelay, &FingerSetRelay::FingerSet>(TouchHub::OnFingerSet(), this); }
void FingerSetRelay::Unsubscribe() { Game::Unsubscribe<FingerSetRelay, &FingerSetRelay::FingerSet>(TouchHub::OnFingerSet(), this); }
void FingerSetRelay::FingerSet(Finger* finger)
{
    if (FingerRelayFilters::Pass(finger, Flag(IgnoreIfOverGui), Flag(IgnoreIfStartedOverGui)))
        InvokeRelayEvent(OnFingerSet, finger);
}

// Listens to the same hub event as FingerSetRelay; movement is picked out in the handler.
void FingerMoveRelay::Subscribe() { Game::Subscribe<FingerMoveRelay, &FingerMoveRelay::FingerSet>(TouchHub::OnFingerSet(), this); }
void FingerMoveRelay::Unsubscribe() { Game::Unsubscribe<FingerMoveRelay, &FingerMoveRelay::FingerSet>(TouchHub::OnFingerSet(), this); }
void FingerMoveRelay::FingerSet(Finger* finger)
{
    // The filters come first, so the movement is not computed for a finger they reject. A finger
    // that rests during a frame raises nothing.
    if (FingerRelayFilters::Pass(finger, Flag(IgnoreIfOverGui), Flag(IgnoreIfStartedOverGui)) &&
        finger->ScreenDelta().get_magnitude() > 0.0f)
        InvokeRelayEvent(OnFingerMove, finger);
}

void FingerUpRelay::Subscribe() { Game::Subscribe<FingerUpRelay, &FingerUpRelay::FingerUp>(TouchHub::OnFingerUp(), this); }
void FingerUpRelay::Unsubscribe() { Game::Unsubscribe<FingerUpRelay, &FingerUpRelay::FingerUp>(TouchHub::OnFingerUp(), this); }
void FingerUpRelay::FingerUp(Finger* finger)
{
    if (FingerRelayFilters::Pass(finger, Flag(IgnoreIfOverGui), Flag(IgnoreIfStartedOverGui)))
        InvokeRelayEvent(OnFingerUp, finger);
}

void FingerTapRelay::Subscribe() { Game::Subscribe<FingerTapRelay, &FingerTapRelay::FingerTap>(TouchHub::OnFingerTap(), this); }
void FingerTapRelay::Unsubscribe() { Game::Unsubscribe<FingerTapRelay, &FingerTapRelay::FingerTap>(TouchHub::OnFingerTap(), this); }
void FingerTapRelay::FingerTap(Finger* finger)
{
    if (!FingerRelayFilters::Pass(finger, Flag(IgnoreIfOverGui), Flag(IgnoreIfStartedOverGui)))
        return;
    // Zero or less switches a condition off, and when both are on, both must hold. An interval of
    // 2 lets taps 2, 4 and 6 through; a required count of 3 together with that interval never
    // passes.
    if (RequiredTapCount > 0 && finger->TapCount != RequiredTapCount)
        return;
    if (RequiredTapInterval > 0 && finger->TapCount % RequiredTapInterval != 0)
        return;
    InvokeRelayEvent(OnFingerTap, finger);
}

void FingerSwipeRelay::ctor()
{
    IgnoreIfStartedOverGui = KavexBoolean::From(true);
    // The threshold is the full width of the accepted sector, so 90 allows 45 degrees to either
    // side of Angle.
    AngleThreshold = 90.0f;
}
void FingerSwipeRelay::Subscribe() { Game::Subscribe<FingerSwipeRelay, &FingerSwipeRelay::FingerSwipe>(TouchHub::OnFingerSwipe(), this); }
void FingerSwipeRelay::Unsubscribe() { Game::Unsubscribe<FingerSwipeRelay, &FingerSwipeRelay::FingerSwipe>(TouchHub::OnFingerSwipe(), this); }
void FingerSwipeRelay::FingerSwipe(Finger* finger)
{
    if (!FingerRelayFilters::Pass(finger, false, Flag(IgnoreIfStartedOverGui)))
        return;
    if (Flag(CheckAngle))
    {
        // Degrees from up, growing clockwise: 90 is right, ±180 down.
        const Vector2 delta = finger->SwipeScreenDelta();
        const float angle = std::atan2(delta.x, delta.y) * kDegreesPerRadian;
        // DeltaAngle takes the shorter way round: for Angle 180 a swipe at -170 is 10 degrees off,
        // not 350. With the default threshold and Angle 0, a swipe at 30 passes and one at 50 does
        // not; the border itself is excluded.
        if (QuarnEngine::Mathf::Abs(QuarnEngine::Mathf::DeltaAngle(angle, Angle)) >= AngleThreshold * 0.5f)
            return;
    }
    InvokeRelayEvent(OnFingerSwipe, finger);
}

// ---- Hold detector ----
TouchObjectList* FingerHoldDetector::Instances()
{
    if (!gHoldDetectors) [[unlikely]]
        KavexGCWriteBarrier(&gHoldDetectors, NewTouchObjectList(4));
    return gHoldDetectors;
}
// The return types are written as Game::FingerEvent because FingerEvent alone means the detector's
// nested relay event inside this class.
Game::FingerEvent* FingerHoldDetector::OnFingerHeldDown() { return MadeHoldEvent(&gOnFingerHeldDown); }
Game::FingerEvent* FingerHoldDetector::OnFingerHeldSet() { return MadeHoldEvent(&gOnFingerHeldSet); }
Game::FingerEvent* FingerHoldDetector::OnFingerHeldUp() { return MadeHoldEvent(&gOnFingerHeldUp); }

void FingerHoldDetector::ctor()
{
    MinimumAge = 1.0f;
    MaximumMovement = 5.0f;
    KavexGCWriteBarrier(&States, NewTouchObjectList(4));
}

void FingerHoldDetector::Subscribe()
{
    // Enters the shared list on subscribing, and Unsubscribe takes it out again; a detector left
    // in at index 0 would keep the others from raising the class-wide events.
    Instances()->Add(this);
    Game::Subscribe<FingerHoldDetector, &FingerHoldDetector::FingerDown>(TouchHub::OnFingerDown(), this);
    Game::Subscribe<FingerHoldDetector, &FingerHoldDetector::FingerSet>(TouchHub::OnFingerSet(), this);
    Game::Subscribe<FingerHoldDetector, &FingerHoldDetector::FingerUp>(TouchHub::OnFingerUp(), this);
}

void FingerHoldDetector::Unsubscribe()
{
    TouchObjectList* instances = Instances();
    // Stops at the first match, since RemoveAt changes the list being walked. If this was the
    // detector at index 0, the one that is there afterwards takes over the class-wide events.
    for (int32_t i = 0; i < instances->m_Size; ++i)
    {
        if ((*instances->m_Items)[i] == this)
        {
            instances->RemoveAt(i);
            break;
        }
    }
    Game::Unsubscribe<FingerHoldDetector, &FingerHoldDetector::FingerDown>(TouchHub::OnFingerDown(), this);
    Game::Unsubscribe<FingerHoldDetector, &FingerHoldDetector::FingerSet>(TouchHub::OnFingerSet(), this);
    Game::Unsubscribe<FingerHoldDetector, &FingerHoldDetector::FingerUp>(TouchHub::OnFingerUp(), this);
}

// Returns an index and not the state, because FingerUp needs the position to remove it; -1 means
// that the finger is not followed.
int32_t FingerHoldDetector::FindState(Finger* finger)
{
    for (int32_t i = 0; i < States->m_Size; ++i)
    {
        if (static_cast<HoldState*>((*States->m_Items)[i])->Finger == finger)
            return i;
    }
    return -1;
}

// Invokes the detector's own event every time, but the class-wide one only from the first detector
// in the list. With three detectors holding the same finger, class-wide listeners are thus called
// once and not three times. It also means that they follow the age, movement and GUI settings of
// that first detector. The accessor is passed as a function, so the shared event is not created
// until it is needed.
void FingerHoldDetector::RaiseHeld(FingerEvent* own, Game::FingerEvent* (*classWide)(), Finger* finger)
{
    InvokeRelayEvent(own, finger);
    TouchObjectList* instances = Instances();
    if (instances->m_Size > 0 && (*instances->m_Items)[0] == this)
        classWide()->Raise(finger);
}

void FingerHoldDetector::FingerDown(Finger* finger)
{
    // A finger refused here gets no state, so FingerSet and FingerUp pass over it for the rest of
    // its touch.
    if (Flag(IgnoreIfStartedOverGui) && Flag(finger->StartedOverGui))
        return;
    const int32_t index = FindState(finger);
    HoldState* state;
    // A state that is still listed for this finger is reused, which keeps it to one per finger;
    // the resets below then clear what the earlier touch left.
    if (index >= 0)
        state = static_cast<HoldState*>((*States->m_Items)[index]);
    else
    {
        state = static_cast<HoldState*>(KavexObjectNew(gKavexClassSlot<HoldState>));
        KavexGCWriteBarrier(&state->Finger, finger);
        States->Add(state);
    }
    state->Held = KavexBoolean::From(false);
    state->TotalScaledDelta = Vector2(0.0f, 0.0f);
}

void FingerHoldDetector::FingerSet(Finger* finger)
{
    const int32_t index = FindState(finger);
    if (index < 0)
        return;
    auto* state = static_cast<HoldState*>((*States->m_Items)[index]);
    // Measured with the movement before this frame.
    const bool held = finger->Age >= MinimumAge && state->TotalScaledDelta.get_magnitude() < MaximumMovement;
    // Movements are summed as vectors, so moving back cancels moving away: 6 to the right and then
    // 3 to the left leaves 3. A hold ended by movement can therefore begin again within the same
    // touch.
    state->TotalScaledDelta = state->TotalScaledDelta + finger->ScaledDelta();
    if (held)
    {
        // Held still has the previous frame's answer, so this is true only in the first frame of a
        // hold. That frame raises down and then set.
        if (!Flag(state->Held))
            RaiseHeld(OnHeldDown, &OnFingerHeldDown, finger);
        RaiseHeld(OnHeldSet, &OnFingerHeldSet, finger);
    }
    else if (Flag(state->Held))
        RaiseHeld(OnHeldUp, &OnFingerHeldUp, finger);
    state->Held = KavexBoolean::From(held);
}

void FingerHoldDetector::FingerUp(Finger* finger)
{
    const int32_t index = FindState(finger);
    if (index < 0)
        return;
    // Ends a hold that lasts until the lift. If movement ended it earlier, Held is already false
    // and up is not raised a second time.
    if (Flag(static_cast<HoldState*>((*States->m_Items)[index])->Held))
        RaiseHeld(OnHeldUp, &OnFingerHeldUp, finger);
    // Removed whether or not a hold took place, so that the next press starts with a new state.
    States->RemoveAt(index);
}

// ---- Multi-tap ----
void MultiTapRelay::Tick()
{
    // A missing list counts as no fingers, as the loop condition tests it.
    TouchObjectList* fingers = TouchHub::GetActiveFingers(Flag(IgnoreIfStartedOverGui), 0, nullptr);
    int32_t held = 0;
    for (int32_t i = 0; fingers && i < fingers->m_Size; ++i)
    {
        // A finger in its lifting frame no longer counts, so the tap completes in that same frame.
        if (!FingerAt(fingers, i)->Up())
            ++held;
    }
    if (held > 0)
    {
        // Going from no finger to some starts a new press: the clock restarts, but TapCount is
        // kept so that quick taps add up. While fingers stay down only the highest number is
        // tracked, so two fingers lifted one after the other still report 2.
        if (LastFingerCount == 0)
        {
            Age = 0.0f;
            HighestFingerCount = held;
        }
        else
            HighestFingerCount = QuarnEngine::Mathf::Max(HighestFingerCount, held);
    }
    // The clock runs from the press through the release and on until the next press, in unscaled
    // time. Exceeding the threshold at any point ends the series.
    Age += UnscaledDeltaTime();
    // Tested before the release, so letting go after too long a press is no tap. Two quick
    // two-finger taps report (1, 2) and (2, 2); after a pause beyond the threshold the next one
    // reports (1, 2) again.
    if (Age > TouchHub::CurrentTapThreshold())
    {
        TapCount = 0;
        HighestFingerCount = 0;
    }
    else if (held == 0 && LastFingerCount > 0)
    {
        ++TapCount;
        InvokeRelayEvent(OnMultiTap, TapCount, HighestFingerCount);
    }
    // Stored last, because the press and release tests above need the count from the previous
    // call.
    LastFingerCount = held;
}
} // namespace Game

using namespace Game;

// Registers a relay's nested event class with its base's constructor. The relay must be a
// registered class, since the event is nested in it.
#define GAME_RELAY_EVENT_CLASS(Relay, Event, Base)                                \
    KX_CLASS(kGameImage, "", #Event, Relay::Event, Base)                          \
        kx.Flags(kKavexClassPublic | kKavexClassSerializable);                    \
        kx.NestedIn<Relay>();                                                     \
        kx.Method<&Base::ctor>(".ctor");                                          \
    KX_END()

// Usable only inside a KX_CLASS block, as it relies on that block's kx and Self. The two entries
// belong together: each handler added by the first is removed by the second.
#define GAME_RELAY_MESSAGES()                                                     \
    kx.Method<&Self::Subscribe>("OnEnable");                                      \
    kx.Method<&Self::Unsubscribe>("OnDisable");

KX_CLASS(kGameImage, "Game", "FingerDownRelay", FingerDownRelay, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(IgnoreIfOverGui)
    KX_FIELD(OnFingerDown)
    GAME_RELAY_MESSAGES()
    KX_METHOD(FingerDown)
KX_END()
GAME_RELAY_EVENT_CLASS(FingerDownRelay, FingerEvent, FingerRelayEvent)

KX_CLASS(kGameImage, "Game", "FingerSetRelay", FingerSetRelay, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(IgnoreIfOverGui)
    KX_FIELD(IgnoreIfStartedOverGui)
    KX_FIELD(OnFingerSet)
    GAME_RELAY_MESSAGES()
    KX_METHOD(FingerSet)
KX_END()
GAME_RELAY_EVENT_CLASS(FingerSetRelay, FingerEvent, FingerRelayEvent)

KX_CLASS(kGameImage, "Game", "FingerMoveRelay", FingerMoveRelay, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(IgnoreIfOverGui)
    KX_FIELD(IgnoreIfStartedOverGui)
    KX_FIELD(OnFingerMove)
    GAME_RELAY_MESSAGES()
    KX_METHOD(FingerSet)
KX_END()
GAME_RELAY_EVENT_CLASS(FingerMoveRelay, FingerEvent, FingerRelayEvent)

KX_CLASS(kGameImage, "Game", "FingerUpRelay", FingerUpRelay, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(IgnoreIfOverGui)
    KX_FIELD(IgnoreIfStartedOverGui)
    KX_FIELD(OnFingerUp)
    GAME_RELAY_MESSAGES()
    KX_METHOD(FingerUp)
KX_END()
GAME_RELAY_EVENT_CLASS(FingerUpRelay, FingerEvent, FingerRelayEvent)

KX_CLASS(kGameImage, "Game", "FingerTapRelay", FingerTapRelay, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(IgnoreIfOverGui)
    KX_FIELD(IgnoreIfStartedOverGui)
    KX_FIELD(RequiredTapCount)
    KX_FIELD(RequiredTapInterval)
    KX_FIELD(OnFingerTap)
    GAME_RELAY_MESSAGES()
    KX_METHOD(FingerTap)
KX_END()
GAME_RELAY_EVENT_CLASS(FingerTapRelay, FingerEvent, FingerRelayEvent)

KX_CLASS(kGameImage, "Game", "FingerSwipeRelay", FingerSwipeRelay, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(IgnoreIfStartedOverGui)
    KX_FIELD(CheckAngle)
    KX_FIELD(Angle)
    KX_FIELD(AngleThreshold)
    KX_FIELD(OnFingerSwipe)
    kx.Method<&Self::ctor>(".ctor");
    GAME_RELAY_MESSAGES()
    KX_METHOD(FingerSwipe)
KX_END()
GAME_RELAY_EVENT_CLASS(FingerSwipeRelay, FingerEvent, FingerRelayEvent)

KX_CLASS(kGameImage, "Game", "FingerHoldDetector", FingerHoldDetector, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(IgnoreIfStartedOverGui)
    KX_FIELD(MinimumAge)
    KX_FIELD(MaximumMovement)
    KX_FIELD(OnHeldDown)
    KX_FIELD(OnHeldSet)
    KX_FIELD(OnHeldUp)
    KX_FIELD(States)
    kx.StaticField("Instances", &gHoldDetectors);
    kx.StaticField("OnFingerHeldDown", &gOnFingerHeldDown);
    kx.StaticField("OnFingerHeldSet", &gOnFingerHeldSet);
    kx.StaticField("OnFingerHeldUp", &gOnFingerHeldUp);
    kx.Method<&Self::ctor>(".ctor");
    GAME_RELAY_MESSAGES()
    KX_METHOD(FingerDown)
    KX_METHOD(FingerSet)
    KX_METHOD(FingerUp)
KX_END()
GAME_RELAY_EVENT_CLASS(FingerHoldDetector, FingerEvent, FingerRelayEvent)

KX_CLASS(kGameImage, "", "HoldState", FingerHoldDetector::HoldState, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.NestedIn<FingerHoldDetector>();
    KX_FIELD(Finger)
    KX_FIELD(Held)
    KX_FIELD(TotalScaledDelta)
KX_END()

KX_CLASS(kGameImage, "Game", "MultiTapRelay", MultiTapRelay, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(IgnoreIfStartedOverGui)
    KX_FIELD(TapCount)
    KX_FIELD(HighestFingerCount)
    KX_FIELD(OnMultiTap)
    KX_FIELD(Age)
    KX_FIELD(LastFingerCount)
    kx.Method<&Self::ctor>(".ctor");
    // Tick measures time and compares finger counts between calls, so it has to run once per
    // frame; there is no subscribing or unsubscribing for this relay.
    kx.Method<&Self::Tick>("Update");
KX_END()
GAME_RELAY_EVENT_CLASS(MultiTapRelay, TapEvent, TapRelayEvent)

#undef GAME_RELAY_MESSAGES
#undef GAME_RELAY_EVENT_CLASS
