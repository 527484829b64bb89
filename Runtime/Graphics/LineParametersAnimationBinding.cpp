/*
 * Exposes the width multiplier of line and trail renderers to animation through one property table
 * per renderer class. Templates supply the getter, setter and registration for both classes, and
 * the two global pointers hold the tables between registering and unregistering.
 */
#include "Runtime/Graphics/LineParametersAnimationBinding.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Graphics/AnimationBindingStorage.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Graphics/TrailRendererParametersAnimationBinding.h"

namespace
{
const char kLineBindingSource[] = "Runtime/Graphics/LineParametersAnimationBinding";
constexpr int32_t kLineBindingKind = 29;
constexpr int32_t kTrailBindingKind = 30;
using LinePropertyTable = GenericPropertyBindingT<16>;
LinePropertyTable* gLineBinding = nullptr;
LinePropertyTable* gTrailBinding = nullptr;

template <class LineKind>
float GetWidthMultiplier(Object& t)
{
    // The cast is unchecked; it holds because the table is registered for LineKind's own class
    // type.
    return static_cast<LineKind&>(t).GetParameters().widthMultiplier;
}

// Stored as given: the next consistency check validates it.
template <class LineKind>
void SetWidthMultiplier(Object& t, float v)
{
    // Goes through GetParametersForWriting, which for LineRenderer makes a private copy first, so
    // geometry jobs keep the old multiplier.
    static_cast<LineKind&>(t).GetParametersForWriting().widthMultiplier = v;
}

template <class LineKind>
void RegisterWidthMultiplierBinding(void (*registration)(), LinePropertyTable*& binding, int32_t kind)
{
    // Each public register function passes its own address, and the matching unregister function
    // names the same one to cancel a wait.
    RegisterClassAnimationBinding(registration, binding, LineKind::GetClassType(), kind, kLineBindingSource, __LINE__, [](LinePropertyTable& table) {
        table.AddProperty("m_Parameters.widthMultiplier", GetMessageParameterType(kMessageParameterFloat), &GetWidthMultiplier<LineKind>, &SetWidthMultiplier<LineKind>, 0);
    });
}
} // namespace

void RegisterLineParametersAnimationBinding()
{
    RegisterWidthMultiplierBinding<LineRenderer>(&RegisterLineParametersAnimationBinding, gLineBinding, kLineBindingKind);
}

void UnregisterLineParametersAnimationBinding()
{
    // Cancelled before the delete so that a registration still waiting cannot create the table
    // again afterwards.
    CancelAnimationModuleWait(&RegisterLineParametersAnimationBinding);
    DeleteAnimationBinding(gLineBinding);
}

void RegisterTrailRendererParametersAnimationBinding()
{
    RegisterWidthMultiplierBinding<TrailRenderer>(&RegisterTrailRendererParametersAnimationBinding, gTrailBinding, kTrailBindingKind);
}

void UnregisterTrailRendererParametersAnimationBinding()
{
    CancelAnimationModuleWait(&RegisterTrailRendererParametersAnimationBinding);
    DeleteAnimationBinding(gTrailBinding);
}
