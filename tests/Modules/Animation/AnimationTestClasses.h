#pragma once
// Managed script classes of the animation tests ("AnimationModuleTests.dll"):
// fields for curves to bind and handlers for animation events.
#include <string>
#include <vector>
#include "managed/AnimationModule/AnimationModuleTypes.h"

namespace AnimationTests
{
inline constexpr const char kImage[] = "AnimationModuleTests.dll";
inline constexpr const char kNamespace[] = "AnimationTests";

enum class Mood : int32_t
{
    kCalm = 0,
    kHappy = 1,
    kCross = 2,
};

struct Nested
{
    float m_Value;
    float m_Hidden;
};

// Fields of every kind a curve may drive, and some it may not.
struct AnimatedFields : QuarnEngine::KavexBehaviour
{
    float m_Speed;
    bool m_Flag;
    int32_t m_Count;
    Mood m_Mood;
    Nested m_Nested;
    float m_Locked;
    Nested m_LockedNested;
    QuarnEngine::GameObject* m_Target;
    QuarnEngine::KavexBehaviour* m_Peer;
};

// Records every handler call in gEventCalls as "Name:argument".
struct EventReceiver : QuarnEngine::KavexBehaviour
{
    static uint32_t s_RestrictionFlags;
    static QuarnEngine::AnimationEvent* s_LastEvent;
    // Run by OnNone after it records the call, when set.
    static void (*s_OnNoneHook)();
    void OnNone();
    void OnFloat(float value);
    void OnInt(int32_t value);
    void OnMood(Mood value);
    void OnText(KavexString* value);
    void OnEvent(QuarnEngine::AnimationEvent* value);
    void OnGameObject(QuarnEngine::GameObject* value);
    void OnTransform(QuarnEngine::Transform* value);
    void OnTwo(int32_t, int32_t);
    void OnDouble(double);
    void Throw();
};

// A second script on the same object: it hears the events the first throws on.
struct SecondReceiver : QuarnEngine::KavexBehaviour
{
    void Throw();
    void OnNone();
};
} // namespace AnimationTests

extern std::vector<std::string> gEventCalls;
