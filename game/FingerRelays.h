#pragma once
// "Game.dll": relays from the touch hub's class-wide finger events to events
// wired in the scene. Six relays forward one finger event through filters; a
// hold detector turns fingers held still into held-down, held and held-up
// events; a multi-tap relay counts taps made with several fingers at once.
#include <cstdint>
#include "game/RelayEvents.h"
#include "game/TouchHub.h"

namespace Game
{
// The filters every single-event relay tests first.
struct FingerRelayFilters
{
    static bool Pass(Finger* finger, bool ignoreIfOverGui, bool ignoreIfStartedOverGui);
};

struct FingerDownRelay : QuarnEngine::KavexBehaviour
{
    struct FingerEvent : FingerRelayEvent {};
    KavexBoolean IgnoreIfOverGui;
    FingerEvent* OnFingerDown;

    void Subscribe();
    void Unsubscribe();
    void FingerDown(Finger* finger);
};

struct FingerSetRelay : QuarnEngine::KavexBehaviour
{
    struct FingerEvent : FingerRelayEvent {};
    KavexBoolean IgnoreIfOverGui;
    KavexBoolean IgnoreIfStartedOverGui;
    FingerEvent* OnFingerSet;

    void Subscribe();
    void Unsubscribe();
    void FingerSet(Finger* finger);
};

struct FingerMoveRelay : QuarnEngine::KavexBehaviour
{
    struct FingerEvent : FingerRelayEvent {};
    KavexBoolean IgnoreIfOverGui;
    KavexBoolean IgnoreIfStartedOverGui;
    FingerEvent* OnFingerMove;

    void Subscribe();
    void Unsubscribe();
    void FingerSet(Finger* finger);
};

struct FingerUpRelay : QuarnEngine::KavexBehaviour
{
    struct FingerEvent : FingerRelayEvent {};
    KavexBoolean IgnoreIfOverGui;
    KavexBoolean IgnoreIfStartedOverGui;
    FingerEvent* OnFingerUp;

    void Subscribe();
    void Unsubscribe();
    void FingerUp(Finger* finger);
};

struct FingerTapRelay : QuarnEngine::KavexBehaviour
{
    struct FingerEvent : FingerRelayEvent {};
    KavexBoolean IgnoreIfOverGui;
    KavexBoolean IgnoreIfStartedOverGui;
    int32_t RequiredTapCount;
    int32_t RequiredTapInterval;
    FingerEvent* OnFingerTap;

    void Subscribe();
    void Unsubscribe();
    void FingerTap(Finger* finger);
};

struct FingerSwipeRelay : QuarnEngine::KavexBehaviour
{
    struct FingerEvent : FingerRelayEvent {};
    KavexBoolean IgnoreIfStartedOverGui;
    KavexBoolean CheckAngle;
    float Angle;
    float AngleThreshold;
    FingerEvent* OnFingerSwipe;

    void ctor();
    void Subscribe();
    void Unsubscribe();
    void FingerSwipe(Finger* finger);
};

struct FingerHoldDetector : QuarnEngine::KavexBehaviour
{
    struct FingerEvent : FingerRelayEvent {};
    // One tracked finger: whether its hold was on last frame and how far it moved.
    struct HoldState : KavexObject
    {
        Game::Finger* Finger;
        KavexBoolean Held;
        Vector2 TotalScaledDelta;
    };

    KavexBoolean IgnoreIfStartedOverGui;
    float MinimumAge;
    float MaximumMovement;
    FingerEvent* OnHeldDown;
    FingerEvent* OnHeldSet;
    FingerEvent* OnHeldUp;
    TouchObjectList* States;

    void ctor();
    void Subscribe();
    void Unsubscribe();
    void FingerDown(Finger* finger);
    void FingerSet(Finger* finger);
    void FingerUp(Finger* finger);

    // Class-wide: the enabled detectors; only the first raises the class-wide events.
    static TouchObjectList* Instances();
    static Game::FingerEvent* OnFingerHeldDown();
    static Game::FingerEvent* OnFingerHeldSet();
    static Game::FingerEvent* OnFingerHeldUp();

private:
    int32_t FindState(Finger* finger);
    void RaiseHeld(FingerEvent* own, Game::FingerEvent* (*classWide)(), Finger* finger);
};

struct MultiTapRelay : QuarnEngine::KavexBehaviour
{
    struct TapEvent : TapRelayEvent {};
    KavexBoolean IgnoreIfStartedOverGui;
    int32_t TapCount;
    int32_t HighestFingerCount;
    TapEvent* OnMultiTap;
    float Age;
    int32_t LastFingerCount;

    void ctor() { IgnoreIfStartedOverGui = KavexBoolean::From(true); }
    void Tick();
};
} // namespace Game
