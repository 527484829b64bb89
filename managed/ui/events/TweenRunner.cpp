/*
 * Drives a tween from start to end value through a managed coroutine. StartTween stops the earlier
 * tween, wraps the new one in a TweenCoroutine and hands that to the container behaviour; MoveNext
 * then advances it by one frame's time per call. The tween itself is reached only through
 * interface calls by name, so the runner needs no knowledge of what is being changed. Init must
 * set the container before StartTween can run anything.
 */
#include "managed/ui/events/TweenRunner.h"
#include "managed/ui/events/UIEngineCalls.h"
#include <algorithm>
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Finds the method on the interface, then resolves it to the object's own implementation. Name and
// parameter count must match the ITweenValue registration below.
KavexObject* CallTween(ITweenValue* info, const char* name, int32_t parameterCount, void** arguments)
{
    KavexMethod* declared = CoreFindDeclaredMethod(gKavexClassSlot<ITweenValue>, name, parameterCount);
    return CoreInvokeOrRaise(KavexObjectGetVirtualMethod(info, declared), info, arguments);
}

template <class T>
T AskTween(ITweenValue* info, const char* name)
{
    // No answer counts as the type's zero value: false for ValidTarget, which ends the tween, and
    // 0 for the duration, which jumps to the end value.
    KavexObject* answer = CallTween(info, name, 0, nullptr);
    return answer ? *static_cast<T*>(KavexObjectUnbox(answer)) : T();
}

void TweenValueOf(ITweenValue* info, float percentage)
{
    void* arguments[] = {&percentage};
    CallTween(info, "TweenValue", 1, arguments);
}

float FrameDeltaTime(bool ignoreTimeScale)
{
    return ignoreTimeScale ? TimeUnscaledDeltaTime() : TimeDeltaTime();
}
} // namespace

// m_Step and m_ElapsedTime are not set here: MoveNext relies on a new object having m_Step at 0,
// and clears the time itself.
TweenCoroutine* TweenCoroutine::New(ITweenValue* info)
{
    auto* coroutine = static_cast<TweenCoroutine*>(KavexObjectNew(gKavexClassSlot<TweenCoroutine>));
    KavexGCWriteBarrier(&coroutine->m_TweenInfo, info);
    return coroutine;
}

bool TweenCoroutine::MoveNext()
{
    if (m_Step == 0)
    {
        // The target is checked only on the first step, not again while the tween runs.
        if (!AskTween<bool>(m_TweenInfo, "ValidTarget"))
        {
            m_Step = 2;
            return false;
        }
        m_ElapsedTime = 0.0f;
        m_Step = 1;
    }
    if (m_Step != 1)
        return false;
    const float duration = AskTween<float>(m_TweenInfo, "get_duration");
    if (m_ElapsedTime < duration)
    {
        // Duration and time scale choice are asked for on each step, so a change takes effect in
        // mid-tween.
        m_ElapsedTime += FrameDeltaTime(AskTween<bool>(m_TweenInfo, "get_ignoreTimeScale"));
        // With a duration of 0.5 and frames of 0.2 the progress is 0.4, 0.8, then 1.2 clamped to
        // 1. The division is never by zero, since a duration of 0 fails the test above.
        TweenValueOf(m_TweenInfo, std::clamp(m_ElapsedTime / duration, 0.0f, 1.0f));
        return true; // the next step comes the next frame
    }
    TweenValueOf(m_TweenInfo, 1.0f);
    m_Step = 2;
    return false;
}

void TweenRunner::Init(KavexBehaviour* coroutineContainer)
{
    KavexGCWriteBarrier(&m_CoroutineContainer, coroutineContainer);
}

void TweenRunner::StartTween(ITweenValue* info)
{
    if (!IsPresentObject(m_CoroutineContainer))
    {
        DebugLogWarning(KavexStringNew("The tween runner has no coroutine container; Init was not called."), nullptr);
        return;
    }
    // Stopping comes before the activity check, so an older tween cannot overwrite the end value
    // set for an inactive container.
    StopTween();
    if (!IsActiveInHierarchy(GameObjectOfComponent(m_CoroutineContainer)))
    {
        TweenValueOf(info, 1.0f);
        return;
    }
    static const KavexInternalCallSite<KavexObject*(KavexBehaviour*, System::Collections::IEnumerator*)> start(
        &gKavexClassSlot<KavexBehaviour>, "StartCoroutineManaged2", 1);
    // TweenCoroutine is no C++ subclass of IEnumerator, hence the reinterpret cast; the runtime
    // knows it as one through Implements in the registration.
    auto* coroutine = reinterpret_cast<System::Collections::IEnumerator*>(TweenCoroutine::New(info));
    // Stored before the start, so that StopTween can already find the coroutine if the first step
    // runs inside the start call.
    KavexGCWriteBarrier(&m_Tween, coroutine);
    start(m_CoroutineContainer, coroutine);
}

void TweenRunner::StopTween()
{
    if (!m_Tween)
        return;
    // With the container gone there is nothing to ask for the stop, but the reference is still
    // cleared below. A tween that ended by itself also stays in m_Tween until this method runs.
    if (IsPresentObject(m_CoroutineContainer))
    {
        static const KavexInternalCallSite<void(KavexBehaviour*, System::Collections::IEnumerator*)> stop(
            &gKavexClassSlot<KavexBehaviour>, "StopCoroutineFromEnumeratorManaged", 1);
        stop(m_CoroutineContainer, m_Tween);
    }
    KavexGCWriteBarrier(&m_Tween, nullptr);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI.CoroutineTween", "ITweenValue", ITweenValue, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    kx.Abstract<void(float)>("TweenValue");
    kx.Abstract<bool()>("get_ignoreTimeScale");
    kx.Abstract<float()>("get_duration");
    kx.Abstract<bool()>("ValidTarget");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI.CoroutineTween", "TweenRunner", TweenRunner, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_CoroutineContainer", &Self::m_CoroutineContainer, kKavexFieldPrivate);
    kx.Field("m_Tween", &Self::m_Tween, kKavexFieldPrivate);
    KX_METHOD(Init)
    KX_METHOD(StartTween)
    KX_METHOD(StopTween)
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI.CoroutineTween", "TweenCoroutine", TweenCoroutine, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Implements<System::Collections::IEnumerator>();
    kx.Field("m_TweenInfo", &Self::m_TweenInfo, kKavexFieldPrivate);
    kx.Field("m_ElapsedTime", &Self::m_ElapsedTime, kKavexFieldPrivate);
    kx.Field("m_Step", &Self::m_Step, kKavexFieldPrivate);
    kx.Method<&Self::MoveNext>("MoveNext", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_Current>("get_Current", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::Reset>("Reset", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
