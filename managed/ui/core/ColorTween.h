#pragma once
// QuarnEngine.UI.CoroutineTween.ColorTween: a colour moving from a start to a
// target over a duration, pushed to a graphic's canvas renderer each step.
#include "managed/ui/events/TweenRunner.h"

namespace QuarnEngine::UI
{
struct Graphic;

// ColorTweenMode: which channels move.
enum ColorTweenMode : int32_t
{
    kColorTweenAll = 0,
    kColorTweenRGB = 1,
    kColorTweenAlpha = 2,
};

struct ColorTween : KavexObject
{
    // Whose canvas renderer receives the colour; a tween without one does nothing.
    Graphic* m_Target;
    Color m_StartColor;
    Color m_TargetColor;
    int32_t m_TweenMode;
    float m_Duration;
    bool m_IgnoreTimeScale;

    static ColorTween* New(Graphic* target, Color start, Color end, int32_t mode, float duration, bool ignoreTimeScale);
    // The colour at the progress (clamped to [0, 1]); RGB keeps the start
    // alpha, Alpha keeps the start red, green and blue.
    static Color Interpolate(Color start, Color end, int32_t mode, float percentage);
    void TweenValue(float percentage);
    bool get_ignoreTimeScale() { return m_IgnoreTimeScale; }
    float get_duration() { return m_Duration; }
    bool ValidTarget() { return m_Target != nullptr; }
};
} // namespace QuarnEngine::UI
