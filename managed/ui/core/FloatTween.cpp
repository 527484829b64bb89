/*
 * Moves one float from a start to a target and hands each step to listeners. New fills in the
 * values, AddOnChangedCallback creates the event on first use, and TweenValue turns a progress
 * into a number and invokes that event. Until a callback is added TweenValue does nothing. The
 * class block at the end declares the fields and the virtual methods that carry out ITweenValue,
 * the interface a tween runner works with.
 */
#include "managed/ui/core/FloatTween.h"
#include <algorithm>
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
void FloatTweenCallback::ctor()
{
    // The base event's constructor is a runtime method, looked up by name on the first call and
    // kept for later ones.
    static KavexMethod* base = CoreFindDeclaredMethod(gKavexClassSlot<Events::QuarnEventOf<float>>, ".ctor", 0);
    CoreInvokeOrRaise(base, this, nullptr);
}

FloatTween* FloatTween::New(float start, float target, float duration, bool ignoreTimeScale)
{
    auto* tween = static_cast<FloatTween*>(KavexObjectNew(gKavexClassSlot<FloatTween>));
    tween->m_StartValue = start;
    tween->m_TargetValue = target;
    tween->m_Duration = duration;
    tween->m_IgnoreTimeScale = ignoreTimeScale;
    return tween;
}

void FloatTween::AddOnChangedCallback(Events::QuarnActionOf<float>* callback)
{
    if (!m_Target)
    {
        auto* event = static_cast<FloatTweenCallback*>(KavexObjectNew(gKavexClassSlot<FloatTweenCallback>));
        event->ctor();
        // The event is constructed before it is stored, so ValidTarget turns true only for an
        // event that can be invoked.
        KavexGCWriteBarrier(&m_Target, event);
    }
    m_Target->AddListener(callback);
}

void FloatTween::TweenValue(float percentage)
{
    if (!ValidTarget())
        return;
    // With start 10 and target 20, a progress of 0.25 gives 12.5, and 1.3 is cut to 1 and gives
    // exactly 20.
    const float t = std::clamp(percentage, 0.0f, 1.0f);
    m_Target->Invoke(m_StartValue + (m_TargetValue - m_StartValue) * t);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI.CoroutineTween", "FloatTween", FloatTween, KavexObject)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Implements<ITweenValue>();
    kx.Field("m_Target", &Self::m_Target, kKavexFieldPrivate);
    kx.Field("m_StartValue", &Self::m_StartValue, kKavexFieldPrivate);
    kx.Field("m_TargetValue", &Self::m_TargetValue, kKavexFieldPrivate);
    kx.Field("m_Duration", &Self::m_Duration, kKavexFieldPrivate);
    kx.Field("m_IgnoreTimeScale", &Self::m_IgnoreTimeScale, kKavexFieldPrivate);
    KX_METHOD(AddOnChangedCallback)
    kx.Method<&Self::TweenValue>("TweenValue", kVirtual);
    kx.Method<&Self::get_ignoreTimeScale>("get_ignoreTimeScale", kVirtual);
    kx.Method<&Self::get_duration>("get_duration", kVirtual);
    kx.Method<&Self::ValidTarget>("ValidTarget", kVirtual);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI.CoroutineTween", "FloatTweenCallback", FloatTweenCallback, QuarnEngine::Events::QuarnEventOf<float>)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.NestedIn<FloatTween>();
    kx.Method<&Self::ctor>(".ctor");
KX_END()
