// QuarnEngine.UI.CoroutineTween.ColorTween: the colour steps of a cross-fade.
#include "managed/ui/core/ColorTween.h"
#include <algorithm>
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/core/UICoreTypes.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
// Holds the settings of one colour fade and turns a progress value into a colour on the target's
// canvas renderer. TweenValue checks the target, lets Interpolate blend the two colours and sets
// the result. Duration and time scale choice are only stored and handed back by getters; the
// caller does the timing.
ColorTween* ColorTween::New(Graphic* target, Color start, Color end, int32_t mode, float duration, bool ignoreTimeScale)
{
    auto* tween = static_cast<ColorTween*>(KavexObjectNew(gKavexClassSlot<ColorTween>));
    KavexGCWriteBarrier(&tween->m_Target, target);
    tween->m_StartColor = start;
    tween->m_TargetColor = end;
    tween->m_TweenMode = mode;
    tween->m_Duration = duration;
    tween->m_IgnoreTimeScale = ignoreTimeScale;
    return tween;
}

Color ColorTween::Interpolate(Color start, Color end, int32_t mode, float percentage)
{
    // Progress outside the range lands on an end colour: 1.2 gives exactly the progress 1 result.
    const float t = std::clamp(percentage, 0.0f, 1.0f);
    // All four channels are blended first: red from 0.2 to 1.0 at 0.25 gives 0.4. The mode then
    // puts back those that must not move, and any mode value other than RGB or Alpha keeps the
    // full blend.
    Color c(start.r + (end.r - start.r) * t, start.g + (end.g - start.g) * t, start.b + (end.b - start.b) * t,
            start.a + (end.a - start.a) * t);
    if (mode == kColorTweenRGB)
        c.a = start.a;
    else if (mode == kColorTweenAlpha)
        c = Color(start.r, start.g, start.b, c.a);
    return c;
}

void ColorTween::TweenValue(float percentage)
{
    // This tests only for a null target, which the next step would otherwise dereference; the
    // renderer gets its own presence test.
    if (!ValidTarget())
        return;
    CanvasRenderer* renderer = m_Target->get_canvasRenderer();
    if (IsPresentObject(renderer))
        renderer->SetColor(Interpolate(m_StartColor, m_TargetColor, m_TweenMode, percentage));
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI.CoroutineTween", "ColorTween", ColorTween, KavexObject)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // The four virtual methods registered below supply the bodies for this interface.
    kx.Implements<ITweenValue>();
    kx.Field("m_Target", &Self::m_Target, kKavexFieldPrivate);
    kx.Field("m_StartColor", &Self::m_StartColor, kKavexFieldPrivate);
    kx.Field("m_TargetColor", &Self::m_TargetColor, kKavexFieldPrivate);
    kx.Field("m_TweenMode", &Self::m_TweenMode, kKavexFieldPrivate);
    kx.Field("m_Duration", &Self::m_Duration, kKavexFieldPrivate);
    kx.Field("m_IgnoreTimeScale", &Self::m_IgnoreTimeScale, kKavexFieldPrivate);
    kx.Method<&Self::TweenValue>("TweenValue", kVirtual);
    kx.Method<&Self::get_ignoreTimeScale>("get_ignoreTimeScale", kVirtual);
    kx.Method<&Self::get_duration>("get_duration", kVirtual);
    kx.Method<&Self::ValidTarget>("ValidTarget", kVirtual);
KX_END()
