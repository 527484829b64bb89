#include "Runtime/Scripting/ManagedWrapperBindings.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Scripting/ManagedWrapperNativeValues.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

namespace
{
const char kBindingsSourceFile[] = "Runtime/Scripting/ManagedWrapperBindings";
}

void* ManagedWrapperBindings::AnimationCurve_Internal_Create(ScriptingArrayPtr keys)
{
    // The managed keys are read where they lie; the new curve makes the only
    // copy. The curve lives on the list of wrapped values like the others.
    const dynamic_array<Keyframe> view = Scripting::ManagedArrayView<Keyframe>(keys);
    AnimationCurve* curve = NewWrappedNativeValue<AnimationCurve>(kBindingsSourceFile, __LINE__, kMemAnimation);
    AssignKeysSorted(*curve, view.data(), view.size());
    return curve;
}

void ManagedWrapperBindings::AnimationCurve_Internal_Destroy(void* curve)
{
    DeleteWrappedNativeValue(static_cast<AnimationCurve*>(curve));
}

bool ManagedWrapperBindings::AnimationCurve_Internal_Equals(ScriptingObjectPtr self, void* other)
{
    const AnimationCurve& curve = Scripting::GetNativePtrSelf<AnimationCurve>(self);
    return AnimationCurvesEqual(&curve, static_cast<const AnimationCurve*>(other));
}

void* ManagedWrapperBindings::Gradient_Init()
{
    return NewWrappedNativeValue<Gradient>(kBindingsSourceFile, __LINE__);
}

void ManagedWrapperBindings::Gradient_Cleanup(ScriptingObjectPtr self)
{
    Gradient& gradient = Scripting::GetNativePtrSelf<Gradient>(self);
    *reinterpret_cast<void**>(reinterpret_cast<char*>(self) + Scripting::kNativePtrOffset) = nullptr;
    DeleteWrappedNativeValue(&gradient);
}

bool ManagedWrapperBindings::Gradient_Internal_Equals(ScriptingObjectPtr self, void* other)
{
    const Gradient& gradient = Scripting::GetNativePtrSelf<Gradient>(self);
    return GradientsEqual(&gradient, static_cast<const Gradient*>(other));
}

void* ManagedWrapperBindings::RectOffset_InternalCreate()
{
    return NewWrappedNativeValue<RectOffset>(kBindingsSourceFile, __LINE__);
}

void ManagedWrapperBindings::RectOffset_InternalDestroy(void* offset)
{
    DeleteWrappedNativeValue(static_cast<RectOffset*>(offset));
}

int32_t ManagedWrapperBindings::RectOffset_get_left(ScriptingObjectPtr self)
{
    return Scripting::GetNativePtrSelf<RectOffset>(self).m_Left;
}

int32_t ManagedWrapperBindings::RectOffset_get_right(ScriptingObjectPtr self)
{
    return Scripting::GetNativePtrSelf<RectOffset>(self).m_Right;
}

int32_t ManagedWrapperBindings::RectOffset_get_top(ScriptingObjectPtr self)
{
    return Scripting::GetNativePtrSelf<RectOffset>(self).m_Top;
}

int32_t ManagedWrapperBindings::RectOffset_get_bottom(ScriptingObjectPtr self)
{
    return Scripting::GetNativePtrSelf<RectOffset>(self).m_Bottom;
}

int32_t ManagedWrapperBindings::RectOffset_get_horizontal(ScriptingObjectPtr self)
{
    const RectOffset& offset = Scripting::GetNativePtrSelf<RectOffset>(self);
    return offset.m_Left + offset.m_Right;
}

int32_t ManagedWrapperBindings::RectOffset_get_vertical(ScriptingObjectPtr self)
{
    const RectOffset& offset = Scripting::GetNativePtrSelf<RectOffset>(self);
    return offset.m_Top + offset.m_Bottom;
}

void ManagedWrapperBindings::RectOffset_Remove_Injected(ScriptingObjectPtr self, const Rectf& rect, Rectf& result)
{
    const RectOffset& offset = Scripting::GetNativePtrSelf<RectOffset>(self);
    result = Rectf(rect.x + offset.m_Left, rect.y + offset.m_Top, rect.width - offset.m_Left - offset.m_Right,
                   rect.height - offset.m_Top - offset.m_Bottom);
}
