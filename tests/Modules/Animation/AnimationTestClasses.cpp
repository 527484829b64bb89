/*
 * Implements script handlers that write the calls they get as text into one shared list, and
 * registers their classes, together with an enum, a value type and a class of fields, with the
 * class builder. A test fires events and compares gEventCalls with the strings it expects, so the
 * exact wording of an entry matters to the tests. What text can't carry goes into static members:
 * the restriction flags and the last event pointer. This state outlives a single test and nothing
 * here resets it.
 */
#include "tests/Modules/Animation/AnimationTestClasses.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/Object.h"

std::vector<std::string> gEventCalls;

namespace AnimationTests
{
uint32_t EventReceiver::s_RestrictionFlags = 0;
QuarnEngine::AnimationEvent* EventReceiver::s_LastEvent = nullptr;
void (*EventReceiver::s_OnNoneHook)() = nullptr;

namespace
{
std::string Text(KavexString* text)
{
    // A null string is recorded as the word null, while an empty one leaves nothing after the
    // colon.
    if (!text)
        return "null";
    std::string out;
    const char16_t* chars = KavexStringGetChars(text);
    // Each UTF-16 unit is cut to one char, so only ASCII text comes out unchanged.
    for (int32_t i = 0; i < KavexStringGetLength(text); ++i)
        out.push_back(static_cast<char>(chars[i]));
    return out;
}
} // namespace

void EventReceiver::OnNone()
{
    s_RestrictionFlags = GetMessageRestrictionFlags();
    gEventCalls.push_back("OnNone");
    if (s_OnNoneHook)
        s_OnNoneHook();
}
// std::to_string prints six decimals: 0.5 is recorded as OnFloat:0.500000.
void EventReceiver::OnFloat(float value) { gEventCalls.push_back("OnFloat:" + std::to_string(value)); }
void EventReceiver::OnInt(int32_t value) { gEventCalls.push_back("OnInt:" + std::to_string(value)); }
void EventReceiver::OnMood(Mood value) { gEventCalls.push_back("OnMood:" + std::to_string(int32_t(value))); }
void EventReceiver::OnText(KavexString* value) { gEventCalls.push_back("OnText:" + Text(value)); }
void EventReceiver::OnEvent(QuarnEngine::AnimationEvent* value)
{
    s_LastEvent = value;
    // A null event and an event with a null function name both give OnEvent:null; s_LastEvent
    // tells them apart.
    gEventCalls.push_back("OnEvent:" + Text(value ? value->m_FunctionName : nullptr));
}
void EventReceiver::OnGameObject(QuarnEngine::GameObject* value) { gEventCalls.push_back(value ? "OnGameObject:object" : "OnGameObject:null"); }
void EventReceiver::OnTransform(QuarnEngine::Transform* value) { gEventCalls.push_back(value ? "OnTransform:object" : "OnTransform:null"); }
void EventReceiver::OnTwo(int32_t, int32_t) { gEventCalls.push_back("OnTwo"); }
void EventReceiver::OnDouble(double) { gEventCalls.push_back("OnDouble"); }
void EventReceiver::Throw()
{
    // Recorded before the raise; placed after it, the call would leave no trace.
    gEventCalls.push_back("Throw");
    CorlibRaise("InvalidOperationException", "the handler failed");
}
// The prefix shows which of the two scripts got the event, since both have handlers of these
// names.
void SecondReceiver::Throw() { gEventCalls.push_back("Second.Throw"); }
void SecondReceiver::OnNone() { gEventCalls.push_back("Second.OnNone"); }

using QuarnEngine::KavexBehaviour;
using QuarnEngine::Animations::NotKeyableAttribute;
constexpr uint32_t kSerializable = kKavexClassPublic | kKavexClassSerializable;

KX_CLASS(kImage, kNamespace, "Mood", Mood, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kImage, kNamespace, "Nested", Nested, System::ValueType)
    kx.Flags(kSerializable | kKavexClassSealed);
    kx.Field("m_Value", &Self::m_Value);
    kx.Field("m_Hidden", &Self::m_Hidden);
    // The attribute call names no field: it applies to the one registered just before it, so the
    // two lines must stay together.
    kx.FieldAttribute<NotKeyableAttribute>();
KX_END()

KX_CLASS(kImage, kNamespace, "AnimatedFields", AnimatedFields, KavexBehaviour)
    kx.Field("m_Speed", &Self::m_Speed);
    kx.Field("m_Flag", &Self::m_Flag);
    kx.Field("m_Count", &Self::m_Count);
    kx.Field("m_Mood", &Self::m_Mood);
    kx.Field("m_Nested", &Self::m_Nested);
    kx.Field("m_Locked", &Self::m_Locked);
    kx.FieldAttribute<NotKeyableAttribute>();
    kx.Field("m_LockedNested", &Self::m_LockedNested);
    kx.FieldAttribute<NotKeyableAttribute>();
    kx.Field("m_Target", &Self::m_Target);
    kx.Field("m_Peer", &Self::m_Peer);
KX_END()

KX_CLASS(kImage, kNamespace, "EventReceiver", EventReceiver, KavexBehaviour)
    KX_METHOD(OnNone)
    KX_METHOD(OnFloat)
    KX_METHOD(OnInt)
    KX_METHOD(OnMood)
    KX_METHOD(OnText)
    KX_METHOD(OnEvent)
    KX_METHOD(OnGameObject)
    KX_METHOD(OnTransform)
    KX_METHOD(OnTwo)
    KX_METHOD(OnDouble)
    KX_METHOD(Throw)
KX_END()

KX_CLASS(kImage, kNamespace, "SecondReceiver", SecondReceiver, KavexBehaviour)
    KX_METHOD(Throw)
    KX_METHOD(OnNone)
KX_END()
} // namespace AnimationTests
