#include "Runtime/Scripting/ManagedWrapperBindings.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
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
