/*
 * Lets animation read and write a trail's width multiplier through a table with one property,
 * whose getter and setter cast the animated object to a trail renderer. Registering builds the
 * table and hands it to the animation module under the trail class; unregistering deletes it.
 */
#include "Runtime/Graphics/TrailRendererParametersAnimationBinding.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include "Runtime/Graphics/AnimationBindingStorage.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/TrailRenderer.h"

namespace
{
const char kTrailBindingSource[] = "Runtime/Graphics/TrailRendererParametersAnimationBinding";
constexpr int32_t kTrailBindingKind = 30;
using TrailPropertyTable = GenericPropertyBindingT<16>;
TrailPropertyTable* gTrailBinding = nullptr;

float GetTrailWidthMultiplier(Object& t)
{
    return static_cast<TrailRenderer&>(t).GetParameters().widthMultiplier;
}

void SetTrailWidthMultiplier(Object& t, float v)
{
    static_cast<TrailRenderer&>(t).GetParametersForWriting().widthMultiplier = v;
}
} // namespace

void RegisterTrailRendererParametersAnimationBinding()
{
    IKinoraAnimation* animation = GetKinoraAnimation();
    // Without an animation module nothing is allocated, and a second call while a table exists
    // changes nothing.
    if (!animation || gTrailBinding)
        return;
    gTrailBinding = NewAnimationBinding<TrailPropertyTable>(kTrailBindingSource, __LINE__);
    if (!gTrailBinding)
        return;
    // The property goes in first, so the module receives a filled table.
    gTrailBinding->AddProperty("m_Parameters.widthMultiplier", kAnimationBindFloat, &GetTrailWidthMultiplier, &SetTrailWidthMultiplier, 0);
    animation->RegisterAnimationBinding(TrailRenderer::GetClassType(), kTrailBindingKind, gTrailBinding);
}

void UnregisterTrailRendererParametersAnimationBinding()
{
    DeleteAnimationBinding(gTrailBinding);
}
