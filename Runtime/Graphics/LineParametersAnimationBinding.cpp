#include "Runtime/Graphics/LineParametersAnimationBinding.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include "Runtime/Graphics/AnimationBindingStorage.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/LineRenderer.h"

namespace
{
const char kLineBindingSource[] = "Runtime/Graphics/LineParametersAnimationBinding";
constexpr int32_t kLineBindingKind = 29;
using LinePropertyTable = GenericPropertyBindingT<16>;
LinePropertyTable* gLineBinding = nullptr;

float GetLineWidthMultiplier(Object& t)
{
    return static_cast<LineRenderer&>(t).GetParameters().widthMultiplier;
}

// Stored as given: the next consistency check validates it.
void SetLineWidthMultiplier(Object& t, float v)
{
    static_cast<LineRenderer&>(t).GetParametersForWriting().widthMultiplier = v;
}
} // namespace

void RegisterLineParametersAnimationBinding()
{
    IKinoraAnimation* animation = GetKinoraAnimation();
    if (!animation || gLineBinding)
        return;
    gLineBinding = NewAnimationBinding<LinePropertyTable>(kLineBindingSource, __LINE__);
    if (!gLineBinding)
        return;
    gLineBinding->AddProperty("m_Parameters.widthMultiplier", kAnimationBindFloat, &GetLineWidthMultiplier, &SetLineWidthMultiplier, 0);
    animation->RegisterAnimationBinding(LineRenderer::GetClassType(), kLineBindingKind, gLineBinding);
}

void UnregisterLineParametersAnimationBinding()
{
    DeleteAnimationBinding(gLineBinding);
}
