#pragma once
// QuarnEngine.UI.CoroutineTween.FloatTween: a number moving from a start to a
// target over a duration, passed to its callback each step.
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/ui/events/TweenRunner.h"

namespace QuarnEngine::UI
{
// The callback event of a float tween.
struct FloatTweenCallback : Events::QuarnEventOf<float>
{
    void ctor();
};

struct FloatTween : KavexObject
{
    FloatTweenCallback* m_Target; // null until the first callback is added
    float m_StartValue;
    float m_TargetValue;
    float m_Duration;
    bool m_IgnoreTimeScale;

    static FloatTween* New(float start, float target, float duration, bool ignoreTimeScale);
    void AddOnChangedCallback(Events::QuarnActionOf<float>* callback);
    // The interpolation at the progress (clamped to [0, 1]) to the callback.
    void TweenValue(float percentage);
    bool get_ignoreTimeScale() { return m_IgnoreTimeScale; }
    float get_duration() { return m_Duration; }
    bool ValidTarget() { return m_Target != nullptr; }
};
} // namespace QuarnEngine::UI
