#pragma once
// QuarnEngine.UI.CoroutineTween.TweenRunner: runs one tween at a time as a
// coroutine of a behaviour, one step per frame.
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine::UI
{
// What a runner drives: the colour and float tweens implement it.
struct ITweenValue : KavexObject {};

struct TweenRunner : KavexObject
{
    KavexBehaviour* m_CoroutineContainer;
    System::Collections::IEnumerator* m_Tween;

    void Init(KavexBehaviour* coroutineContainer);
    // Stops the running tween and starts this one; without a container, a
    // warning; on an inactive container, the end value at once.
    void StartTween(ITweenValue* info);
    void StopTween();
};

// The coroutine over one tween: the progress each frame, then the end value.
struct TweenCoroutine : KavexObject
{
    ITweenValue* m_TweenInfo;
    float m_ElapsedTime;
    int32_t m_Step; // 0 before the first step, 1 running, 2 done

    static TweenCoroutine* New(ITweenValue* info);
    bool MoveNext();
    KavexObject* get_Current() { return nullptr; }
    void Reset() { m_Step = 0; }
};
} // namespace QuarnEngine::UI
