/*
 * Turns the touch hub's finger events into log lines while the component is enabled. Enabling and
 * disabling run through one shared routine that adds or removes the same handlers, so the two sets
 * cannot drift apart. Single-finger events log the finger's index and a short phrase; the gesture
 * event passes a list of fingers, from which pinch, twist and drag values are computed and logged.
 */
#include "game/FingerEventLogger.h"
#include <cstdio>
#include <string>
#include "game/FingerGestures.h"
#include "game/GameController.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace QuarnEngine
{
// The engine's base of field attributes ("QuarnEngine.PropertyAttribute").
struct PropertyAttribute : System::Attribute {};
} // namespace QuarnEngine

namespace Game
{
// Carries one string; constructor and setter both store it through the write barrier, as it is a
// managed reference.
struct RangeFieldAttribute : QuarnEngine::PropertyAttribute
{
    KavexString* m_Value;

    void ctor(KavexString* value) { KavexGCWriteBarrier(&m_Value, value); }
    KavexString* get_Value() { return m_Value; }
    void set_Value(KavexString* value) { KavexGCWriteBarrier(&m_Value, value); }
};
} // namespace Game

namespace Game
{
namespace
{
void Log(const std::string& line)
{
    QuarnEngine::DebugLog(KavexStringNew(line.c_str()));
}

// %g keeps six significant digits and drops trailing zeros: 1 prints as "1", 1234567 as
// "1.23457e+06". The longest such text fits well within the buffer.
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}

// The handler is a template argument, so Add and Remove are given the same function and logger,
// and the removal can match the earlier addition.
template <void (FingerEventLogger::*Method)(Finger*)>
void Attach(FingerEvent* event, FingerEventLogger* logger, bool add)
{
    if (add)
        event->Add(logger, &FingerEventCall<FingerEventLogger, Finger, Method>);
    else
        event->Remove(logger, &FingerEventCall<FingerEventLogger, Finger, Method>);
}

void AttachAll(FingerEventLogger* logger, bool add)
{
    Attach<&FingerEventLogger::LogDown>(TouchHub::OnFingerDown(), logger, add);
    Attach<&FingerEventLogger::LogSet>(TouchHub::OnFingerSet(), logger, add);
    Attach<&FingerEventLogger::LogUp>(TouchHub::OnFingerUp(), logger, add);
    Attach<&FingerEventLogger::LogTap>(TouchHub::OnFingerTap(), logger, add);
    Attach<&FingerEventLogger::LogSwipe>(TouchHub::OnFingerSwipe(), logger, add);
    using GestureCall = FingerEvent::Function;
    // This handler takes the finger list rather than one finger, so it does not fit Attach and is
    // paired by hand.
    const GestureCall gesture = &FingerEventCall<FingerEventLogger, TouchObjectList, &FingerEventLogger::LogGesture>;
    if (add)
        TouchHub::OnGesture()->Add(logger, gesture);
    else
        TouchHub::OnGesture()->Remove(logger, gesture);
}
} // namespace

void FingerEventLogger::Subscribe()
{
    AttachAll(this, true);
}

void FingerEventLogger::Unsubscribe()
{
    AttachAll(this, false);
}

void FingerEventLogger::LogFinger(Finger* finger, const char* what)
{
    Log("Finger " + std::to_string(finger->Index) + " " + what);
}

// A null list is logged as 0 fingers with neutral values: scale 1, no twist, no movement.
// Sensitivity 0 keeps the mouse wheel out of the pinch value.
void FingerEventLogger::LogGesture(TouchObjectList* fingers)
{
    const Vector2 delta = FingerGestures::GetScreenDeltaOf(fingers);
    Log("Gesture of " + std::to_string(fingers ? fingers->m_Size : 0) + " fingers");
    Log("Pinch scale: " + Number(FingerGestures::GetPinchScaleOf(fingers, 0.0f)));
    Log("Twist degrees: " + Number(FingerGestures::GetTwistDegreesOf(fingers)));
    Log("Twist radians: " + Number(FingerGestures::GetTwistRadiansOf(fingers)));
    Log("Screen delta: (" + Number(delta.x) + ", " + Number(delta.y) + ")");
}
} // namespace Game

using namespace Game;

KX_CLASS(kGameImage, "Game", "FingerEventLogger", FingerEventLogger, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    // The registered names are the engine's enable and disable messages, which is how the handlers
    // get attached and detached.
    kx.Method<&Self::Subscribe>("OnEnable");
    kx.Method<&Self::Unsubscribe>("OnDisable");
KX_END()

KX_CLASS(kGameImage, "Game", "RangeFieldAttribute", RangeFieldAttribute, QuarnEngine::PropertyAttribute)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(m_Value)
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::get_Value>("get_Value");
    kx.Method<&Self::set_Value>("set_Value");
KX_END()
